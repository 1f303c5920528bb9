/*
 * Turns a text file into headword and article pairs one line at a time, so the whole source never
 * has to sit in memory. A caller opens it once and then calls next() until it returns false; each
 * call goes on from the file position the last one left and counts lines for the error messages.
 * Checks run on the entry after the article has been unescaped, and a line that fails one throws
 * instead of being skipped.
 */
#include "store/tsvsource.h"

#include "store/utf8field.h"

namespace store {

QByteArray unescapeArticle(const QByteArray &escaped) {
    if (!escaped.contains('\\'))
        return escaped;
    QByteArray out;
    out.reserve(escaped.size());
    // Both bytes of an escape are consumed together, so the second half of a doubled backslash
    // cannot pair with the letter after it: backslash, backslash, n gives a backslash and an n,
    // not a line break.
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const char c = escaped.at(i);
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

TsvSource::TsvSource(const QString &path, Options options) : m_path(path), m_options(options), m_file(path) {}

void TsvSource::open() {
    if (!m_file.open(QIODevice::ReadOnly))
        throw SourceError(QStringLiteral("%1: cannot read: %2").arg(m_path, m_file.errorString()));
}

void TsvSource::failLine(const QString &reason) const {
    throw SourceError(QStringLiteral("%1:%2: %3").arg(m_path).arg(m_line).arg(reason));
}

bool TsvSource::next(SourceEntry &entry) {
    for (;;) {
        if (m_file.atEnd())
            return false;
        QByteArray line = m_file.readLine();
        // A blank line still holds its line feed here, so an empty result can be told apart as a
        // read error.
        if (line.isEmpty() && m_file.error() != QFileDevice::NoError)
            throw SourceError(QStringLiteral("%1: read error: %2").arg(m_path, m_file.errorString()));
        ++m_line;
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (m_line == 1 && line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3);
        // Skipped lines have already been counted, so reported numbers match the file.
        if (line.isEmpty())
            continue; // blank lines separate nothing and carry nothing
        if (line.contains('\0'))
            failLine(QStringLiteral("zero byte in the line"));
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0)
            failLine(QStringLiteral("no TAB between headword and article"));
        entry.headword = line.left(tab);
        entry.article = unescapeArticle(line.mid(tab + 1));
        entry.line = m_line;
        // Trimming serves the test only; the entry keeps its blanks.
        if (entry.headword.trimmed().isEmpty())
            failLine(QStringLiteral("empty headword"));
        if (entry.headword.size() > kHeadwordFieldSize)
            failLine(QStringLiteral("headword longer than %1 bytes (%2)")
                         .arg(kHeadwordFieldSize)
                         .arg(entry.headword.size()));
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
