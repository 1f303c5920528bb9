#include "formats/tsvsource.h"

#include "store/file/utf8field.h"

#include <cstring>

namespace store {

namespace {

// Sets `out` to the bytes, keeping its allocation when it has room.
void assignBytes(QByteArray &out, const char *data, qsizetype size) {
    out.resize(size);
    if (size > 0)
        std::memcpy(out.data(), data, size_t(size));
}

// The article escapes undone into `out`. Backslash-r exists so that an article ending in a carriage return
// survives being written out and read back; every other backslash sequence stays as written.
void unescapeInto(const char *p, qsizetype size, QByteArray &out) {
    out.resize(size);
    char *o = out.data();
    const char *const end = p + size;
    while (p < end) {
        const char *slash = static_cast<const char *>(std::memchr(p, '\\', size_t(end - p)));
        if (!slash) {
            std::memcpy(o, p, size_t(end - p));
            o += end - p;
            break;
        }
        std::memcpy(o, p, size_t(slash - p));
        o += slash - p;
        p = slash + 1;
        if (p < end) {
            switch (*p) {
            case 'n':
                *o++ = '\n';
                ++p;
                continue;
            case 't':
                *o++ = '\t';
                ++p;
                continue;
            case 'r':
                *o++ = '\r';
                ++p;
                continue;
            case '\\':
                *o++ = '\\';
                ++p;
                continue;
            default:
                break;
            }
        }
        *o++ = '\\';
    }
    out.resize(o - out.constData());
}

// The whitespace QByteArray::trimmed() removes.
bool isBlank(const char *p, qsizetype size) {
    for (qsizetype i = 0; i < size; ++i) {
        switch (p[i]) {
        case ' ':
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
            break;
        default:
            return false;
        }
    }
    return true;
}

} // namespace

QByteArray unescapeArticle(const QByteArray &escaped) {
    if (!escaped.contains('\\'))
        return escaped;
    QByteArray out;
    unescapeInto(escaped.constData(), escaped.size(), out);
    return out;
}

// A raw CR may be part of a headword (export writes one as it is), but an article writes it as the escape
// \r: a raw one there is the sign of old Mac line ends, and refused.
TsvSource::TsvSource(const QString &path, Options options) : m_options(options), m_lines(path) {
    m_lines.acceptCarriageReturnsInLines();
}

TsvSource::TsvSource(std::unique_ptr<ByteSource> source, Options options)
    : m_options(options), m_lines(std::move(source)) {
    m_lines.acceptCarriageReturnsInLines();
}

void TsvSource::open() {
    m_lines.open();
}

void TsvSource::failLine(const QString &reason) const {
    m_lines.fail(m_lines.lineNumber(), reason);
}

bool TsvSource::next(SourceEntry &entry) {
    const char *line = nullptr;
    qsizetype size = 0;
    for (;;) {
        if (!m_lines.next(line, size))
            return false;
        if (m_lines.lineNumber() == 1 && size >= 3 && std::memcmp(line, "\xEF\xBB\xBF", 3) == 0) {
            line += 3;
            size -= 3;
        }
        if (size == 0)
            continue; // blank lines separate nothing and carry nothing
        if (std::memchr(line, '\0', size_t(size)))
            failLine(QStringLiteral("zero byte in the line"));
        const char *tab = static_cast<const char *>(std::memchr(line, '\t', size_t(size)));
        if (!tab)
            failLine(QStringLiteral("no TAB between headword and article"));
        const qsizetype headwordSize = tab - line;
        if (std::memchr(tab + 1, '\r', size_t(size - headwordSize - 1)))
            failLine(loneCarriageReturnReason());
        if (isBlank(line, headwordSize))
            failLine(QStringLiteral("empty headword"));
        if (headwordSize > kHeadwordFieldSize)
            failLine(QStringLiteral("headword longer than %1 bytes (%2)")
                         .arg(kHeadwordFieldSize)
                         .arg(headwordSize));
        assignBytes(entry.headword, line, headwordSize);
        unescapeInto(tab + 1, size - headwordSize - 1, entry.article);
        entry.line = m_lines.lineNumber();
        if (!m_options.keepInvalidUtf8) {
            if (!isFaithfulUtf8(entry.headword))
                failLine(QStringLiteral("headword is not valid UTF-8 (use --keep-invalid-utf8 to keep it)"));
            if (!isFaithfulUtf8(entry.article))
                failLine(QStringLiteral("article is not valid UTF-8 (use --keep-invalid-utf8 to keep it)"));
        }
        return true;
    }
}

} // namespace store
