/*
 * Reads and edits INI-style settings as raw bytes: content is split into lines that remember their
 * line ends, section and key names match without regard to case, and a value is the rest of its
 * key line after the first '='. withValue yields new content with one key set, touching only that
 * key's line or inserting one, and keeping every other byte and line end. writeString applies it
 * to a file through filereplace and throws EIniFileException when writing fails; setWritesFail
 * makes every later write fail.
 */
#include "terminal/inifile.h"

#include "core/filereplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace ini {
namespace {

struct Line {
    qsizetype start;   // first byte of the line
    qsizetype length;  // without its line end
    // Kept so an edit can leave each line's own end bytes as they were.
    qsizetype endLength; // 0 (last line without line end), 1 (CR or LF) or 2 (CR LF)
};

std::vector<Line> splitLines(const QByteArray &content)
{
    std::vector<Line> lines;
    const char *d = content.constData();
    const qsizetype n = content.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        const char c = d[i];
        if (c == '\r' || c == '\n') {
            // "\r\n" is one end, a lone CR or LF another: "a\r\nb\n" gives {0,1,2} and {3,1,1}.
            qsizetype endLen = (c == '\r' && i + 1 < n && d[i + 1] == '\n') ? 2 : 1;
            lines.push_back({start, i - start, endLen});
            i += endLen;
            start = i;
        } else {
            ++i;
        }
    }
    // A final line without an end gets endLength 0; content ending in a line end gives no empty
    // last line.
    if (start < n)
        lines.push_back({start, n - start, 0});
    return lines;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray trimmed(const char *b, const char *e)
{
    while (b < e && isBlank(*b))
        ++b;
    while (e > b && isBlank(e[-1]))
        --e;
    return QByteArray(b, e - b);
}

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The section name of a section line, or a null array when the line is not one.
QByteArray sectionName(const QByteArray &content, const Line &line)
{
    const char *b = content.constData() + line.start;
    const char *e = b + line.length;
    while (b < e && isBlank(*b))
        ++b;
    // Without ']' the name runs to the line's end, so "[abc" names section "abc".
    if (b == e || *b != '[')
        return {};
    ++b;
    const char *close = b;
    while (close < e && *close != ']')
        ++close;
    QByteArray name = trimmed(b, close);
    if (name.isNull())
        name = QByteArray(""); // "[]" is a section line with an empty name
    return name;
}

struct KeyLine {
    bool isKey = false;
    QByteArray key;
    qsizetype valueStart = 0; // offset in content
};

KeyLine keyLine(const QByteArray &content, const Line &line)
{
    const char *base = content.constData();
    const char *b = base + line.start;
    const char *e = b + line.length;
    const char *p = b;
    while (p < e && isBlank(*p))
        ++p;
    // A line starting with ';' after blanks is a comment even when it holds '='.
    if (p < e && *p == ';')
        return {};
    // The first '=' splits the line; the key is trimmed but the value is not, so "a = b" reads as
    // " b".
    const char *eq = static_cast<const char *>(memchr(b, '=', size_t(e - b)));
    if (!eq)
        return {};
    return {true, trimmed(b, eq), (eq + 1) - base};
}

// Where a section stands: index of its section line and one past its last line.
struct SectionSpan {
    qsizetype header = -1;
    qsizetype end = -1;
};

SectionSpan findSection(const QByteArray &content, const std::vector<Line> &lines, const QByteArray &section)
{
    SectionSpan span;
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        const QByteArray name = sectionName(content, lines[i]);
        if (name.isNull())
            continue;
        // The span closes at the next section line after the match, so only the first section with
        // that name is ever used.
        if (span.header >= 0) {
            span.end = i;
            return span;
        }
        if (sameName(name, section))
            span.header = i;
    }
    if (span.header >= 0)
        span.end = qsizetype(lines.size());
    return span;
}

qsizetype findKey(const QByteArray &content, const std::vector<Line> &lines, const SectionSpan &span,
                  const QByteArray &key, KeyLine *found)
{
    // Only the first matching key of the section is found; later duplicates are neither read nor
    // changed.
    for (qsizetype i = span.header + 1; i < span.end; ++i) {
        KeyLine k = keyLine(content, lines[i]);
        if (k.isKey && sameName(k.key, key)) {
            *found = k;
            return i;
        }
    }
    return -1;
}

QByteArray singleLine(const QByteArray &value)
{
    // Cut at the first CR, LF or NUL, so "a\nb" is stored as "a" and a value can never add lines.
    qsizetype cut = value.size();
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\r' || c == '\n' || c == '\0') {
            cut = i;
            break;
        }
    }
    return value.left(cut);
}

const QByteArray kCrLf("\r\n");

bool &writesFail()
{
    static bool fail = false;
    return fail;
}

} // namespace

void setWritesFail(bool fail)
{
    writesFail() = fail;
}

QByteArray valueIn(const QByteArray &content, const QByteArray &section, const QByteArray &key)
{
    const auto lines = splitLines(content);
    const SectionSpan span = findSection(content, lines, section);
    // A missing section or key gives a null array.
    if (span.header < 0)
        return {};
    KeyLine k;
    const qsizetype at = findKey(content, lines, span, key, &k);
    if (at < 0)
        return {};
    const Line &line = lines[at];
    qsizetype len = line.start + line.length - k.valueStart;
    const char *v = content.constData() + k.valueStart;
    // The value stops at a NUL and is limited to kMaxValueLength bytes.
    if (const void *zero = memchr(v, '\0', size_t(len)))
        len = static_cast<const char *>(zero) - v;
    return QByteArray(v, qMin(len, kMaxValueLength));
}

QByteArray withValue(const QByteArray &content, const QByteArray &section, const QByteArray &key,
                     const QByteArray &value)
{
    const auto lines = splitLines(content);
    const QByteArray keyText = key + '=' + singleLine(value);
    const SectionSpan span = findSection(content, lines, section);

    QByteArray out;
    out.reserve(content.size() + keyText.size() + section.size() + 8);

    if (span.header < 0) {
        out.append(content);
        // A last line without an end gets CRLF first, so the new section header starts a line of
        // its own.
        if (!lines.empty() && lines.back().endLength == 0)
            out += kCrLf;
        out += '[' + section + ']' + kCrLf + keyText + kCrLf;
        return out;
    }

    KeyLine k;
    const qsizetype at = findKey(content, lines, span, key, &k);
    if (at >= 0) {
        const Line &line = lines[at];
        // Everything before the line and from its end on is kept; the key is written in the
        // caller's spelling, replacing the file's case.
        out.append(content.constData(), line.start);
        out += keyText;
        out.append(content.constData() + line.start + line.length,
                   content.size() - (line.start + line.length));
        return out;
    }

    // A new key goes after the section's last line that is not blank.
    qsizetype last = span.header;
    // Scanning back from the span's end skips trailing blank lines, so the new key goes before
    // them; a section of only blank lines gets it right after its header.
    for (qsizetype i = span.end - 1; i > span.header; --i) {
        const Line &line = lines[i];
        if (!trimmed(content.constData() + line.start, content.constData() + line.start + line.length).isEmpty()) {
            last = i;
            break;
        }
    }
    const Line &after = lines[last];
    const qsizetype split = after.start + after.length + after.endLength;
    out.append(content.constData(), split);
    // Only the file's last line lacks an end; CRLF keeps the new key off that line.
    if (after.endLength == 0)
        out += kCrLf;
    out += keyText + kCrLf;
    out.append(content.constData() + split, content.size() - split);
    return out;
}

QByteArray readString(const QString &path, const QByteArray &section, const QByteArray &key)
{
    QFile file(path);
    // A folder or a file that cannot be opened reads as having no value.
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return {};
    return valueIn(file.readAll(), section, key);
}

void writeString(const QString &path, const QByteArray &section, const QByteArray &key,
                 const QByteArray &value, const QByteArray &initial)
{
    const auto fail = [&](filereplace::Result why = filereplace::Result::Failed) {
        QString message = QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path));
        // FailedNotRestored adds that the file may now hold part of the new content.
        if (why == filereplace::Result::FailedNotRestored)
            message += QStringLiteral(", and its old content could not be put back: it may hold part of the new");
        throw EIniFileException(message.toStdString());
    };
    // Checked before any replacing: a folder path, or setWritesFail(true), fails at once.
    if (QFileInfo(path).isDir() || writesFail())
        fail();
    const filereplace::Result result = filereplace::replace(path, [&](const QByteArray *old) {
        // When filereplace gives no old content, initial is edited instead.
        return withValue(old ? *old : initial, section, key, value);
    });
    // Any result other than Written throws, with the reason passed on.
    if (result != filereplace::Result::Written)
        fail(result);
}

} // namespace ini
