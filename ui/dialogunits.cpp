/*
 * Turns a font into dialog units and turns those into the pixel rectangles of the message box and
 * the input box. Horizontal distances are quarters of X and vertical ones are eighths of Y,
 * converted by MulDiv. Text is measured and drawn through the same wrapped layout, so callers
 * measure first with wrappedTextSize and pass that size to the layout functions.
 */
#include "ui/dialogunits.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <QtMath>

#include <cstdint>

int MulDiv(int a, int b, int c)
{
    // The product is taken in 64 bits, so a * b cannot overflow int before the division.
    const std::int64_t n = std::int64_t(a) * b;
    // C++ division truncates toward zero, so r takes the sign of n; for MulDiv(-5, 1, 2), q is -2
    // and r is -1, and the test below turns the result into -3.
    const std::int64_t q = n / c, r = n % c;
    const bool negative = (n < 0) != (c < 0);
    // |r| * 2 >= |c|: round half away from zero
    const std::int64_t twice = (r < 0 ? -r : r) * 2, absC = c < 0 ? -std::int64_t(c) : c;
    if (twice >= absC)
        return int(negative ? q - 1 : q + 1);
    return int(q);
}

DialogUnits dialogUnits(const QFont &font)
{
    const QFontMetrics fm(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Integer division truncates the average; a 52-letter advance of 330 gives x = 6.
    return {fm.horizontalAdvance(letters) / 52, fm.height()};
}

void layOutWrapped(QTextLayout &layout, const QString &text, int maxWidth)
{
    QString lines = text;
    // CR LF is replaced before the lone CR and LF, so the pair becomes one break and not two.
    lines.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    lines.replace(u'\r', QChar::LineSeparator);
    lines.replace(u'\n', QChar::LineSeparator);
    layout.setText(lines);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    // Lines are placed at the font's integer height, which is the same height wrappedTextSize
    // multiplies by the line count.
    const int height = QFontMetrics(layout.font()).height();
    layout.beginLayout();
    int y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(maxWidth);
        line.setPosition(QPointF(0, y));
        y += height;
    }
    layout.endLayout();
}

QSize wrappedTextSize(const QFont &font, const QString &text, int maxWidth)
{
    QTextLayout layout(QString(), font);
    layOutWrapped(layout, text, maxWidth);
    qreal width = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        width = qMax(width, layout.lineAt(i).naturalTextWidth());
    // Even an empty text is counted as one line high.
    return QSize(qCeil(width), qMax(layout.lineCount(), 1) * QFontMetrics(font).height());
}

MessageBoxLayout messageBoxLayout(DialogUnits du, QSize textSize, int okWidth, int count)
{
    // With du {6, 13}: H 12, V 13, S 16, BH 23, gap 6, and B is the larger of 75 and okWidth + 8.
    const int H = MulDiv(8, du.x, 4);
    const int V = MulDiv(8, du.y, 8);
    const int S = MulDiv(10, du.y, 8);
    const int B = qMax(MulDiv(50, du.x, 4), okWidth + 8);
    const int BH = MulDiv(14, du.y, 8);
    const int gap = MulDiv(4, du.x, 4);
    // A count below one is treated as one, so buttons.first() always has a rectangle.
    count = qMax(count, 1);
    const int row = count * B + (count - 1) * gap;
    const int tw = textSize.width(), th = textSize.height();
    MessageBoxLayout l;
    l.client = QSize(qMax(tw, row) + 2 * H, th + BH + S + 2 * V);
    l.label = QRect(H, V, tw, th);
    for (int i = 0; i < count; ++i)
        l.buttons << QRect((l.client.width() - row) / 2 + i * (B + gap), th + V + S, B, BH);
    l.button = l.buttons.first();
    return l;
}

InputBoxLayout inputBoxLayout(DialogUnits du, QSize promptSize, int editHeight)
{
    InputBoxLayout l;
    // With X = 6 and Y = 13 the box is 270 wide, the prompt starts at (12, 13), the edit is 246
    // wide, and OK and Cancel start at 57 and 138.
    const int width = MulDiv(180, du.x, 4);
    l.prompt = QRect(QPoint(MulDiv(8, du.x, 4), MulDiv(8, du.y, 8)), promptSize);
    l.edit = QRect(l.prompt.left(), l.prompt.top() + promptSize.height() + 5, MulDiv(164, du.x, 4), editHeight);
    const int bw = MulDiv(50, du.x, 4), bh = MulDiv(14, du.y, 8);
    const int top = l.edit.top() + editHeight + 15;
    l.ok = QRect(MulDiv(38, du.x, 4), top, bw, bh);
    l.cancel = QRect(MulDiv(92, du.x, 4), top, bw, bh);
    l.client = QSize(width, l.cancel.top() + bh + 13);
    return l;
}
