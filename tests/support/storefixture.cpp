/*
 * Builds a throwaway dictionary store through the project's own builder, then reaches into its
 * tables with plain SQL. The constructor writes two TSV sources into the temporary directory and
 * runs the build, which leaves the store and key file that later calls find by path. insertRaw and
 * exec each open their own unlocked connection and let it go on return, so the key file must still
 * match the store. connectStoreFile stands apart from the class: it takes a path prefix and a
 * password and goes through the data module's connection.
 */
#include "tests/support/storefixture.h"

#include "store/building/storebuilder.h"
#include "store/datamodule/connectstore.h"
#include "store/file/keyfile.h"
#include "store/file/sqlite.h"

#include <QFile>
#include <stdexcept>

StoreFixture::StoreFixture(const Entries &ruEntries, const Entries &tjEntries, std::optional<int> lang) {
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary directory");
    store::BuildOptions options;
    options.tajikRussianSource = writeTsv(dir() + QStringLiteral("ru.tsv"), ruEntries);
    options.russianTajikSource = writeTsv(dir() + QStringLiteral("tj.tsv"), tjEntries);
    options.targetDirectory = dbfPath();
    options.keyFile = keyFile();
    options.lang = lang;
    options.allowDuplicates = true;
    options.allowEmpty = true; // fixtures may leave a table empty on purpose
    store::buildStore(options);
}

QString StoreFixture::writeTsv(const QString &path, const Entries &entries) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write a fixture source");
    // Bytes go out as given, so an entry must already be escaped: a real line end inside an
    // article would start a new row.
    for (const auto &[headword, article] : entries)
        file.write(headword + '\t' + article + '\n');
    return path;
}

QByteArray StoreFixture::password() const {
    return store::readKeyFile(keyFile()).value_or(QByteArray());
}

store::SqlDatabase StoreFixture::openRaw() const {
    store::SqlDatabase db =
        store::SqlDatabase::open(storePath(), store::SqlDatabase::Mode::ReadWriteExisting);
    store::unlockStore(db, password());
    return db;
}

void StoreFixture::insertRaw(const char *table, const std::optional<QByteArray> &wrd,
                             const std::optional<QByteArray> &text) {
    store::SqlDatabase db = openRaw();
    // A table name cannot be a bound parameter, so it is joined into the text, and just the two
    // values are bound.
    store::SqlStatement q = db.prepare(QByteArray("INSERT INTO ") + table + " (wrd, text) VALUES (?1, ?2)");
    wrd ? q.bindBlob(1, *wrd) : q.bindNull(1);
    text ? q.bindBlob(2, *text) : q.bindNull(2);
    q.step();
}

void StoreFixture::exec(const QByteArray &sql) {
    store::SqlDatabase db = openRaw();
    db.exec(sql);
}

void StoreFixture::dropFoldedKeys(const QByteArray &table) {
    // The list is copied into a new table with three columns instead of being altered in place.
    // The indexes come after the old table is dropped, because an index keeps its name when its
    // table is renamed.
    QByteArray sql = R"SQL(
BEGIN;
DROP TABLE T_near;
ALTER TABLE T_list RENAME TO T_list_folded;
CREATE TABLE T_list (pos INTEGER PRIMARY KEY, wrd BLOB, code INTEGER NOT NULL);
INSERT INTO T_list (pos, wrd, code) SELECT pos, wrd, code FROM T_list_folded;
DROP TABLE T_list_folded;
CREATE INDEX T_list_wrd ON T_list (wrd);
CREATE INDEX T_list_code ON T_list (code);
COMMIT;
)SQL";
    // With acr_wt_ru, T_list_wrd becomes acr_wt_ru_list_wrd.
    exec(sql.replace("T_", table + "_"));
}

store::StoreAddress StoreFixture::address() const {
    return {{}, QFile::encodeName(storePath()).toStdString(), QFile::encodeName(keyFile()).toStdString()};
}

bool connectStoreFile(store::StoreConnection &connection, const QString &dbfPath, const QByteArray &password,
                      const std::function<void(const QString &)> &showMessage, const QString &user) {
    store::OpenRequest request;
    request.access = store::OpenRequest::Access::ReadWrite;
    request.user = user.toStdString();
    request.password = password.toStdString();
    const store::StoreAddress address{{}, QFile::encodeName(store::storePathFor(dbfPath)).toStdString(), {}};
    return store::ConnectStore(connection, address, std::move(request), showMessage);
}
