/*
 * Wraps the SQLite C calls so that handles are released by their owners and failures arrive as
 * StoreError. SqlDatabase::open gives a connection, prepare gives statements tied to it, and a
 * statement is bound, stepped until false, then reset for the next run. Errors are reduced to
 * their primary code, although the connection itself reports extended ones.
 */
#include "store/datamodule/sqlite.h"

#include "store/core/engine.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace store {

namespace {
// Without a handle only the general text for rc is available. With one, code and text come from
// the connection's last error, so this must run before another call on it replaces them. The mask
// drops the extended part: 2067 becomes 19.
StoreError errorOf(sqlite3 *db, int rc) {
    if (!db)
        return StoreError(rc, QString::fromUtf8(sqlite3_errstr(rc)));
    return StoreError(sqlite3_extended_errcode(db) & 0xff, QString::fromUtf8(sqlite3_errmsg(db)));
}
} // namespace

StoreError openFailure(const StoreError &e) {
    return StoreError(openFailureCode(e.code()), e.text());
}

void SqlDatabase::Closer::operator()(sqlite3 *db) const {
    // The v2 form puts off the real close until the last statement is finalized, so a statement
    // may outlive its SqlDatabase.
    sqlite3_close_v2(db);
}
void SqlStatement::Finalizer::operator()(sqlite3_stmt *stmt) const {
    sqlite3_finalize(stmt);
}

SqlDatabase SqlDatabase::open(const QString &path, Mode mode) {
    // Engine-wide configuration has to come before the first connection is opened.
    configureEngineOnce();
    const QByteArray native = QFileInfo(path).filePath().toUtf8();
    // NOMUTEX leaves out the connection's own lock, so two threads must not use one connection at
    // the same time.
    int flags = (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (mode == Mode::CreateNew)
        flags |= SQLITE_OPEN_CREATE;
    else if (!QFileInfo(path).isFile())
        throw StoreError(kStoreNotFound, QStringLiteral("The data dictionary %1 does not exist").arg(path));

    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(native.constData(), &raw, flags, nullptr);
    SqlDatabase db;
    // SQLite usually hands back a handle even when opening fails. Taking ownership before rc is
    // checked closes it when an exception is thrown.
    db.m_db.reset(raw);
    if (rc != SQLITE_OK) {
        // The file passed the check above but could not be opened, for instance for lack of
        // rights; callers get the same code as for an absent file.
        if (rc == SQLITE_CANTOPEN && mode != Mode::CreateNew)
            throw StoreError(kStoreNotFound,
                             QStringLiteral("The data dictionary %1 cannot be opened").arg(path));
        throw errorOf(raw, rc);
    }
    sqlite3_extended_result_codes(raw, 1);
    return db;
}

void SqlDatabase::exec(const char *sql) {
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db.get(), sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // The text is copied first because sqlite3_free releases the engine's buffer.
        const QString text = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(message);
        throw StoreError(rc & 0xff, text);
    }
}

SqlStatement SqlDatabase::prepare(const char *sql) {
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v2(m_db.get(), sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throw errorOf(m_db.get(), rc);
    }
    return SqlStatement(stmt, m_db.get());
}

StoreError SqlDatabase::lastError() const {
    return errorOf(m_db.get(), sqlite3_errcode(m_db.get()));
}

void SqlStatement::check(int rc) {
    if (rc != SQLITE_OK)
        throw errorOf(m_db, rc);
}

SqlStatement &SqlStatement::bind(int index, qint64 value) {
    check(sqlite3_bind_int64(m_stmt.get(), index, value));
    return *this;
}

SqlStatement &SqlStatement::bindBlob(int index, const QByteArray &bytes) {
    // An empty key must still be a (zero-length) blob, never null.
    static const char empty = 0;
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's array may
    // change or go away before step. Parameter indexes start at 1.
    check(sqlite3_bind_blob(m_stmt.get(), index, bytes.isEmpty() ? &empty : bytes.constData(),
                            static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
    return *this;
}

SqlStatement &SqlStatement::bindText(int index, const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    // The copy is required here, since utf8 is destroyed when the function returns.
    check(sqlite3_bind_text(m_stmt.get(), index, utf8.constData(), static_cast<int>(utf8.size()),
                            SQLITE_TRANSIENT));
    return *this;
}

SqlStatement &SqlStatement::bindNull(int index) {
    check(sqlite3_bind_null(m_stmt.get(), index));
    return *this;
}

bool SqlStatement::step() {
    const int rc = sqlite3_step(m_stmt.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The error is captured before the reset, which leaves the statement ready to be bound and run
    // again.
    const StoreError error = errorOf(m_db, rc);
    sqlite3_reset(m_stmt.get());
    throw error;
}

void SqlStatement::reset() {
    sqlite3_reset(m_stmt.get());
    // sqlite3_reset alone keeps the bound values; clearing them makes a parameter not bound again
    // null in the next run.
    sqlite3_clear_bindings(m_stmt.get());
}

int SqlStatement::columnCount() const {
    return sqlite3_column_count(m_stmt.get());
}

QString SqlStatement::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(m_stmt.get(), column));
}

bool SqlStatement::isInteger(int column) const {
    // Looks at the type of the value in the current row, not at the column's declared type, so the
    // answer can differ from row to row.
    return sqlite3_column_type(m_stmt.get(), column) == SQLITE_INTEGER;
}

bool SqlStatement::isNull(int column) const {
    return sqlite3_column_type(m_stmt.get(), column) == SQLITE_NULL;
}

qint64 SqlStatement::int64(int column) const {
    return sqlite3_column_int64(m_stmt.get(), column);
}

QByteArray SqlStatement::bytes(int column) const {
    // The blob is fetched before its size, the order SQLite recommends, so the size belongs to the
    // form just returned. A zero-length blob also yields a null pointer and thus an empty array;
    // isNull tells it from null. The bytes are copied and stay valid after the next step.
    const void *data = sqlite3_column_blob(m_stmt.get(), column);
    const int size = sqlite3_column_bytes(m_stmt.get(), column);
    return data ? QByteArray(static_cast<const char *>(data), size) : QByteArray();
}

} // namespace store
