/*
 * Adapts Qt strings and byte arrays to the byte views the engine wrapper takes. Opening, running,
 * preparing, unlocking, binding and stepping go through asStoreError(), so an EngineError from
 * them leaves as a StoreError. A statement comes from prepare(), takes its values through the
 * chainable binds, then yields rows through step() for bytes() to read.
 */
#include "store/file/sqlite.h"

#include <QFile>

namespace store {

namespace {
// Runs a call of the engine wrapper with its failure turned into the program's error type.
template <typename Call> decltype(auto) asStoreError(Call &&call) {
    try {
        // Hands back the call's own return type, void included, so one helper serves open() and
        // the binds.
        return call();
    } catch (const EngineError &e) {
        throw StoreError(e);
    }
}
} // namespace

SqlDatabase SqlDatabase::open(const QString &path, Mode mode) {
    return SqlDatabase(
        asStoreError([&] { return Database::open(QFile::encodeName(path).toStdString(), mode); }));
}

void SqlDatabase::exec(const char *sql) {
    asStoreError([&] { m_db.exec(sql); });
}

SqlStatement SqlDatabase::prepare(std::string_view sql) {
    return SqlStatement(asStoreError([&] { return m_db.prepare(sql); }));
}

void unlockStore(SqlDatabase &db, const QByteArray &password) {
    asStoreError([&] { db.core().unlock(std::string_view(password.constData(), size_t(password.size()))); });
}

SqlStatement &SqlStatement::bind(int index, qint64 value) {
    asStoreError([&] { m_stmt.bindInt(index, value); });
    return *this;
}

SqlStatement &SqlStatement::bindBlob(int index, const QByteArray &bytes) {
    asStoreError([&] { m_stmt.bindBlob(index, std::string_view(bytes.constData(), size_t(bytes.size()))); });
    return *this;
}

SqlStatement &SqlStatement::bindText(int index, const QString &text) {
    // Named so that the bytes outlive the view given to bindText(); their count can exceed
    // text.size().
    const QByteArray utf8 = text.toUtf8();
    asStoreError([&] { m_stmt.bindText(index, std::string_view(utf8.constData(), size_t(utf8.size()))); });
    return *this;
}

SqlStatement &SqlStatement::bindNull(int index) {
    asStoreError([&] { m_stmt.bindNull(index); });
    return *this;
}

bool SqlStatement::step() {
    return asStoreError([&] { return m_stmt.step(); });
}

QByteArray SqlStatement::bytes(int column) const {
    const std::string_view view = m_stmt.bytes(column);
    // Copies the bytes, so the result stays valid after the statement moves on.
    return view.data() ? QByteArray(view.data(), qsizetype(view.size())) : QByteArray();
}

} // namespace store
