#pragma once
// A pane as assistive technology reads it: read-only, multi-line text whose characters are the
// pane's bytes one for one (offsets are byte offsets), each given as the character the pane
// draws: a code page 1254 character, a white square for a control byte or an undefined one,
// CR, LF and tab as themselves; the decimal pane gives its digits and dashes. Lines, words,
// the caret and the selection are the pane's own.

#include <QAccessibleWidget>

class TPane;

class PaneAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit PaneAccessible(TPane *pane);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // The character a byte is given as.
    static QChar characterOf(unsigned char byte);

private:
    TPane *pane() const;
    // The piece of the given kind that holds offset: [*start, *end).
    void pieceAt(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const;
};
