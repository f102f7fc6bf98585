/*
 * Measures a pane's text in pixels as it grows, for the view's use. follow() resumes where the
 * last call stopped and keeps the widest line plus starting places: the x of every kChunk-th byte
 * for plain text, and the x of decimal anchors for decimal lines. startFor and startBeforeX pick
 * the nearest kept place at or before an offset or an x, so the view walks at most walkLimit()
 * bytes from there. setFont or a change in the text's reset count discards every kept place.
 */
#include "ui/panemeasure.h"

#include "ui/decimaltext.h"

#include <algorithm>
#include <cstring>

// Text.

void TextMeasure::setFont(std::shared_ptr<const ByteFont> font)
{
    m_font = std::move(font);
    // A count the text is not expected to report, so the next follow() drops all kept places and
    // measures from the first byte again.
    m_seenResets = ~quint64(0);
    follow();
}

// Measures from where it stopped: O(bytes added). Line breaks are found with memchr so that
// the inner loop only adds advances.
void TextMeasure::follow()
{
    if (m_seenResets != m_text.resets()) {
        m_seenResets = m_text.resets();
        m_chunkX.clear();
        m_lastLineWidth = 0;
        m_widest = 0;
        m_measuredTo = 0;
    }
    const auto *s = reinterpret_cast<const unsigned char *>(m_text.data().constData());
    const qsizetype n = m_text.size();
    const int *adv = m_font->advance.data();
    const std::int16_t *adv2 = m_font->pairAdvance.data();
    qint64 x = m_lastLineWidth;
    qsizetype i = m_measuredTo;
    while (i < n) {
        // Reaching a multiple of kChunk records the x there, measured within its line.
        if ((i & (kChunk - 1)) == 0)
            m_chunkX.push_back(x);
        // The next multiple of kChunk, or n; e.g. i = 5000 gives (5000 | 4095) + 1 = 8192.
        const qsizetype chunkEnd = std::min(n, (i | (kChunk - 1)) + 1);
        // Only CR is searched for: a line ends only at CR LF, and a lone CR is drawn with its own
        // advance.
        const void *cr = std::memchr(s + i, '\r', size_t(chunkEnd - i));
        const qsizetype stop = cr ? static_cast<const unsigned char *>(cr) - s : chunkEnd;
        qint64 a = 0, b = 0;
        qsizetype k = i;
        // Two bytes at a time via the pair table, first byte in the low half of the index, into
        // two sums.
        for (; k + 3 < stop; k += 4) {
            a += adv2[s[k] | s[k + 1] << 8];
            b += adv2[s[k + 2] | s[k + 3] << 8];
        }
        for (; k < stop; ++k)
            a += adv[s[k]];
        x += a + b;
        i = stop;
        if (i < chunkEnd) { // at a CR
            if (i + 1 < n && s[i + 1] == '\n') {
                m_widest = std::max(m_widest, x);
                x = 0;
                // i jumps past the LF, so the check at the loop's top would miss a chunk that
                // starts at the LF.
                if (((i + 1) & (kChunk - 1)) == 0)
                    m_chunkX.push_back(0); // the LF opens a chunk
                i += 2;
            } else {
                x += adv['\r'];
                ++i;
            }
        }
    }
    m_measuredTo = n;
    // The next call resumes from here with the unfinished last line's width.
    m_lastLineWidth = x;
    m_widest = std::max(m_widest, x);
}

void TextMeasure::startFor(qsizetype line, qsizetype offset, qsizetype *from, qint64 *x) const
{
    const qsizetype start = m_text.lineStart(line);
    // The end of the text (where the caret of a pane that follows arrivals is) has no chunk of
    // its own when the text's length is a multiple of kChunk, as a stream of TLS records makes
    // it: its x is known, rather than walked from the line's start (all of a line without
    // breaks).
    if (offset >= m_measuredTo && m_measuredTo >= start) {
        *from = m_measuredTo;
        *x = m_lastLineWidth;
        return;
    }
    // For a line starting at 5000, offset 9000 starts from the chunk at 8192. Offset 6000 walks
    // from 5000, because the chunk at 4096 holds an x of the previous line.
    const qsizetype chunk = offset / kChunk;
    *from = start;
    *x = 0;
    // Chunks past the measured text have no entry yet.
    if (chunk * kChunk > start && size_t(chunk) < m_chunkX.size()) {
        *from = chunk * kChunk;
        *x = m_chunkX[size_t(chunk)];
    }
}

void TextMeasure::startBeforeX(qsizetype line, qint64 targetX, qsizetype *from, qint64 *x) const
{
    const qsizetype start = m_text.lineStart(line);
    const qsizetype end = start + m_text.lineLength(line);
    *from = start;
    *x = 0;
    // The chunks that start within the line, searched by their x (which grows with them).
    qsizetype lo = (start + kChunk - 1) / kChunk;
    // Limited to chunks already measured.
    qsizetype hi = std::min<qsizetype>(end / kChunk, qsizetype(m_chunkX.size()) - 1);
    while (lo <= hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (m_chunkX[size_t(mid)] <= targetX) {
            *from = mid * kChunk;
            *x = m_chunkX[size_t(mid)];
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
}

// Decimal lines.

void DecimalMeasure::setFont(std::shared_ptr<const ByteFont> font)
{
    const Advances &advance = font->advance;
    char number[4];
    for (int v = 0; v < 256; ++v) {
        const char byte = char(v);
        // The characters one byte becomes on a decimal line.
        const qsizetype n = writeDecimalLine(QByteArrayView(&byte, 1), number);
        qint64 w = 0;
        for (qsizetype c = 0; c < n; ++c)
            w += advance[static_cast<unsigned char>(number[c])];
        m_numberWidth[size_t(v)] = w;
    }
    // Stays -1 unless all ten digits share one advance.
    m_digitAdvance = advance['0'];
    for (int d = '1'; d <= '9'; ++d)
        if (advance[size_t(d)] != m_digitAdvance)
            m_digitAdvance = -1;
    m_dashAdvance = advance['-'];
    m_seenResets = ~quint64(0);
    follow();
}

void DecimalMeasure::follow()
{
    if (m_seenResets != m_lines.resets()) {
        m_seenResets = m_lines.resets();
        m_widest = 0;
        m_anchorX.clear();
        m_measuredLines = 0;
    }
    // Every line but the last, which is always empty, is whole.
    for (; m_measuredLines + 1 < m_lines.displayLines(); ++m_measuredLines) {
        const qsizetype line = m_measuredLines;
        const QByteArrayView raw = m_lines.lineBytes(line);
        qint64 width = 0;
        if (m_digitAdvance >= 0) {
            const qsizetype chars = m_lines.lineLength(line);
            // One dash per byte and every other character a digit: 6 characters from 2 bytes are 4
            // digits and 2 dashes.
            width = qint64(chars - raw.size()) * m_digitAdvance + qint64(raw.size()) * m_dashAdvance;
        } else {
            const qsizetype base = m_lines.lineBytesStart(line);
            for (qsizetype i = 0; i < raw.size(); ++i) {
                // Anchors sit at every kAnchor-th received byte, counted across lines; the x kept
                // is before its number.
                if ((base + i) % DecimalLines::kAnchor == 0)
                    m_anchorX.push_back(width);
                width += m_numberWidth[static_cast<unsigned char>(raw[i])];
            }
        }
        m_widest = std::max(m_widest, width);
    }
}

qint64 DecimalMeasure::anchorX(qsizetype line, qsizetype k) const
{
    if (m_digitAdvance < 0)
        return m_anchorX[size_t(k)];
    // index counts the line's bytes before the anchor, which equals its dashes. The rest of the
    // characters before it are digits.
    const qsizetype index = k * DecimalLines::kAnchor - m_lines.lineBytesStart(line);
    const qsizetype chars = m_lines.anchorOffset(k) - m_lines.lineStart(line);
    return qint64(chars - index) * m_digitAdvance + qint64(index) * m_dashAdvance;
}

void DecimalMeasure::startFor(qsizetype line, qsizetype offset, qsizetype *from, qint64 *x) const
{
    // Negative when no anchor in the line lies at or before offset; the walk then starts at the
    // line's start.
    const qsizetype k = m_lines.anchorBefore(line, offset);
    *from = k < 0 ? m_lines.lineStart(line) : m_lines.anchorOffset(k);
    *x = k < 0 ? 0 : anchorX(line, k);
}

void DecimalMeasure::startBeforeX(qsizetype line, qint64 targetX, qsizetype *from, qint64 *x) const
{
    *from = m_lines.lineStart(line);
    *x = 0;
    qsizetype lo = 0, hi = 0;
    m_lines.anchorsOf(line, &lo, &hi);
    // The search then runs over lo..hi inclusive; anchor x grows along the line.
    --hi;
    while (lo <= hi) {
        const qsizetype mid = (lo + hi) / 2;
        const qint64 xm = anchorX(line, mid);
        if (xm <= targetX) {
            *from = m_lines.anchorOffset(mid);
            *x = xm;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
}
