/*
 * Shows a byte text model as a read-only, scrollable view whose drawing, hit testing, caret and
 * selection all use the same sum of per-byte advances from the shared ByteFont, so what is drawn
 * matches where clicks and offsets land. A PaneMeasure gives a starting point (a byte and its x)
 * near any place in a line, so each lookup walks only a short run of bytes. Every text change goes
 * through textChanged, which clamps the caret and anchor to the new size, arms the single-shot
 * view timer and calls announce. When that timer fires, FlushView updates the scroll bars, scrolls
 * to the caret when asked and repaints once for the whole burst; announce rate-limits
 * accessibility events through a second timer.
 */
#include "ui/pane.h"

#include "core/codepage.h"
#include "ui/accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

// One clock for the announcements of every pane.
qint64 nowMs()
{
    // Started on the first call; being static, it is shared by every pane, so m_lastAnnounceMs
    // values from any pane compare on one time base.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

} // namespace

TPane::TPane(QWidget *parent, std::unique_ptr<PaneModel> model, std::unique_ptr<PaneMeasure> measure)
    : QAbstractScrollArea(parent), m_model(std::move(model)), m_measure(std::move(measure)), m_viewTimer(new QTimer(this))
{
    accessibility::install(); // read as text by assistive technology
    m_announceTimer = new QTimer(this);
    m_announceTimer->setSingleShot(true);
    // When this single-shot timer fires, tellReader reports in one event all text that arrived
    // while it ran.
    connect(m_announceTimer, &QTimer::timeout, this, [this] { tellReader(); });
    // Starts from the model's current reset count, so the first announcement of a new pane is not
    // taken for a reset.
    m_toldResets = m_model->resets();
    m_viewTimer->setSingleShot(true);
    m_viewTimer->setInterval(kViewDelayMs);
    // textChanged starts this timer only while it is idle, so the first change of a burst fixes
    // the deadline and later changes ride along; a steady stream of changes can never postpone the
    // update indefinitely.
    connect(m_viewTimer, &QTimer::timeout, this, [this] { FlushView(); });
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // measureFont must come first, because updateScrollBars divides by m_font->lineHeight.
    measureFont();
    updateScrollBars();
}

void TPane::measureFont()
{
    QFont f = font();
    // The byte font is built from an unkerned font, so each byte's advance does not depend on its
    // neighbours, which the summed advances assume.
    f.setKerning(false);
    viewport()->setFont(f);
    m_font = ByteFont::of(f);
    // One scratch run per glyph font, so drawBytes can index them by the font number of each byte.
    m_runGlyphs.assign(m_font->glyphFonts.size(), {});
    m_runPositions.assign(m_font->glyphFonts.size(), {});
    m_measure->setFont(m_font);
}

void TPane::changeEvent(QEvent *e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        measureFont();
        // Line height and widths have changed, so the scroll bars and the view are redone at once
        // instead of at the next timer tick.
        FlushView();
    }
}

// Brings the measurements up to date with the text: O(bytes added since).
void TPane::ensureMeasured() const
{
    m_measure->follow();
}

qint64 TPane::XOfOffset(qsizetype offset) const
{
    ensureMeasured();
    qsizetype from = 0;
    qint64 x = 0;
    // startFor gives a known point (from, x) at or before offset on its line; only the bytes from
    // there are summed. For example, with a point at byte 1000, x 7000, and advances of 7, offset
    // 1003 yields 7021.
    m_measure->startFor(m_model->lineOf(offset), offset, &from, &x);
    const auto *s = reinterpret_cast<const unsigned char *>(m_model->bytes(from, offset, m_scratch));
    for (qsizetype i = 0; i < offset - from; ++i)
        x += m_font->advance[s[i]];
    return x;
}

qsizetype TPane::byteAtX(qsizetype line, qint64 targetX, qint64 *xOfByte) const
{
    ensureMeasured();
    const qsizetype end = m_model->lineStart(line) + m_model->lineLength(line);
    qsizetype i = 0;
    qint64 x = 0;
    m_measure->startBeforeX(line, targetX, &i, &x);
    const qsizetype walkEnd = std::min(end, i + m_measure->walkLimit());
    const qsizetype base = i;
    const auto *s = reinterpret_cast<const unsigned char *>(m_model->bytes(base, walkEnd, m_scratch));
    // Stops before the first byte whose right edge would pass targetX, so the result is the byte
    // under targetX, not the nearest edge. With advances of 8 and targetX 20: x goes 0, 8, 16; the
    // next step to 24 would pass 20, so the result is byte 2 with xOfByte 16.
    while (i < walkEnd && x + m_font->advance[s[i - base]] <= targetX) {
        x += m_font->advance[s[i - base]];
        ++i;
    }
    *xOfByte = x;
    return i;
}

void TPane::drawBytes(QPainter &p, const unsigned char *s, qsizetype count, qreal x, qreal baseline) const
{
    // The runs are cleared but keep their capacity for the next line.
    for (auto &g : m_runGlyphs)
        g.clear();
    for (auto &pos : m_runPositions)
        pos.clear();
    for (qsizetype i = 0; i < count; ++i) {
        const unsigned char b = s[i];
        const int f = m_font->glyphFont[b];
        // A byte whose glyphFont is negative gets no glyph but still takes its advance, so the
        // bytes after it stay in place.
        if (f >= 0) {
            m_runGlyphs[size_t(f)].push_back(m_font->glyph[b]);
            m_runPositions[size_t(f)].emplace_back(x, 0);
        }
        x += m_font->advance[b];
    }
    for (size_t f = 0; f < m_font->glyphFonts.size(); ++f) {
        if (m_runGlyphs[f].empty())
            continue;
        QGlyphRun run;
        run.setRawFont(m_font->glyphFonts[f]);
        run.setRawData(m_runGlyphs[f].data(), m_runPositions[f].data(), int(m_runGlyphs[f].size()));
        // Positions hold absolute x values, so every run is drawn from x 0 at the baseline.
        p.drawGlyphRun(QPointF(0, baseline), run);
    }
}

void TPane::updateScrollBars()
{
    ensureMeasured();
    // The vertical range lets the last line reach the bottom: 100 lines with 25 visible gives 0 to
    // 75.
    const int visibleLines = qMax(1, viewport()->height() / m_font->lineHeight);
    QScrollBar *v = verticalScrollBar();
    v->setRange(0, int(qMax<qsizetype>(0, m_model->displayLines() - visibleLines)));
    v->setPageStep(visibleLines);
    v->setSingleStep(1);
    QScrollBar *h = horizontalScrollBar();
    // Adds the padding on both sides; the result is capped at INT_MAX because the scroll bar takes
    // an int while a megabyte line can be wider.
    const qint64 range = qMax<qint64>(0, m_measure->widest() + 2 * kTextPad - viewport()->width());
    h->setRange(0, int(qMin<qint64>(range, INT_MAX)));
    h->setPageStep(qMax(1, viewport()->width()));
    h->setSingleStep(qMax(1, m_font->advance['x']));
}

void TPane::textChanged()
{
    // The text may have shrunk (set anew or cleared), so the caret and anchor are pulled back
    // inside it.
    m_anchor = qMin(m_anchor, m_model->size());
    m_caret = qMin(m_caret, m_model->size());
    if (!m_viewTimer->isActive())
        m_viewTimer->start();
    announce();
}

void TPane::announce()
{
    if (!QAccessible::isActive()) { // free when nobody listens; a reader that comes later reads
        // Recording what exists now means a reader that starts later is told only text that
        // arrives after that point.
        m_toldResets = m_model->resets();
        m_toldSize = m_model->size();
        return;
    }
    if (m_announceTimer->isActive())
        return; // told with the rest when it fires
    // The first announcement is taken as overdue and told at once. Otherwise, with the last one at
    // 1000 ms and now at 1100 ms, since is 100 and the timer waits the remaining 150 ms.
    const qint64 since = m_lastAnnounceMs < 0 ? kAnnounceMs : nowMs() - m_lastAnnounceMs;
    if (since < kAnnounceMs)
        m_announceTimer->start(int(kAnnounceMs - since));
    else
        tellReader();
}

void TPane::tellReader()
{
    m_lastAnnounceMs = nowMs();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(this);
    QAccessibleTextInterface *text = iface ? iface->textInterface() : nullptr;
    const qsizetype size = m_model->size();
    if (text && QAccessible::isActive()) {
        // Offsets are the accessible text's, one character per byte.
        if (m_model->resets() != m_toldResets) {
            // After a reset, the last kAnnounceChars characters are sent as a text update
            // replacing nothing from that offset.
            const int from = int(qMax<qsizetype>(0, size - kAnnounceChars));
            QAccessibleTextUpdateEvent e(this, from, QString(), text->text(from, int(size)));
            QAccessible::updateAccessibility(&e);
        } else if (size > m_toldSize) {
            // New text starts at the size already told, but no earlier than kAnnounceChars before
            // the end: told 100 and size 5000 gives from 3000.
            const int from = int(qMax(m_toldSize, size - kAnnounceChars));
            QAccessibleTextInsertEvent e(this, from, text->text(from, int(size)));
            QAccessible::updateAccessibility(&e);
        }
    }
    // Recorded even when no text interface exists, so the next announcement does not repeat this
    // text.
    m_toldResets = m_model->resets();
    m_toldSize = size;
}

void TPane::FlushView()
{
    // Stopped so that an explicit flush also cancels the pending one.
    m_viewTimer->stop();
    updateScrollBars();
    // Scrolling comes after the range update, so the new lines are already in range.
    if (m_scrollToCaret)
        scrollToCaret();
    viewport()->update();
}

void TTextPane::SetText(const QByteArray &text)
{
    m_text.setText(text);
    textChanged();
}

void TTextPane::AppendText(const QByteArray &bytes)
{
    m_text.append(bytes);
    textChanged();
}

void TTextPane::AddLine(const QByteArray &line)
{
    m_text.addLine(line);
    textChanged();
}

void TDecimalPane::AddDecimalLine(QByteArrayView raw)
{
    m_lines.addLine(raw);
    textChanged();
}

void TPane::Clear()
{
    m_model->clear();
    m_anchor = m_caret = 0;
    textChanged();
}

void TPane::CaretToEnd()
{
    // Only arms the timer; the scroll happens in FlushView, together with any text still arriving.
    m_anchor = m_caret = m_model->size();
    m_scrollToCaret = true;
    if (!m_viewTimer->isActive())
        m_viewTimer->start();
}

void TPane::scrollToCaret()
{
    // Cleared first, so a scroll is done once per request.
    m_scrollToCaret = false;
    QScrollBar *v = verticalScrollBar();
    const qsizetype caretLine = m_model->lineOf(m_caret);
    const int visible = qMax(1, viewport()->height() / m_font->lineHeight);
    if (caretLine < v->value())
        v->setValue(int(caretLine));
    else if (caretLine >= v->value() + visible)
        v->setValue(int(caretLine - visible + 1));
    QScrollBar *h = horizontalScrollBar();
    const qint64 x = XOfOffset(m_caret);
    const int w = viewport()->width();
    // A caret out of view is placed two 'x' widths short of the right edge: x 1000, width 400 and
    // advance 8 give value 616, bounded by the range.
    if (x < h->value() || x > h->value() + w - 2)
        h->setValue(int(qBound(qint64(0), qint64(x - w + 2 * m_font->advance['x']), qint64(h->maximum()))));
}

void TPane::Select(qsizetype start, qsizetype length)
{
    // Start and end are bounded separately; a negative length leaves the caret before the anchor,
    // which SelStart and SelLength handle.
    m_anchor = qBound<qsizetype>(0, start, m_model->size());
    m_caret = qBound<qsizetype>(0, start + length, m_model->size());
    viewport()->update();
}

QByteArray TPane::SelectedText() const
{
    return m_model->textRange(SelStart(), SelStart() + SelLength());
}

void TPane::CopySelection() const
{
    if (SelLength() == 0)
        return;
    // Lines end in LF as Qt's clipboard expects; on Windows it hands them over as CR LF.
    QString text = cp1254::toUnicode(SelectedText());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QApplication::clipboard()->setText(text);
}

void TPane::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    // The visible line count and the horizontal range depend on the viewport size.
    updateScrollBars();
}

void TPane::paintEvent(QPaintEvent *)
{
    ensureMeasured();
    QPainter p(viewport());
    const int firstLine = verticalScrollBar()->value();
    const int hx = horizontalScrollBar()->value() - kTextPad; // drawn x = text x - hx
    const int w = viewport()->width();
    // One more row for the line that is partly visible at the bottom.
    const int rows = viewport()->height() / m_font->lineHeight + 1;
    const qsizetype selA = SelStart(), selB = SelStart() + SelLength();
    const QPalette &pal = palette();

    for (int r = 0; r < rows; ++r) {
        const qsizetype line = firstLine + r;
        if (line >= m_model->displayLines())
            break;
        const int y = r * m_font->lineHeight;
        const qsizetype start = m_model->lineStart(line);
        const qsizetype end = start + m_model->lineLength(line);
        qint64 x0 = 0;
        // hx is -kTextPad at scroll value 0, so the search x is clamped at 0.
        const qsizetype from = byteAtX(line, qMax(0, hx), &x0);
        // The bytes up to the right edge: no more than the narrowest character fills.
        const qsizetype most = std::min(end, from + w / m_font->minAdvance + 2);
        // s[i] is the byte at from + i.
        const auto *s = reinterpret_cast<const unsigned char *>(m_model->bytes(from, most, m_scratch));
        qsizetype to = from;
        qint64 x = x0;
        // Stops after the first byte that reaches the right edge, so a partly visible last
        // character is still drawn.
        while (to < most && x < hx + w) {
            x += m_font->advance[s[to - from]];
            ++to;
        }
        // Selection background, then text.
        if (selB > selA && selA <= end && selB >= start) {
            // Bounds the selection to the drawn bytes; a selection that ends before from gives b
            // below a, and the xb > xa test then skips the fill.
            const qsizetype a = qBound(from, selA, to), b = qMin(selB, to);
            qint64 xa = x0, xb = x0;
            for (qsizetype i = from; i < a; ++i)
                xa += m_font->advance[s[i - from]];
            xb = xa;
            for (qsizetype i = a; i < b; ++i)
                xb += m_font->advance[s[i - from]];
            // When the selection runs past this line's end and the line is drawn to its end, a
            // space width marks the line break as selected.
            if (selB > end && to == end)
                xb += m_font->advance[' '];
            if (xb > xa)
                p.fillRect(QRectF(xa - hx, y, xb - xa, m_font->lineHeight), pal.brush(QPalette::Highlight));
        }
        if (to > from) {
            p.setPen(pal.color(QPalette::Text));
            drawBytes(p, s, to - from, qreal(x0 - hx), qreal(y + m_font->ascent));
        }
    }
    // The caret, when the pane has the focus.
    if (hasFocus() && SelLength() == 0) {
        const qsizetype line = m_model->lineOf(m_caret);
        const int r = int(line) - firstLine;
        if (r >= 0 && r < rows) {
            const qint64 cx = XOfOffset(m_caret) - hx;
            p.fillRect(QRectF(cx, r * m_font->lineHeight, 1, m_font->lineHeight), pal.brush(QPalette::Text));
        }
    }
}

qsizetype TPane::offsetAt(const QPoint &pos) const
{
    // Division truncates toward zero, so a y just above the viewport would give the top line; a
    // drag above the view is taken as the line before it.
    qsizetype line = verticalScrollBar()->value() + pos.y() / m_font->lineHeight;
    if (pos.y() < 0)
        line = verticalScrollBar()->value() - 1;
    // Points above the first line give offset 0, and points below the last line give the end of
    // the text.
    if (line < 0)
        return 0;
    if (line >= m_model->displayLines())
        return m_model->size();
    qint64 x;
    // Turns viewport x into text x by removing the padding and adding the horizontal scroll.
    return byteAtX(line, qMax(0, pos.x() - kTextPad + horizontalScrollBar()->value()), &x);
}

void TPane::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(e);
    setFocus(Qt::MouseFocusReason);
    m_caret = offsetAt(e->position().toPoint());
    // With Shift the anchor stays, so the click extends the existing selection.
    if (!(e->modifiers() & Qt::ShiftModifier))
        m_anchor = m_caret;
    viewport()->update();
    caretMovedByUser();
}

void TPane::mouseMoveEvent(QMouseEvent *e)
{
    // Only a drag with the left button moves the caret.
    if (!(e->buttons() & Qt::LeftButton))
        return;
    m_caret = offsetAt(e->position().toPoint());
    viewport()->update();
    caretMovedByUser();
}

void TPane::caretMovedByUser()
{
    if (!QAccessible::isActive())
        return; // free when nobody listens
    QAccessibleTextCursorEvent caret(this, int(m_caret));
    QAccessible::updateAccessibility(&caret);
    QAccessibleTextSelectionEvent selection(this, int(SelStart()), int(SelStart() + SelLength()));
    QAccessible::updateAccessibility(&selection);
}

void TPane::keyPressEvent(QKeyEvent *e)
{
    if (e->matches(QKeySequence::Copy)) {
        CopySelection();
        return;
    }
    if (e->matches(QKeySequence::SelectAll)) {
        Select(0, m_model->size());
        caretMovedByUser();
        return;
    }
    QScrollBar *v = verticalScrollBar();
    QScrollBar *h = horizontalScrollBar();
    switch (e->key()) {
    // The arrow and page keys only scroll; the caret and the selection stay where they are.
    case Qt::Key_Up: v->setValue(v->value() - 1); return;
    case Qt::Key_Down: v->setValue(v->value() + 1); return;
    case Qt::Key_PageUp: v->setValue(v->value() - v->pageStep()); return;
    case Qt::Key_PageDown: v->setValue(v->value() + v->pageStep()); return;
    case Qt::Key_Left: h->setValue(h->value() - h->singleStep()); return;
    case Qt::Key_Right: h->setValue(h->value() + h->singleStep()); return;
    case Qt::Key_Home:
        // Ctrl+Home also goes to the top; Home alone only scrolls to the left edge.
        if (e->modifiers() & Qt::ControlModifier)
            v->setValue(0);
        h->setValue(0);
        return;
    case Qt::Key_End:
        if (e->modifiers() & Qt::ControlModifier) {
            CaretToEnd();
            caretMovedByUser();
        } else
            h->setValue(h->maximum());
        return;
    default: break;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void TPane::contextMenuEvent(QContextMenuEvent *e)
{
    // A menu set with SetPopupMenu opens without blocking; the built-in one runs modally and lives
    // only for this call.
    if (m_popup) {
        m_popup->popup(e->globalPos());
        return;
    }
    QMenu menu(this);
    // Worded as an edit's menu is, so that Qt's translations give them in the user's language.
    QAction *copy = menu.addAction(QCoreApplication::translate("QLineEdit", "&Copy"), this, [this] { CopySelection(); });
    copy->setEnabled(SelLength() > 0);
    menu.addAction(QCoreApplication::translate("QLineEdit", "Select All"), this, [this] { Select(0, m_model->size()); });
    menu.exec(e->globalPos());
}
