/*
 * Judges one entry by a fixed row of tests and answers with the first fault found; the throwing
 * form only adds path and line to that answer, so the two forms cannot disagree.
 */
#include "formats/entrycheck.h"

#include "store/file/utf8field.h"

namespace store {

void checkEntry(const SourceEntry &entry, const QString &path, TextOrigin origin, bool keepInvalidUtf8) {
    const QString fault = entryFault(entry, origin, keepInvalidUtf8);
    if (!fault.isEmpty())
        throw SourceError(QStringLiteral("%1:%2: %3").arg(path).arg(entry.line).arg(fault));
}

QString entryFault(const SourceEntry &entry, TextOrigin origin, bool keepInvalidUtf8) {
    if (entry.headword.contains('\0') || entry.article.contains('\0'))
        return QStringLiteral("zero byte in the line");
    if (entry.headword.trimmed().isEmpty())
        return QStringLiteral("empty headword");
    // The size is in bytes, not characters: a Cyrillic letter counts as two.
    if (entry.headword.size() > kHeadwordFieldSize)
        return QStringLiteral("headword longer than %1 bytes (%2)")
            .arg(kHeadwordFieldSize)
            .arg(entry.headword.size());
    // Keeping invalid UTF-8 waives only the two tests below; zero bytes, blank headwords and
    // overlong ones have been refused by now.
    if (keepInvalidUtf8)
        return {};
    const QString why = origin == TextOrigin::Bytes
                            ? QStringLiteral("is not valid UTF-8 (use --keep-invalid-utf8 to keep it)")
                            : QStringLiteral("has a character beyond U+FFFF, which the store cannot show "
                                             "(use --keep-invalid-utf8 to keep it)");
    if (!isFaithfulUtf8(entry.headword))
        return QStringLiteral("headword ") + why;
    if (!isFaithfulUtf8(entry.article))
        return QStringLiteral("article ") + why;
    return {};
}

} // namespace store
