/*
 * Turns the bytes of a language file into a hash of keys and raw texts and answers look-ups from
 * it. readFile empties the table and hands the whole file to parse, which decodes it, cuts it into
 * lines and stores them through addLine. Values stay as written; lookup converts line breaks in a
 * copy.
 */
#include "lang/translationtable.h"

#include "lang/cp1251.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Language files of a whole program stay well under this, so a read normally never rehashes.
constexpr qsizetype kInitialSlots = 1024;

void addLine(QHash<QString, QString> &entries, QStringView line) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return;
    // The views point into the text parse decoded, which ends with that call, so key and value are
    // copied.
    entries.insert(line.left(eq).toString(), line.mid(eq + 1).toString());
}

} // namespace

TranslationTable::TranslationTable() {
    m_entries.reserve(kInitialSlots);
}

QString TranslationTable::languageFilePath(const QString &directory, const QString &fileName) {
    QString path = directory;
    if (!path.isEmpty() && !path.endsWith(u'/') && !path.endsWith(u'\\'))
        path += u'/';
    return path + fileName + QStringLiteral(".txt");
}

bool TranslationTable::readFile(const QString &path) {
    clear();
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    parse(bytes);
    return true;
}

void TranslationTable::parse(QByteArrayView bytes) {
    const qsizetype zero = bytes.indexOf('\0');
    const QString text = decodeCp1251(zero < 0 ? bytes : bytes.first(zero));
    const QStringView all(text);

    qsizetype start = 0;
    const qsizetype n = all.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = all[i];
        if (c != u'\r' && c != u'\n')
            continue;
        addLine(m_entries, all.sliced(start, i - start));
        // CR LF is one line end, so the LF is stepped over.
        if (c == u'\r' && i + 1 < n && all[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // The last line may lack a line end.
    if (start < n)
        addLine(m_entries, all.sliced(start));
}

void TranslationTable::clear() {
    m_entries.clear();
    // Clearing a QHash gives up its storage, so the room is reserved again.
    m_entries.reserve(kInitialSlots);
}

std::optional<QString> TranslationTable::lookup(const QString &key) const {
    const auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd() || it->isEmpty())
        return std::nullopt;
    QString text = *it;
    text.replace(QLatin1String("<BR>"), QLatin1String("\r\n"), Qt::CaseInsensitive);
    return text;
}
