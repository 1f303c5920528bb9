// Thin RAII layer over the SQLCipher C interface: an open database and its prepared statements.
// Every failure becomes a StoreError carrying the engine's code and text; nothing here knows the schema.
#pragma once

#include "store/datamodule/storeerror.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace store {

class SqlStatement;

// An engine failure met while opening and keying a store, as the connect codes name it: a wrong key (the file
// reads as noise) is kBadLogin, a lock held by another process kStoreBusy; anything else stays as it is.
StoreError openFailure(const StoreError &engineError);

class SqlDatabase {
public:
    // ReadOnly never writes to the file, not even to roll back a journal left by a crashed writer.
    enum class Mode { ReadWriteExisting, CreateNew, ReadOnly };

    SqlDatabase() = default;
    SqlDatabase(SqlDatabase &&) noexcept = default;
    SqlDatabase &operator=(SqlDatabase &&) noexcept = default;

    // Opens the file; ReadWriteExisting and ReadOnly never create it, and ReadWriteExisting falls back to
    // read-only when the file is write-protected. Throws StoreError (the engine's code, or kStoreNotFound
    // when the file is absent).
    static SqlDatabase open(const QString &path, Mode mode);

    bool isOpen() const { return static_cast<bool>(m_db); }
    void close() { m_db.reset(); }
    sqlite3 *handle() const { return m_db.get(); }

    // Runs statements that return no rows; throws StoreError on failure.
    void exec(const char *sql);
    void exec(const QByteArray &sql) { exec(sql.constData()); }
    SqlStatement prepare(const char *sql);
    SqlStatement prepare(const QByteArray &sql);

    // The engine's code and text of the last failure on this connection.
    StoreError lastError() const;

private:
    struct Closer {
        void operator()(sqlite3 *db) const;
    };
    std::unique_ptr<sqlite3, Closer> m_db;
};

class SqlStatement {
public:
    SqlStatement() = default;
    SqlStatement(SqlStatement &&) noexcept = default;
    SqlStatement &operator=(SqlStatement &&) noexcept = default;

    bool isValid() const { return static_cast<bool>(m_stmt); }

    SqlStatement &bind(int index, qint64 value);
    SqlStatement &bindBlob(int index, const QByteArray &bytes);
    SqlStatement &bindText(int index, const QString &text);
    SqlStatement &bindNull(int index);

    // Advances to the next row; false at the end. Throws StoreError on failure.
    bool step();
    // Releases the statement's read lock and clears its bindings, ready for the next run.
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    bool isInteger(int column) const;
    qint64 int64(int column) const;
    // The column's bytes exactly as stored (no conversion); an empty array for null.
    QByteArray bytes(int column) const;

private:
    friend class SqlDatabase;
    struct Finalizer {
        void operator()(sqlite3_stmt *stmt) const;
    };
    SqlStatement(sqlite3_stmt *stmt, sqlite3 *db) : m_stmt(stmt), m_db(db) {}
    void check(int rc);

    std::unique_ptr<sqlite3_stmt, Finalizer> m_stmt;
    sqlite3 *m_db = nullptr;
};

inline SqlStatement SqlDatabase::prepare(const QByteArray &sql) {
    return prepare(sql.constData());
}

} // namespace store
