/*
 * Turns a tabfile into entries one line at a time: next() pulls raw lines through readLine(),
 * strips what is not content, splits at the first TAB, unescapes the definition and hands the
 * entry to checkEntry(). open() must come first. The line and byte counters include blank lines.
 */
#include "store/building/tabfilesource.h"

#include "store/building/entrycheck.h"

namespace store {

QByteArray unescapeTabfileDefinition(QByteArrayView escaped) {
    QByteArray out;
    out.reserve(escaped.size());
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const char c = escaped.at(i);
        // An escape is consumed as a pair, left to right, so two backslashes followed by n give
        // one backslash and an n, not a line break; a lone backslash at the end stays.
        if (c == '\\' && i + 1 < escaped.size()) {
            const char next = escaped.at(i + 1);
            if (next == 'n' || next == 't' || next == '\\') {
                out.append(next == 'n' ? '\n' : next == 't' ? '\t' : '\\');
                ++i;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

TabfileSource::TabfileSource(const QString &path, Options options)
    : m_path(path), m_options(options), m_file(path) {}

void TabfileSource::open() {
    if (!m_file.open(QIODevice::ReadOnly))
        throw SourceError(QStringLiteral("%1: cannot read: %2").arg(m_path, m_file.errorString()));
}

bool TabfileSource::readLine(QByteArray &line) {
    if (m_file.atEnd())
        return false;
    line = m_file.readLine();
    // Even a blank line brings its line feed, so an empty result before the end of the file points
    // to a read error.
    if (line.isEmpty() && m_file.error() != QFileDevice::NoError)
        throw SourceError(QStringLiteral("%1: read error: %2").arg(m_path, m_file.errorString()));
    m_consumed += line.size();
    return true;
}

bool TabfileSource::next(SourceEntry &entry) {
    QByteArray line;
    while (readLine(line)) {
        ++m_line;
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (m_line == 1 && line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3);
        if (line.isEmpty())
            continue;
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0)
            throw SourceError(
                QStringLiteral("%1:%2: no TAB between headword and definition").arg(m_path).arg(m_line));
        entry.headword = line.left(tab);
        entry.article = unescapeTabfileDefinition(QByteArrayView(line).sliced(tab + 1));
        entry.line = m_line;
        checkEntry(entry, m_path, TextOrigin::Bytes, m_options.keepInvalidUtf8);
        return true;
    }
    return false;
}

} // namespace store
