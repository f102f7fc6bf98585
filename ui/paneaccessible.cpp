/*
 * Exposes a TPane to assistive technology as read-only, multi-line selectable text, answering the
 * text interface from the pane's model with one character per byte, so accessible offsets equal
 * byte offsets. The selection and cursor map onto the pane's anchor and caret through Select. Line
 * and word pieces come from the model's lines and from Qt's word boundary finder. Character
 * rectangles use the pane's XOfOffset, scroll values and font, as its painting does. As a friend
 * of TPane, it reads the model, caret and font directly.
 */
#include "ui/paneaccessible.h"

#include "ui/bytefont.h"
#include "ui/pane.h"

#include <QScrollBar>
#include <QTextBoundaryFinder>

PaneAccessible::PaneAccessible(TPane *pane) : QAccessibleWidget(pane, QAccessible::EditableText) {}

TPane *PaneAccessible::pane() const
{
    // The widget is the pane given to the constructor, so the cast holds.
    return static_cast<TPane *>(widget());
}

void *PaneAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The object serves as its own text interface; every other interface is asked of the base
    // class.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State PaneAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.multiLine = true;
    s.selectableText = true;
    return s;
}

QChar PaneAccessible::characterOf(unsigned char byte)
{
    // Line breaks and tabs keep their own codes so that readers treat them as breaks and spacing;
    // every other byte is read as the character the pane draws for it.
    if (byte == '\r' || byte == '\n' || byte == '\t')
        return QChar(char16_t(byte));
    return ByteFont::displayChar(byte);
}

void PaneAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    // The pane has one selection, and an empty one counts as none.
    if (selectionIndex != 0 || pane()->SelLength() == 0)
        return;
    *startOffset = int(pane()->SelStart());
    *endOffset = int(pane()->SelStart() + pane()->SelLength());
}

int PaneAccessible::selectionCount() const
{
    return pane()->SelLength() > 0 ? 1 : 0;
}

void PaneAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void PaneAccessible::removeSelection(int selectionIndex)
{
    // Collapses the selection at the caret.
    if (selectionIndex == 0)
        pane()->Select(pane()->m_caret, 0);
}

void PaneAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        pane()->Select(startOffset, endOffset - startOffset);
}

int PaneAccessible::cursorPosition() const
{
    return int(pane()->m_caret);
}

void PaneAccessible::setCursorPosition(int position)
{
    pane()->Select(position, 0);
}

QString PaneAccessible::text(int startOffset, int endOffset) const
{
    const qsizetype n = pane()->m_model->size();
    const qsizetype from = qBound<qsizetype>(0, qsizetype(startOffset), n);
    // A negative end offset means the end of the text, and the end is never before the start.
    const qsizetype to = endOffset < 0 ? n : qBound<qsizetype>(from, qsizetype(endOffset), n);
    const QByteArray bytes = pane()->m_model->textRange(from, to);
    // One QChar per byte keeps accessible offsets equal to byte offsets.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *o = out.data();
    for (const char c : bytes)
        *o++ = characterOf(static_cast<unsigned char>(c));
    return out;
}

int PaneAccessible::characterCount() const
{
    return int(pane()->m_model->size());
}

void PaneAccessible::pieceAt(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const
{
    const PaneModel &m = *pane()->m_model;
    const int n = int(m.size());
    offset = qBound(0, offset, n);
    switch (type) {
    // One byte; at the end of the text the piece is empty.
    case QAccessible::CharBoundary:
        *start = offset;
        *end = qMin(offset + 1, n);
        return;
    case QAccessible::NoBoundary:
        *start = 0;
        *end = n;
        return;
    default: break;
    }
    // Lines (a line is also the pane's sentence and paragraph), with their line break.
    const qsizetype line = m.lineOf(offset);
    const int lineStart = int(m.lineStart(line));
    // Reaches up to two bytes past the line's length to include a CR LF break, but never past the
    // end of the text.
    const int lineEnd = int(qMin<qsizetype>(n, lineStart + m.lineLength(line) + 2));
    if (type != QAccessible::WordBoundary) {
        *start = lineStart;
        *end = line + 1 < m.displayLines() ? int(m.lineStart(line + 1)) : lineEnd;
        return;
    }
    // Words: as the system's text rules find them in the line.
    const QString lineText = text(lineStart, lineEnd);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, lineText);
    words.setPosition(offset - lineStart);
    const int at = offset - lineStart;
    // At a boundary the word starts at the offset itself; otherwise it starts at the previous
    // boundary. A missing next boundary means the end of the line, and the end never lies before
    // the offset.
    const int before = words.isAtBoundary() ? at : int(words.toPreviousBoundary());
    words.setPosition(at);
    int after = int(words.toNextBoundary());
    if (after < 0)
        after = int(lineText.size());
    *start = lineStart + qMax(0, before);
    *end = lineStart + qMax(at, after);
}

QString PaneAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                     int *endOffset) const
{
    pieceAt(offset, boundaryType, startOffset, endOffset);
    return text(*startOffset, *endOffset);
}

QString PaneAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                         int *endOffset) const
{
    int start = 0, end = 0;
    pieceAt(offset, boundaryType, &start, &end);
    // The first piece has nothing before it.
    if (start == 0) {
        *startOffset = *endOffset = 0;
        return {};
    }
    // The piece before is the one holding the byte just before this piece.
    pieceAt(start - 1, boundaryType, startOffset, endOffset);
    return text(*startOffset, *endOffset);
}

QString PaneAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                        int *endOffset) const
{
    int start = 0, end = 0;
    pieceAt(offset, boundaryType, &start, &end);
    // Past the last piece, the empty piece at the end of the text is returned.
    if (end >= characterCount()) {
        *startOffset = *endOffset = characterCount();
        return {};
    }
    pieceAt(end, boundaryType, startOffset, endOffset);
    return text(*startOffset, *endOffset);
}

QRect PaneAccessible::characterRect(int offset) const
{
    TPane *p = pane();
    const PaneModel &m = *p->m_model;
    // Offsets outside the text have no rectangle.
    if (offset < 0 || offset >= m.size())
        return {};
    const qsizetype line = m.lineOf(offset);
    // The same x as painting uses: text x minus the scroll value plus the padding.
    const qint64 x = p->XOfOffset(offset) - p->horizontalScrollBar()->value() + TPane::kTextPad;
    const int y = int(line - p->verticalScrollBar()->value()) * p->m_font->lineHeight;
    QByteArray scratch;
    const auto byte = static_cast<unsigned char>(*m.bytes(offset, offset + 1, scratch));
    // At least 1 pixel wide, so a byte with zero advance still has a rectangle.
    const QRect local(int(x), y, qMax(1, p->m_font->advance[byte]), p->m_font->lineHeight);
    return QRect(p->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int PaneAccessible::offsetAtPoint(const QPoint &point) const
{
    // The point arrives in screen coordinates and is mapped into the viewport before the hit test.
    return int(pane()->offsetAt(pane()->viewport()->mapFromGlobal(point)));
}

void PaneAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    pane()->Select(startIndex, endIndex - startIndex);
    // Flushing right away makes the scroll to the caret happen now rather than on the next timer
    // tick.
    pane()->m_scrollToCaret = true;
    pane()->FlushView();
}

QString PaneAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One font and colour throughout.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}
