// The one wrapper of the SQLCipher C interface: an open store file and its prepared statements, owned RAII,
// on plain strings. Every failure is an EngineError with the engine's primary code (or a connect code) and
// text; nothing here knows the schema. The program's data module reaches it through a thin Qt face
// (store/file/sqlite.h); the lean command-line lookup uses it as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace store {

// A failure of the engine, or of opening a store: a connect code (storecodes.h) or the engine's primary code,
// and a text that never holds the password.
class EngineError : public std::runtime_error {
public:
    EngineError(int code, const std::string &text) : std::runtime_error(text), m_code(code) {}
    int code() const noexcept { return m_code; }

private:
    int m_code;
};

class Statement {
public:
    Statement() = default;
    Statement(Statement &&) noexcept = default;
    Statement &operator=(Statement &&) noexcept = default;

    bool isValid() const { return static_cast<bool>(m_stmt); }

    Statement &bindInt(int index, std::int64_t value);
    // An empty value is still a value (a blob of no bytes), never null. The bytes are copied.
    Statement &bindBlob(int index, std::string_view bytes);
    Statement &bindText(int index, std::string_view utf8);
    Statement &bindNull(int index);

    // Advances to the next row; false at the end. Throws EngineError on failure.
    bool step();
    // Releases the statement's read lock and clears its bindings, ready for the next run.
    void reset();

    int columnCount() const;
    std::string columnName(int column) const;
    bool isNull(int column) const;
    bool isInteger(int column) const;
    std::int64_t int64(int column) const;
    // The column's bytes exactly as stored, valid until the next step or reset; empty for null.
    std::string_view bytes(int column) const;

private:
    friend class Database;
    struct Finalizer {
        void operator()(sqlite3_stmt *stmt) const;
    };
    Statement(sqlite3_stmt *stmt, sqlite3 *db) : m_stmt(stmt), m_db(db) {}
    void check(int rc) const;

    std::unique_ptr<sqlite3_stmt, Finalizer> m_stmt;
    sqlite3 *m_db = nullptr;
};

class Database {
public:
    // ReadOnly never writes to the file, not even to roll back a journal left by a crashed writer.
    enum class Mode { ReadWriteExisting, CreateNew, ReadOnly };

    Database() = default;
    Database(Database &&) noexcept = default;
    Database &operator=(Database &&other) noexcept {
        m_db = std::move(other.m_db); // the old connection closes before its directory handle
        m_file = std::move(other.m_file);
        m_fileName = std::move(other.m_fileName);
        m_directory = std::move(other.m_directory);
        return *this;
    }

    // Opens the file (path as bytes); ReadWriteExisting and ReadOnly never create it, and ReadWriteExisting
    // falls back to read-only when the file is write-protected. Throws EngineError: kStoreNotFound when the
    // file is absent or cannot be opened, else the engine's code.
    static Database open(const std::string &path, Mode mode);

    // Keys the freshly opened connection with the store password on the cipher settings of engine.h. Throws
    // EngineError with SQLITE_NOTADB when the password does not unlock the file (or is empty), else the
    // engine's code.
    void unlock(std::string_view password);

    bool isOpen() const { return static_cast<bool>(m_db); }
    void close() {
        m_db.reset();
        m_file = {};
        m_fileName.clear();
        m_directory = {};
    }

    // True when the store's path no longer names the file this connection has open (an import renamed a new
    // store over it, or it was removed): what is read here is then stale, and what is written is lost with
    // the old file. False for a store this connection created.
    bool replacedOnDisk() const;

    // Runs statements that return no rows; throws EngineError on failure.
    void exec(const char *sql);
    void exec(const std::string &sql) { exec(sql.c_str()); }
    Statement prepare(std::string_view sql);

    // The engine's code and text of the last failure on this connection.
    EngineError lastError() const;

private:
    struct Closer {
        void operator()(sqlite3 *db) const;
    };
    // An owned file descriptor.
    class Descriptor {
    public:
        Descriptor() = default;
        explicit Descriptor(int fd) : m_fd(fd) {}
        Descriptor(Descriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
        Descriptor &operator=(Descriptor &&other) noexcept;
        ~Descriptor();
        int fd() const { return m_fd; }

    private:
        int m_fd = -1;
    };
    // The store's directory, held open while the engine reaches a long path through it. Declared first so
    // that it is destroyed after the connection that uses it.
    Descriptor m_directory;
    // The file the engine opened, as an O_PATH handle taken just before it: fstat of this against stat of
    // the name tells whether the name still leads here. An O_PATH handle takes no part in the engine's record
    // locks, so closing it never releases one of theirs.
    Descriptor m_file;
    std::string m_fileName; // the name the engine was given
    std::unique_ptr<sqlite3, Closer> m_db;
};

// Throws EngineError kStoreNotFound "The data dictionary <path> does not exist" unless the path names a
// regular file.
void requireStoreFile(const std::string &path);

// Opens a store as every reader does: the file, keyed, its first page read; given a user name, the user is
// checked as the program connects (it must exist, else kBadLogin "Unknown user <name>", and must not be
// blocked, else kUserBlocked "User <name> is blocked"). Every failure is an EngineError with a connect code:
// kStoreNotFound, kBadLogin (the password does not unlock the file), kStoreBusy (another process holds a
// lock), kUserBlocked, or the engine's own primary code and text.
Database openStore(const std::string &path, std::string_view password, Database::Mode mode,
                   std::optional<std::string_view> user = std::nullopt);

} // namespace store
