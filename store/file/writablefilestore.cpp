#include "store/file/writablefilestore.h"

#include "store/file/sqlite.h"
#include "store/file/wordindex.h"
#include "store/file/writerlock.h"

#include <QScopeGuard>

namespace store {

namespace {
// Column names come from the table itself, never from outside; quoting keeps any odd name an identifier.
std::string quotedIdentifier(const std::string &name) {
    std::string id = "\"";
    for (const char c : name)
        id += c == '"' ? std::string("\"\"") : std::string(1, c);
    return id + '"';
}

void rollbackQuietly(Database &db) {
    try {
        db.exec("ROLLBACK");
    } catch (const EngineError &) {
    }
}
} // namespace

WritableFileStore::WritableFileStore(Database db, std::string path)
    : FileStore(std::move(db), std::move(path)) {
    // The word list code speaks the engine wrapper's Qt face; the connection is lent to it and given back.
    SqlDatabase face(std::move(database()));
    const auto giveBack = qScopeGuard([&] { database() = std::move(face.core()); });
    for (const DictTable table : {DictTable::TajikRussian, DictTable::RussianTajik}) {
        if (wordListIsCurrent(face, table))
            continue;
        // The table was changed after its list was built (or the list was never built).
        try {
            face.exec("BEGIN IMMEDIATE");
            rebuildWordList(face, table, ListPlacement::InStore);
            face.exec("COMMIT");
        } catch (const StoreError &) {
            rollbackQuietly(face.core());
            rebuildWordList(face, table, ListPlacement::InMemory);
        }
    }
    listsMadeCurrent();
}

void WritableFileStore::writeSettings(const SettingsRow &changes) {
    const QString path = QString::fromStdString(name());
    // The tools' writers (an import replaces the whole file) take the same lock; a save made while one runs
    // would be lost with the file it went to. Without a lock file (a directory this user cannot write) the
    // write goes ahead and the store itself says whether it can be made.
    WriterLock::Failure failure;
    const WriterLock lock = WriterLock::take(path, 2000, {}, &failure);
    if (failure.busy)
        throw EngineError(kStoreBusy,
                          "the store " + name() + " is being changed by another program (process " +
                              std::to_string(failure.holder) + "); try again when it has finished");
    // Under the lock no import can rename a new store into place; one that did so before leaves this
    // connection on a file nobody will open again, and a value written there would be lost unseen.
    if (replaced())
        throw EngineError(1, "the store " + name() +
                                 " was replaced by another program after it was opened; nothing was written");
    Database &db = database();
    db.exec("BEGIN IMMEDIATE");
    try {
        std::int64_t existingRowid = 0;
        bool existing = false;
        {
            Statement rowid = db.prepare("SELECT rowid FROM Setups ORDER BY rowid LIMIT 1");
            if (rowid.step()) {
                existing = true;
                existingRowid = rowid.int64(0);
            }
        }
        std::string statement;
        if (existing) {
            std::string sets;
            for (size_t i = 0; i < changes.size(); ++i)
                sets += (i ? ", " : "") + quotedIdentifier(changes[i].first) + " = ?" + std::to_string(i + 1);
            statement = "UPDATE Setups SET " + sets + " WHERE rowid = ?" + std::to_string(changes.size() + 1);
        } else if (changes.empty()) {
            statement = "INSERT INTO Setups DEFAULT VALUES";
        } else {
            std::string names, marks;
            for (size_t i = 0; i < changes.size(); ++i) {
                names += (i ? ", " : "") + quotedIdentifier(changes[i].first);
                marks += (i ? ", ?" : "?") + std::to_string(i + 1);
            }
            statement = "INSERT INTO Setups (" + names + ") VALUES (" + marks + ")";
        }
        if (!existing || !changes.empty()) {
            Statement q = db.prepare(statement);
            int i = 1;
            for (const auto &[column, value] : changes) {
                if (const auto *number = std::get_if<std::int64_t>(&value))
                    q.bindInt(i, *number);
                else if (const auto *text = std::get_if<std::string>(&value))
                    q.bindText(i, *text);
                else
                    q.bindNull(i);
                ++i;
            }
            if (existing)
                q.bindInt(i, existingRowid);
            q.step();
        }
        db.exec("COMMIT");
    } catch (const EngineError &) {
        rollbackQuietly(db);
        throw;
    }
}

} // namespace store
