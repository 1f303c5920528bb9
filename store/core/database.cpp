// Opens an encrypted SQLite store, runs statements on it and turns engine failures into
// EngineError. openStore shows the order of calls: Database::open, then unlock before anything is
// read, then a first read that brings out remaining failures, then the optional user check. A
// Statement keeps a plain pointer to its connection for error texts, so it must be used only while
// its Database is open. Codes are cut to their low byte on the way out, because open switches
// extended codes on.
#define SQLITE_HAS_CODEC 1
#include "store/core/database.h"

#include "store/core/engine.h"
#include "store/core/fileidentity.h"
#include "store/core/storecodes.h"

#include <cstdlib>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {
// Extended codes are folded to their primary code: the callers, and the connect codes, speak of those.
EngineError errorOf(sqlite3 *db, int rc) {
    if (!db)
        return EngineError(rc, sqlite3_errstr(rc));
    // The low byte is the primary code: 517, a busy snapshot, becomes 5, plain busy. The
    // connection keeps only its latest error, so this must run before another call on it.
    return EngineError(sqlite3_extended_errcode(db) & 0xff, sqlite3_errmsg(db));
}

// The engine's Unix files take full names of at most 512 bytes, journal suffix included. A store deeper
// than that is reached through a descriptor of its directory, as /proc/self/fd/N/NAME, a short name for the
// same file; shorter paths are given to the engine as they are.
constexpr size_t kLongestDirectName = 255;

std::string absoluteName(const std::string &path) {
    if (!path.empty() && path[0] == '/')
        return path;
    // Given null, getcwd allocates the buffer itself, hence the free. The result only measures the
    // length in open; a short relative path still reaches the engine unchanged.
    const std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    return cwd ? std::string(cwd.get()) + "/" + path : path;
}

void requireUser(Database &db, std::string_view user) {
    Statement q = db.prepare("SELECT blocked FROM Users WHERE name = ?1");
    q.bindText(1, user);
    if (!q.step())
        throw EngineError(kBadLogin, "Unknown user " + std::string(user));
    if (q.int64(0) != 0)
        throw EngineError(kUserBlocked, "User " + std::string(user) + " is blocked");
}
} // namespace

void Database::Closer::operator()(sqlite3 *db) const {
    // With statements still alive, close_v2 puts off the real close until the last of them is
    // finalized.
    sqlite3_close_v2(db);
}
void Statement::Finalizer::operator()(sqlite3_stmt *stmt) const {
    sqlite3_finalize(stmt);
}

Database::Descriptor &Database::Descriptor::operator=(Descriptor &&other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

Database::Descriptor::~Descriptor() {
    if (m_fd >= 0)
        ::close(m_fd);
}

Database Database::open(const std::string &path, Mode mode) {
    configureEngineOnce();
    // NOMUTEX turns off the engine's own locking of the connection, so two threads must not use
    // one Database at the same time.
    int flags = (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (mode == Mode::CreateNew)
        flags |= SQLITE_OPEN_CREATE;
    else
        requireStoreFile(path);

    Database db;
    std::string engineName = path;
    if (absoluteName(path).size() > kLongestDirectName) {
        // "words.db" gives ".", "/words.db" gives "/" and "/a/words.db" gives "/a". If the
        // directory cannot be opened, the engine is given the path as it is.
        const size_t slash = path.rfind('/');
        const std::string directory = slash == std::string::npos ? "."
                                      : slash == 0               ? "/"
                                                                 : path.substr(0, slash);
        const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            db.m_directory = Descriptor(fd);
            engineName = "/proc/self/fd/" + std::to_string(fd) + "/" +
                         (slash == std::string::npos ? path : path.substr(slash + 1));
        }
    }
    if (mode != Mode::CreateNew) {
        // Taken before the engine opens the file: should a new store be renamed over the name in between,
        // this handle holds the older file, and the next look at the name reports the store replaced.
        db.m_file = Descriptor(::open(engineName.c_str(), O_PATH | O_CLOEXEC));
        db.m_fileName = engineName;
    }
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(engineName.c_str(), &raw, flags, nullptr);
    // Owned before rc is looked at: a failed open usually still yields a handle, which has to be
    // closed. The error text is read from it before db goes out of scope.
    db.m_db.reset(raw);
    if (rc != SQLITE_OK) {
        if (rc == SQLITE_CANTOPEN && mode != Mode::CreateNew)
            throw EngineError(kStoreNotFound, "The data dictionary " + path + " cannot be opened");
        throw errorOf(raw, rc);
    }
    sqlite3_extended_result_codes(raw, 1);
    return db;
}

bool Database::replacedOnDisk() const {
    return isOpen() && pathNamesAnotherFile(m_file.fd(), m_fileName);
}

void Database::unlock(std::string_view password) {
    // An empty password gets the same code as a wrong one, before the connection is keyed.
    if (password.empty())
        throw EngineError(SQLITE_NOTADB, "no store password");
    const int rc = unlockConnection(m_db.get(), password);
    if (rc != SQLITE_OK)
        throw EngineError(rc & 0xff, sqlite3_errmsg(m_db.get()));
}

void Database::exec(const char *sql) {
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db.get(), sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // Copied before the engine's buffer is freed; message may be null even on failure.
        const std::string text = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw EngineError(rc & 0xff, text);
    }
}

Statement Database::prepare(std::string_view sql) {
    sqlite3_stmt *stmt = nullptr;
    // The length is passed because a view need not end in a null byte. Only the first statement in
    // sql is compiled, and text without one gives a Statement whose isValid() is false.
    const int rc = sqlite3_prepare_v2(m_db.get(), sql.data(), int(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throw errorOf(m_db.get(), rc);
    }
    return Statement(stmt, m_db.get());
}

EngineError Database::lastError() const {
    return errorOf(m_db.get(), sqlite3_errcode(m_db.get()));
}

void Statement::check(int rc) const {
    if (rc != SQLITE_OK)
        throw errorOf(m_db, rc);
}

Statement &Statement::bindInt(int index, std::int64_t value) {
    // Parameters count from 1, result columns from 0. Binding again after a step needs reset()
    // first, otherwise the engine refuses it and check throws.
    check(sqlite3_bind_int64(m_stmt.get(), index, value));
    return *this;
}

Statement &Statement::bindBlob(int index, std::string_view bytes) {
    // A null pointer would bind SQL NULL, and an empty view may hold one, so a literal is passed
    // instead.
    check(sqlite3_bind_blob(m_stmt.get(), index, bytes.empty() ? "" : bytes.data(), int(bytes.size()),
                            SQLITE_TRANSIENT));
    return *this;
}

Statement &Statement::bindText(int index, std::string_view utf8) {
    check(sqlite3_bind_text(m_stmt.get(), index, utf8.empty() ? "" : utf8.data(), int(utf8.size()),
                            SQLITE_TRANSIENT));
    return *this;
}

Statement &Statement::bindNull(int index) {
    check(sqlite3_bind_null(m_stmt.get(), index));
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(m_stmt.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Taken before the reset, which is another engine call and may change the recorded error. The
    // bindings survive this reset.
    const EngineError error = errorOf(m_db, rc);
    sqlite3_reset(m_stmt.get());
    throw error;
}

void Statement::reset() {
    // The result is ignored because it only repeats a failure that step() has already thrown.
    sqlite3_reset(m_stmt.get());
    sqlite3_clear_bindings(m_stmt.get());
}

int Statement::columnCount() const {
    return sqlite3_column_count(m_stmt.get());
}

std::string Statement::columnName(int column) const {
    const char *name = sqlite3_column_name(m_stmt.get(), column);
    return name ? name : "";
}

bool Statement::isNull(int column) const {
    // Ask for the type before reading the value: int64() or bytes() may convert it, and the type
    // is undefined afterwards.
    return sqlite3_column_type(m_stmt.get(), column) == SQLITE_NULL;
}

bool Statement::isInteger(int column) const {
    return sqlite3_column_type(m_stmt.get(), column) == SQLITE_INTEGER;
}

std::int64_t Statement::int64(int column) const {
    return sqlite3_column_int64(m_stmt.get(), column);
}

std::string_view Statement::bytes(int column) const {
    // The blob call comes first, since it may convert the value and the size must match the
    // result. A blob of no bytes also gives a null pointer, so only isNull() tells it from null.
    const void *data = sqlite3_column_blob(m_stmt.get(), column);
    const int size = sqlite3_column_bytes(m_stmt.get(), column);
    return data ? std::string_view(static_cast<const char *>(data), size_t(size)) : std::string_view();
}

void requireStoreFile(const std::string &path) {
    struct stat info {};
    // stat follows links, so a link to a regular file passes while a directory does not.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        throw EngineError(kStoreNotFound, "The data dictionary " + path + " does not exist");
}

Database openStore(const std::string &path, std::string_view password, Database::Mode mode,
                   std::optional<std::string_view> user) {
    try {
        Database db = Database::open(path, mode);
        db.unlock(password);
        // Any other failure to read the first page (a lock held too long) shows here, with its own code.
        db.exec("SELECT count(*) FROM sqlite_master");
        // Only nullopt skips the check; an empty name is looked up like any other. A throw here
        // closes the store as db is destroyed.
        if (user)
            requireUser(db, *user);
        return db;
    } catch (const EngineError &e) {
        throw EngineError(openFailureCode(e.code()), e.what());
    }
}

} // namespace store
