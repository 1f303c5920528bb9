// The one wrapper of libpq: a connection to a PostgreSQL server and the results of its statements, owned
// RAII, on plain strings. Statements take their values only as bound parameters; the only names that reach
// SQL text are the fixed names of tablenames.h. Every failure is an EngineError: a connect code
// (storecodes.h) while connecting, else the server's own text. Passwords come from libpq's own mechanisms
// (~/.pgpass, PGPASSFILE, a service file) and never appear in a message. One connection per thread.
#pragma once

#include "store/core/database.h" // EngineError

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

namespace store::server {

// A statement the server refused, with its SQLSTATE, so that a caller can tell a lock it waited too long
// for (55P03) from other failures without reading the server's (translated) message.
class PgError : public EngineError {
public:
    PgError(int code, const std::string &text, std::string sqlState)
        : EngineError(code, text), m_sqlState(std::move(sqlState)) {}
    const std::string &sqlState() const noexcept { return m_sqlState; }

private:
    std::string m_sqlState;
};

// SQLSTATE lock_not_available: NOWAIT found the lock taken, or lock_timeout ran out.
inline constexpr const char *kLockNotAvailable = "55P03";
// SQLSTATE undefined_function.
inline constexpr const char *kUndefinedFunction = "42883";

// A statement's result, released with it.
class PgResult {
public:
    PgResult() = default;
    explicit PgResult(pg_result *result) : m_result(result) {}

    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    // The value's bytes as sent (binary results: a bytea's bytes, an integer in network order).
    std::string_view bytes(int row, int column) const;
    // An integer column of a binary result (int2, int4 or int8), or of a text result.
    std::int64_t int64(int row, int column) const;
    const pg_result *raw() const { return m_result.get(); }

private:
    struct Clearer {
        void operator()(pg_result *result) const;
    };
    std::unique_ptr<pg_result, Clearer> m_result;
};

// A parameter: bytes sent as a binary value (bytea, text) or an integer sent as text.
struct PgParam {
    PgParam(std::string_view bytes) : value(bytes), binary(true) {}
    PgParam(const std::string &bytes) : value(bytes), binary(true) {}
    PgParam(const char *text) : value(text), binary(false) {}
    PgParam(std::int64_t number) : owned(std::to_string(number)), value(owned), binary(false) {}
    PgParam(int number) : PgParam(std::int64_t(number)) {}
    PgParam(const PgParam &other) : owned(other.owned), value(other.value), binary(other.binary) {
        if (!owned.empty())
            value = owned;
    }
    std::string owned;
    std::string_view value;
    bool binary;
};

class PgConnection {
public:
    PgConnection() = default;
    PgConnection(PgConnection &&) noexcept = default;
    PgConnection &operator=(PgConnection &&) noexcept = default;

    // Connects with a libpq connection string or URI (also "service=NAME"). Throws EngineError with a
    // connect code: kStoreNotFound (no such database), kStoreBusy (no server, refused, out of connections),
    // kBadLogin (authentication failed, unknown role, a password needed and none known), kUserBlocked (the
    // role may not log in), else the server's own text.
    static PgConnection connect(const std::string &conninfo);

    bool isOpen() const { return static_cast<bool>(m_conn); }
    // Whether the connection is still usable; false after the server went away.
    bool isHealthy() const;
    // Connects again with the same settings (after the server went away). Throws as connect does.
    void reconnect();

    // Runs a statement; results in binary unless textResults. Throws EngineError with the server's text;
    // a lost connection is kStoreBusy.
    PgResult exec(std::string_view sql, std::initializer_list<PgParam> params = {}, bool textResults = false);
    PgResult exec(std::string_view sql, const std::vector<PgParam> &params, bool textResults = false);
    // Statements without parameters, several at once.
    void execScript(const std::string &sql);

    // COPY ... FROM STDIN: begin, send the stream's bytes, end.
    void copyBegin(const std::string &copySql);
    void copyData(std::string_view chunk);
    void copyEnd();
    // Ends a COPY that is not to be completed: the server discards what it got, and the connection can run
    // statements again. Never throws (it runs during clean-up); a lost connection stays lost.
    void copyAbandon() noexcept;

    // Asks the server to stop the statement this connection runs, which then fails; callable from another
    // thread than the one running it. Never throws: a request that cannot be sent changes nothing.
    void cancelRunning() const noexcept;

    // The database name and host (or socket directory) of this connection, for messages.
    std::string databaseName() const;
    std::string hostName() const;
    // The connection string this connection was made with (it may hold a password: never show it).
    const std::string &conninfo() const { return m_conninfo; }

private:
    struct Finisher {
        void operator()(pg_conn *conn) const;
    };
    [[noreturn]] void fail(const std::string &what) const;
    PgResult checked(PgResult result) const;
    std::unique_ptr<pg_conn, Finisher> m_conn;
    std::string m_conninfo;
};

// The connection string with any password taken out, fit to show or log.
std::string withoutPassword(const std::string &conninfo);

// The database and host a connection string names ("sorbek on /tmp"), for the "does not exist" message.
std::string describeTarget(const std::string &conninfo);

// COPY ... FROM STDIN (FORMAT binary): the values go in their types' binary forms, so the server parses no
// text. A stream is the header, rows (each its field count, then each field), and the trailer.
void appendCopyHeader(std::string &out);
void appendCopyTrailer(std::string &out);
void appendCopyRowStart(std::string &out, int fields);
void appendCopyInt32(std::string &out, std::int32_t value);     // an integer column
void appendCopyInt64(std::string &out, std::int64_t value);     // a bigint column
void appendCopyBytes(std::string &out, std::string_view bytes); // a bytea column, or any value's whole form
void appendCopyNull(std::string &out);
// An integer of `bytes` bytes as the binary forms hold them, most significant byte first.
void appendNetworkOrder(std::string &out, std::uint64_t value, int bytes);

} // namespace store::server
