// Test stores made by the project's own builder in a temporary directory, plus raw access for planting rows
// the builder would refuse (invalid UTF-8, trailing blanks, nulls).
#pragma once

#include "store/core/dictionarystore.h"
#include "store/file/sqlite.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <optional>

using Entries = QList<QPair<QByteArray, QByteArray>>; // headword, article (escaped TSV form)

namespace store {
class StoreConnection;
}

// Connects the data module's connection to the store file under dbfPath (a prefix, as DBF_PATH is taken)
// with this password in hand, as the given user, the way the program connects: true when connected, else
// the one message went to showMessage.
bool connectStoreFile(store::StoreConnection &connection, const QString &dbfPath, const QByteArray &password,
                      const std::function<void(const QString &)> &showMessage,
                      const QString &user = QStringLiteral("adsSys"));

class StoreFixture {
public:
    // Builds <tmp>/DBase/sorbek.ADD and <tmp>/sorbek.key from the entries of each table.
    StoreFixture(const Entries &ruEntries, const Entries &tjEntries, std::optional<int> lang = std::nullopt);

    QString dir() const { return m_dir.path() + QLatin1Char('/'); }
    QString dbfPath() const { return dir() + QStringLiteral("DBase/"); }
    QString storePath() const { return dbfPath() + QStringLiteral("sorbek.ADD"); }
    QString keyFile() const { return dir() + QStringLiteral("sorbek.key"); }
    QByteArray password() const;
    // The store as the factory addresses it: the store file and its key file.
    store::StoreAddress address() const;

    // A connection of its own to the store, keyed, for planting or inspecting rows.
    store::SqlDatabase openRaw() const;
    // Inserts a row as given: nullopt is a null value.
    void insertRaw(const char *table, const std::optional<QByteArray> &wrd,
                   const std::optional<QByteArray> &text);
    void exec(const QByteArray &sql);
    // Makes a table's word list as stores written before letter folding have it: no folded keys, no index
    // of near spellings. `table` is acr_wt_ru or acr_wt_tj.
    void dropFoldedKeys(const QByteArray &table);

    static QString writeTsv(const QString &path, const Entries &entries);

private:
    QTemporaryDir m_dir;
};
