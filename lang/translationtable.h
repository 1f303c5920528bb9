#pragma once
// A language file read into memory: key → text, looked up by the exact key.
// Reading never reports: a file that cannot be read simply leaves the table empty.

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

class TranslationTable {
public:
    TranslationTable();

    // directory + fileName + ".txt"; a separator is put between them when the directory lacks a trailing one.
    static QString languageFilePath(const QString &directory, const QString &fileName);

    // Empties the table, then reads the whole file. Returns false (table left empty) when the file is
    // missing, is not a regular file, or cannot be opened or read.
    bool readFile(const QString &path);

    // Adds the entries of Windows-1251 text to the table (a later entry replaces an earlier one with the
    // same key). Lines end with CR LF, CR or LF; a zero byte ends the text; a line without "=" carries
    // nothing; the key is everything before the first "=", the value everything after it, nothing trimmed.
    void parse(QByteArrayView bytes);

    void clear();
    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }

    // The text for a key with every "<BR>" (any letter case) turned into CR LF, or nothing when the key is
    // absent or its value is empty. Never returns an empty string.
    std::optional<QString> lookup(const QString &key) const;

    // The value exactly as written in the file (empty when absent); for inspection and tests.
    QString rawValue(const QString &key) const { return m_entries.value(key); }
    bool contains(const QString &key) const { return m_entries.contains(key); }
    QStringList keys() const { return m_entries.keys(); }

private:
    QHash<QString, QString> m_entries;
};
