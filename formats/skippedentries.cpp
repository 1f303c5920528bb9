/*
 * Either stops the reading at the first bad entry, by throwing, or counts them all while keeping
 * the text of only the first few, so a badly broken dictionary cannot fill memory with messages.
 */
#include "formats/skippedentries.h"

#include <QFileInfo>

namespace store {

void SkippedEntries::skip(const QString &path, const char *unit, qint64 number, const QString &reason) {
    if (m_strict)
        throw SourceError(
            QStringLiteral("%1: %2 %3: %4").arg(path, QLatin1String(unit)).arg(number).arg(reason));
    ++m_count;
    if (m_listed.size() < kListed)
        m_listed << QStringLiteral("%1: %2 %3: %4 (skipped)")
                        .arg(QFileInfo(path).fileName(), QLatin1String(unit))
                        .arg(number)
                        .arg(reason);
}

QStringList SkippedEntries::notes() const {
    QStringList out = m_listed;
    // With 23 skipped, 20 are listed and this line says "3 more bad entries skipped (23 in all)".
    if (m_count > m_listed.size())
        out << QStringLiteral("%1 more bad entries skipped (%2 in all)")
                   .arg(m_count - m_listed.size())
                   .arg(m_count);
    return out;
}

} // namespace store
