/*
 * Turns text with '#' escapes into bytes: '#' followed by three characters that parse as a number
 * becomes that number's low byte, and a '#' not followed by one is dropped alone.
 */
#include "terminal/escapes.h"

#include "terminal/strtoint.h"

bool sayiMi(const QByteArray &t)
{
    return tryStrToInt(t).has_value();
}

QByteArray decodeEscapes(const QByteArray &s)
{
    QByteArray out;
    out.reserve(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c != '#') {
            out.append(c);
            ++i;
            continue;
        }
        const QByteArray t = s.mid(i + 1, 3);
        if (sayiMi(t)) {
            // Only the low 8 bits are kept, so "#300" gives byte 44 (300 & 0xFF); four characters
            // are consumed.
            out.append(static_cast<char>(static_cast<unsigned>(*tryStrToInt(t)) & 0xFFu));
            i += 4;
        } else {
            ++i; // only the '#' is dropped
        }
    }
    return out;
}
