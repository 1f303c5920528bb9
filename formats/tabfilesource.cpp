/*
 * Each call of next() takes lines from m_lines until one is not blank, splits it at its first TAB,
 * undoes the definition's escapes and passes the entry through checkEntry before returning. The
 * headword's bytes are taken as they are, without unescaping. open() has to come before the first
 * next().
 */
#include "formats/tabfilesource.h"

#include "formats/entrycheck.h"

namespace store {

QByteArray unescapeTabfileDefinition(QByteArrayView escaped) {
    QByteArray out;
    out.reserve(escaped.size());
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const char c = escaped.at(i);
        if (c == '\\' && i + 1 < escaped.size()) {
            const char next = escaped.at(i + 1);
            if (next == 'n' || next == 't' || next == '\\') {
                out.append(next == 'n' ? '\n' : next == 't' ? '\t' : '\\');
                // Both characters are used up here, so two backslashes followed by n give one
                // backslash and an n, not a line break.
                ++i;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

TabfileSource::TabfileSource(const QString &path, Options options) : m_options(options), m_lines(path) {}

TabfileSource::TabfileSource(std::unique_ptr<ByteSource> source, Options options)
    : m_options(options), m_lines(std::move(source)) {}

void TabfileSource::open() {
    m_lines.open();
}

bool TabfileSource::next(SourceEntry &entry) {
    const char *begin = nullptr;
    qsizetype size = 0;
    while (m_lines.next(begin, size)) {
        QByteArrayView line(begin, size);
        if (m_lines.lineNumber() == 1 && line.startsWith("\xEF\xBB\xBF"))
            line = line.sliced(3);
        // Tested after the mark is dropped, so a first line holding only the mark counts as blank.
        if (line.isEmpty())
            continue;
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0)
            m_lines.fail(m_lines.lineNumber(), QStringLiteral("no TAB between headword and definition"));
        entry.headword = line.first(tab).toByteArray();
        entry.article = unescapeTabfileDefinition(line.sliced(tab + 1));
        entry.line = m_lines.lineNumber();
        checkEntry(entry, path(), TextOrigin::Bytes, m_options.keepInvalidUtf8);
        return true;
    }
    return false;
}

} // namespace store
