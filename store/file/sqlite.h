// The Qt face of the store's engine wrapper (store/core/database.h): the same database and statements with
// QString and QByteArray in and out, and every failure a StoreError carrying the engine's code and text.
// Nothing here knows the schema.
#pragma once

#include "store/core/database.h"
#include "store/file/storeerror.h"

#include <QByteArray>
#include <QString>

namespace store {

class SqlStatement {
public:
    SqlStatement() = default;
    explicit SqlStatement(Statement statement) : m_stmt(std::move(statement)) {}

    bool isValid() const { return m_stmt.isValid(); }

    SqlStatement &bind(int index, qint64 value);
    SqlStatement &bindBlob(int index, const QByteArray &bytes);
    SqlStatement &bindText(int index, const QString &text);
    SqlStatement &bindNull(int index);

    // Advances to the next row; false at the end. Throws StoreError on failure.
    bool step();
    // Releases the statement's read lock and clears its bindings, ready for the next run.
    void reset() { m_stmt.reset(); }

    int columnCount() const { return m_stmt.columnCount(); }
    QString columnName(int column) const { return QString::fromStdString(m_stmt.columnName(column)); }
    bool isNull(int column) const { return m_stmt.isNull(column); }
    bool isInteger(int column) const { return m_stmt.isInteger(column); }
    qint64 int64(int column) const { return m_stmt.int64(column); }
    // The column's bytes exactly as stored (no conversion); an empty array for null.
    QByteArray bytes(int column) const;

private:
    Statement m_stmt;
};

class SqlDatabase {
public:
    using Mode = Database::Mode;

    SqlDatabase() = default;
    explicit SqlDatabase(Database db) : m_db(std::move(db)) {}

    // Opens the file; ReadWriteExisting and ReadOnly never create it, and ReadWriteExisting falls back to
    // read-only when the file is write-protected. Throws StoreError (the engine's code, or kStoreNotFound
    // when the file is absent).
    static SqlDatabase open(const QString &path, Mode mode);

    bool isOpen() const { return m_db.isOpen(); }
    void close() { m_db.close(); }
    Database &core() { return m_db; }
    const Database &core() const { return m_db; }

    // Runs statements that return no rows; throws StoreError on failure.
    void exec(const char *sql);
    void exec(const QByteArray &sql) { exec(sql.constData()); }
    void exec(const std::string &sql) { exec(sql.c_str()); }
    SqlStatement prepare(std::string_view sql);
    SqlStatement prepare(const char *sql) { return prepare(std::string_view(sql)); }
    SqlStatement prepare(const QByteArray &sql) {
        return prepare(std::string_view(sql.constData(), size_t(sql.size())));
    }

    // The engine's code and text of the last failure on this connection.
    StoreError lastError() const { return StoreError(m_db.lastError()); }

private:
    Database m_db;
};

// Keys a freshly opened connection with the store password on the cipher settings of store/core/engine.h.
// Throws StoreError with SQLITE_NOTADB when the password does not unlock the file. The password never leaves
// this call in any message.
void unlockStore(SqlDatabase &db, const QByteArray &password);

} // namespace store
