/*
 * Reads a dictionary from an index of tab-separated lines and a body file beside it. open() must
 * come first, since next() returns false while there is no body file. Each call of next() goes
 * through index lines until one gives a usable entry: it decodes the offset and length, reads that
 * range of the body and checks the result. Unusable lines are handed to m_skipped with their
 * number, and lines about the database itself are passed over, one of them giving the name.
 */
#include "formats/dictdsource.h"

#include "formats/entrycheck.h"

#include <QFileInfo>

#include <algorithm>

namespace store {

namespace {

// As for StarDict: an article past this is damage, and must not make the reader ask for gigabytes.
constexpr qint64 kMaxArticleBytes = qint64(64) << 20;

int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Finds the reason by elimination, so it is meant for digits that decodeDictdNumber() has refused:
// not empty and no bad digit leaves only too many digits. Nine digits with a bad one among them
// are reported for the bad one.
QString numberFault(const char *what, QByteArrayView digits) {
    if (digits.isEmpty())
        return QStringLiteral("no %1").arg(QLatin1String(what));
    const auto bad = std::find_if(digits.begin(), digits.end(), [](char c) { return base64Digit(c) < 0; });
    if (bad != digits.end())
        return QStringLiteral("bad base64 digit '%1' in the %2 \"%3\"")
            .arg(QString::fromLatin1(QByteArray(1, *bad)), QLatin1String(what),
                 QString::fromUtf8(digits.toByteArray()));
    return QStringLiteral("the %1 \"%2\" is too large")
        .arg(QLatin1String(what), QString::fromUtf8(digits.toByteArray()));
}

bool isDatabaseEntry(QByteArrayView word) {
    return word.startsWith("00-database-") || word.startsWith("00database");
}

// The database's short name from its entry: the body after the repeated headword line, its lines joined.
QString databaseText(const QByteArray &body, QByteArrayView word) {
    QList<QByteArray> lines = body.split('\n');
    // The first line goes only when it repeats the headword, so a body that starts directly with
    // the name keeps it.
    if (!lines.isEmpty() && lines.first().trimmed() == word)
        lines.removeFirst();
    QStringList parts;
    for (const QByteArray &line : lines)
        if (!line.trimmed().isEmpty())
            parts << QString::fromUtf8(line.trimmed());
    return parts.join(u' ');
}

} // namespace

std::optional<qint64> decodeDictdNumber(QByteArrayView digits) {
    // The limit also keeps the sum of an offset and a length, each below 2^48, far from
    // overflowing qint64.
    if (digits.isEmpty() || digits.size() > 8) // 8 digits: 48 bits
        return std::nullopt;
    qint64 value = 0;
    for (const char c : digits) {
        const int digit = base64Digit(c);
        if (digit < 0)
            return std::nullopt;
        // The most significant digit comes first: "Ch" is 2 * 64 + 33 = 161.
        value = value * 64 + digit;
    }
    return value;
}

DictdSource::DictdSource(const QString &indexPath, Options options)
    : m_options(options), m_lines(indexPath), m_skipped(options.strict) {}

DictdSource::~DictdSource() = default;

void DictdSource::open() {
    m_lines.open();
    const QString &index = path();
    // The 6 is the length of ".index": "words.index" leads to "words.dict". A path without that
    // ending is used whole.
    const QString base =
        index.endsWith(QLatin1String(".index"), Qt::CaseInsensitive) ? index.chopped(6) : index;
    // The order matters: when both files exist, the plain one is taken.
    for (const QString &candidate : {base + QStringLiteral(".dict"), base + QStringLiteral(".dict.dz")}) {
        if (QFileInfo(candidate).isFile()) {
            m_dictPath = candidate;
            break;
        }
    }
    if (m_dictPath.isEmpty())
        throw SourceError(QStringLiteral("%1: neither %2.dict nor %2.dict.dz is beside it").arg(index, base));
    m_dict = std::make_unique<CompressedFile>(m_dictPath);
}

// The entry is meaningful only when true is returned, as a line refused late has already
// overwritten its fields.
bool DictdSource::next(SourceEntry &entry) {
    const char *begin = nullptr;
    qsizetype size = 0;
    while (m_dict && m_lines.next(begin, size)) {
        const QByteArrayView line(begin, size);
        const qint64 number = m_lines.lineNumber();
        if (line.trimmed().isEmpty())
            continue;
        auto skip = [&](const QString &reason) { m_skipped.skip(path(), "line", number, reason); };
        QList<QByteArrayView> fields;
        // Empty fields are kept, so that a field's position still tells its meaning; a tab at the
        // end of the line adds an empty last field.
        for (qsizetype start = 0;;) {
            const qsizetype tab = line.indexOf('\t', start);
            fields << line.sliced(start, (tab < 0 ? line.size() : tab) - start);
            if (tab < 0)
                break;
            start = tab + 1;
        }
        if (fields.size() != 3 && fields.size() != 4) {
            skip(QStringLiteral("not headword, offset and length between tabs"));
            continue;
        }
        const std::optional<qint64> offset = decodeDictdNumber(fields.at(1));
        const std::optional<qint64> length = decodeDictdNumber(fields.at(2));
        if (!offset || !length) {
            skip(offset ? numberFault("length", fields.at(2)) : numberFault("offset", fields.at(1)));
            continue;
        }
        // Checked before the read, so that a damaged length never becomes a request for that much
        // memory.
        if (*length > kMaxArticleBytes) {
            skip(QStringLiteral("an article of %1 bytes (this reader takes up to %2 MiB)")
                     .arg(*length)
                     .arg(kMaxArticleBytes >> 20));
            continue;
        }
        const qint64 dictSize = m_dict->size();
        QByteArray body;
        // With 100 bytes in the body, offset 90 and length 20 end at 110: nothing is read, and the
        // empty body fails the check below. When the size is unknown, the read is tried and a
        // short result shows the overrun.
        if (dictSize < 0 || *offset + *length <= dictSize)
            body = m_dict->read(*offset, *length);
        if (body.size() < *length) {
            skip(QStringLiteral("its article (offset %1, %2 bytes) reaches past the end of %3")
                     .arg(*offset)
                     .arg(*length)
                     .arg(QFileInfo(m_dictPath).fileName()));
            continue;
        }
        const QByteArrayView key = fields.at(0);
        // Tested only after the body is read, because the name is taken from it. The name is
        // therefore known only once next() has passed that line.
        if (isDatabaseEntry(key)) {
            if (key == "00-database-short" || key == "00databaseshort")
                m_name = databaseText(body, key);
            continue;
        }
        // A fourth field that is not empty replaces the first as the headword.
        const QByteArrayView word = fields.size() == 4 && !fields.at(3).isEmpty() ? fields.at(3) : key;
        // Where char is signed, bytes of UTF-8 letters are negative; without the cast they would
        // count as control characters.
        if (std::any_of(word.begin(), word.end(), [](char c) { return quint8(c) < 0x20; })) {
            skip(QStringLiteral("control character in the headword"));
            continue;
        }
        // Copied, because the view points into the line buffer, which the next line may overwrite.
        entry.headword = word.toByteArray();
        entry.article = std::move(body);
        entry.line = number;
        const QString fault = entryFault(entry, TextOrigin::Bytes, m_options.keepInvalidUtf8);
        if (!fault.isEmpty()) {
            skip(fault);
            continue;
        }
        return true;
    }
    return false;
}

} // namespace store
