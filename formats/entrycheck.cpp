#include "formats/entrycheck.h"

#include "store/file/utf8field.h"

namespace store {

void checkEntry(const SourceEntry &entry, const QString &path, TextOrigin origin, bool keepInvalidUtf8) {
    auto fail = [&](const QString &reason) {
        throw SourceError(QStringLiteral("%1:%2: %3").arg(path).arg(entry.line).arg(reason));
    };
    if (entry.headword.contains('\0') || entry.article.contains('\0'))
        fail(QStringLiteral("zero byte in the line"));
    if (entry.headword.trimmed().isEmpty())
        fail(QStringLiteral("empty headword"));
    if (entry.headword.size() > kHeadwordFieldSize)
        fail(QStringLiteral("headword longer than %1 bytes (%2)")
                 .arg(kHeadwordFieldSize)
                 .arg(entry.headword.size()));
    if (keepInvalidUtf8)
        return;
    const QString why = origin == TextOrigin::Bytes
                            ? QStringLiteral("is not valid UTF-8 (use --keep-invalid-utf8 to keep it)")
                            : QStringLiteral("has a character beyond U+FFFF, which the store cannot show "
                                             "(use --keep-invalid-utf8 to keep it)");
    if (!isFaithfulUtf8(entry.headword))
        fail(QStringLiteral("headword ") + why);
    if (!isFaithfulUtf8(entry.article))
        fail(QStringLiteral("article ") + why);
}

} // namespace store
