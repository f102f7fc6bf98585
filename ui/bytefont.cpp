#include "ui/bytefont.h"

#include "core/codepage.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QTextLayout>

#include <algorithm>

namespace {
// A tab is drawn as a fixed gap of four blanks.
constexpr const char *kTabText = "    ";
} // namespace

QChar ByteFont::displayChar(unsigned char b)
{
    const char16_t c = cp1254::toUnicode(b);
    // Control bytes, and the bytes the code page leaves undefined (which stand for C1 controls),
    // get a visible mark of their own width.
    if ((b < 0x20 && b != '\t') || (c >= 0x80 && c < 0xA0))
        return QChar(char16_t(0x25A1)); // white square
    return QChar(c);
}

std::shared_ptr<const ByteFont> ByteFont::of(const QFont &font)
{
    QFont f = font;
    f.setKerning(false);
    static QHash<QString, std::weak_ptr<const ByteFont>> made;
    const QString key = f.key();
    if (auto table = made.value(key).lock())
        return table;
    std::shared_ptr<const ByteFont> table(new ByteFont(f));
    made.insert(key, table);
    return table;
}

ByteFont::ByteFont(const Advances &adv) : advance(adv)
{
    measurePairs();
    glyphFont.fill(-1);
}

ByteFont::ByteFont(const QFont &f)
{
    const QFontMetrics fm(f);
    for (int b = 0; b < 256; ++b)
        advance[size_t(b)] = (b == '\t') ? fm.horizontalAdvance(QLatin1String(kTabText))
                                         : fm.horizontalAdvance(displayChar(static_cast<unsigned char>(b)));
    // The glyph of each byte, found the way text layout finds it, fallback fonts included.
    for (int b = 0; b < 256; ++b) {
        glyphFont[size_t(b)] = -1;
        if (b == '\t')
            continue;
        QTextLayout layout(QString(displayChar(static_cast<unsigned char>(b))), f);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (runs.isEmpty() || runs.first().glyphIndexes().isEmpty())
            continue;
        const QRawFont raw = runs.first().rawFont();
        auto it = std::find(glyphFonts.begin(), glyphFonts.end(), raw);
        if (it == glyphFonts.end())
            it = glyphFonts.insert(glyphFonts.end(), raw);
        glyphFont[size_t(b)] = std::int8_t(it - glyphFonts.begin());
        glyph[size_t(b)] = runs.first().glyphIndexes().first();
    }
    lineHeight = qMax(1, fm.height());
    ascent = fm.ascent();
    measurePairs();
}

void ByteFont::measurePairs()
{
    minAdvance = std::max(1, *std::min_element(advance.begin(), advance.end()));
    pairAdvance.resize(65536);
    for (int lo = 0; lo < 256; ++lo)
        for (int hi = 0; hi < 256; ++hi)
            pairAdvance[size_t(lo | hi << 8)] = std::int16_t(advance[size_t(lo)] + advance[size_t(hi)]);
}
