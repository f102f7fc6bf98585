#pragma once
// The 256 bytes of the code page in one font, as the panes draw and measure them: each byte's
// glyph (of the font, or of the fallback font the font machinery picks for a character the font
// lacks), a white square for control bytes and for bytes the code page leaves undefined, a gap
// of four blanks for a tab; each byte's advance, and the advance of every pair of bytes for
// measuring long texts fast. Built once per font and shared by every pane and measure that
// uses it.

#include <QChar>
#include <QFont>
#include <QRawFont>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The advance of each byte's character, in pixels.
using Advances = std::array<int, 256>;

class ByteFont {
public:
    // The table of font (kerning is not used), made on first need and shared while in use.
    static std::shared_ptr<const ByteFont> of(const QFont &font);
    // Advances alone, with nothing to draw: for measuring.
    explicit ByteFont(const Advances &advance);

    // The character a byte is drawn as (a tab stays a tab: it is measured as four blanks and
    // draws nothing).
    static QChar displayChar(unsigned char b);

    Advances advance{};
    std::vector<std::int16_t> pairAdvance; // two bytes at once, indexed lo | hi << 8
    int minAdvance = 1;
    int lineHeight = 13;
    int ascent = 10;
    // A tab and bytes with no glyph draw nothing.
    std::vector<QRawFont> glyphFonts;
    std::array<quint32, 256> glyph{};
    std::array<std::int8_t, 256> glyphFont{}; // index into glyphFonts, -1 for nothing

private:
    explicit ByteFont(const QFont &font);
    void measurePairs();
};
