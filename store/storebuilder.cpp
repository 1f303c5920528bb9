/*
 * Turns two TSV sources into one keyed store file. buildStore settles the password first, then
 * fills a temporary database inside one transaction: schema, user row, optional settings row, both
 * tables through importSource, and last the word lists derived from those rows. Once the
 * connection is closed, the order is flush, key file, rename, and a failure before the rename
 * leaves the target name untouched.
 */
#include "store/storebuilder.h"

#include "store/cipher.h"
#include "store/keyfile.h"
#include "store/schema.h"
#include "store/sqlite.h"
#include "store/tsvsource.h"
#include "store/utf8field.h"
#include "store/wordindex.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <fcntl.h>
#include <unistd.h>

namespace store {

namespace {

// Feeds each source entry through one prepared insert and returns the row count. Unless duplicates
// are allowed, it keeps every distinct headword in memory until the source ends.
qint64 importSource(SqlDatabase &db, DictTable table, const QString &path, const BuildOptions &options) {
    TsvSource source(path, {options.keepInvalidUtf8});
    source.open();
    const QByteArray insertSql = QByteArray("INSERT INTO ") + tableName(table) + " (wrd, text) VALUES (?1, ?2)";
    SqlStatement insert = db.prepare(insertSql);
    QHash<QByteArray, qint64> seen; // headword as read → line, for duplicate reports
    SourceEntry entry;
    qint64 rows = 0;
    while (source.next(entry)) {
        if (!options.allowDuplicates) {
            // Compares headwords as a reader gets them back, so two that differ only in bytes
            // dropped on reading still count as duplicates.
            const QByteArray key = characterValueBytes(entry.headword);
            const auto it = seen.constFind(key);
            if (it != seen.cend())
                throw SourceError(QStringLiteral("%1:%2: duplicate headword (first on line %3)")
                                      .arg(path)
                                      .arg(entry.line)
                                      .arg(it.value()));
            seen.insert(key, entry.line);
        }
        insert.bindBlob(1, entry.headword);
        // An empty article is stored as NULL, which StoreReader::article returns as no text.
        if (entry.article.isEmpty())
            insert.bindNull(2);
        else
            insert.bindBlob(2, entry.article);
        insert.step();
        // SQLite refuses new bindings on a stepped statement until it is reset.
        insert.reset();
        ++rows;
        if (options.progress && rows % 100000 == 0) {
            // At least 1, so an empty total cannot divide by zero; 45 of 100 bytes read gives 45%.
            const qint64 total = qMax<qint64>(1, source.totalBytes());
            options.progress(QStringLiteral("%1: %2 rows, %3%")
                                 .arg(QLatin1String(tableName(table)))
                                 .arg(rows)
                                 .arg(source.bytesRead() * 100 / total));
        }
    }
    return rows;
}

bool syncPath(const QString &path) {
    // Read-only because a directory cannot be opened for writing, and this serves both the store
    // file and its directory.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

QString temporaryStorePath(const QString &targetDirectory) {
    // The same directory as the target, since rename cannot cross file systems; the process id
    // keeps concurrent builds apart.
    return QDir(targetDirectory).filePath(QStringLiteral(".%1.build-%2").arg(QLatin1String(kStoreFileName)).arg(::getpid()));
}

BuildResult buildStore(const BuildOptions &options) {
    QElapsedTimer timer;
    timer.start();
    BuildResult result;

    const QDir dir(options.targetDirectory);
    if (!dir.exists() && !QDir().mkpath(options.targetDirectory))
        throw BuildError(QStringLiteral("%1: cannot create the directory").arg(options.targetDirectory));

    QByteArray password;
    bool newKey = false;
    if (QFileInfo::exists(options.keyFile)) {
        QString why;
        const auto existing = readKeyFile(options.keyFile, &why);
        // A key file that exists but cannot be read stops the build here, before anything is
        // written, and is not replaced.
        if (!existing)
            throw BuildError(why);
        password = *existing;
    } else {
        password = generatePassword();
        newKey = true;
    }

    // Runs on every exit from here on, exceptions included.
    const auto forgetPassword = qScopeGuard([&] { wipeSecret(password); });
    const QString temporary = temporaryStorePath(options.targetDirectory);
    const QString target = dir.filePath(QLatin1String(kStoreFileName));
    QFile::remove(temporary);
    try {
        {
            // The enclosing block closes the database before the file is flushed and renamed.
            SqlDatabase db = SqlDatabase::open(temporary, SqlDatabase::Mode::CreateNew);
            unlockStore(db, password);
            // The file is private until the rename; durability comes from the fsync before it.
            db.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
            // One transaction spares a commit per row. With the journal off there is no rollback,
            // so a failed build is undone by deleting the file.
            db.exec("BEGIN");
            createSchema(db);
            // StoreReader::requireUser rejects a name that has no row here or a nonzero blocked.
            SqlStatement user = db.prepare("INSERT INTO Users (name, blocked) VALUES (?1, 0)");
            user.bindText(1, QString::fromLatin1(kStoreUserDefault));
            user.step();
            if (options.lang) {
                SqlStatement lang = db.prepare("INSERT INTO Setups (Lang) VALUES (?1)");
                lang.bind(1, *options.lang);
                lang.step();
            }
            result.ruRows = importSource(db, DictTable::Ru, options.ruSource, options);
            result.tjRows = importSource(db, DictTable::Tj, options.tjSource, options);
            for (DictTable table : {DictTable::Ru, DictTable::Tj}) {
                rebuildWordList(db, table, ListPlacement::InStore, [&](qint64 done, qint64 total) {
                    if (options.progress && total > 100000)
                        options.progress(QStringLiteral("%1: sorting the word list, %2%")
                                             .arg(QLatin1String(tableName(table)))
                                             .arg(total ? done * 100 / total : 100));
                });
            }
            db.exec("COMMIT");
        }
        if (!syncPath(temporary))
            throw BuildError(QStringLiteral("%1: cannot flush the new store to disk").arg(temporary));
        // Written only after the store is flushed, yet before the rename, so a new store never
        // takes its place without its key file. If the rename fails, the key file stays and the
        // next build reuses it.
        if (newKey) {
            QString why;
            if (!writeKeyFile(options.keyFile, password, &why))
                throw BuildError(why);
            result.keyFileCreated = true;
        }
        if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
            throw BuildError(QStringLiteral("%1: cannot put the new store in place").arg(target));
        // Flushing the directory makes the rename itself last through a crash.
        syncPath(options.targetDirectory);
    } catch (const StoreError &e) {
        // Unwinding has already closed the database here. The engine's code is dropped and only
        // its text is kept.
        QFile::remove(temporary);
        throw BuildError(QStringLiteral("%1: %2").arg(temporary, e.text()));
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    return result;
}

} // namespace store
