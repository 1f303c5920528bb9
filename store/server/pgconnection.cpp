/*
 * Carries statements and bulk row streams to a PostgreSQL server through libpq and turns failures
 * into EngineErrors. A connection is opened by reconnect, which connect also goes through. A
 * statement's result passes through checked, which hands it back or throws; fail is the way out
 * when only the connection knows the reason. A copy has to run in the order begin, data, end, with
 * abandon in place of end to give it up. Connections and results sit in unique_ptrs, so a throw
 * releases them too. The append functions touch no connection: they build the bytes that copyData
 * sends.
 */
#include "store/server/pgconnection.h"

#include "store/core/storecodes.h"
#include "store/server/pgclient.h"

#include <cstring>
#include <stdexcept>

namespace store::server {

namespace {

// libpq, loaded on first use.
const PgClient &pq() {
    return pgClient();
}

bool contains(const std::string &text, const char *part) {
    return text.find(part) != std::string::npos;
}

// libpq hands no SQLSTATE over for a failed connection, only the server's (or its own) message; these are
// the texts of the server and of libpq for the failures the connect codes name. A server that reports in
// another language falls through to its own text, which is still shown.
int connectFailureCode(pg_conn *conn, const std::string &message) {
    // This test comes first and asks for both texts, because a missing role is also reported as
    // "does not exist": role "reader" does not exist fails it and becomes a bad login below.
    if (contains(message, "does not exist") && contains(message, "database \""))
        return kStoreNotFound;
    if (contains(message, "is not permitted to log in"))
        return kUserBlocked;
    if (contains(message, "authentication failed") || contains(message, "no password supplied") ||
        (contains(message, "role \"") && contains(message, "does not exist")) ||
        (conn && pq().PQconnectionNeedsPassword(conn)))
        return kBadLogin;
    if (contains(message, "too many clients") || contains(message, "too many connections") ||
        contains(message, "Connection refused") || contains(message, "No such file or directory") ||
        contains(message, "could not connect") || contains(message, "could not translate host name") ||
        contains(message, "timeout expired") || contains(message, "the database system is starting up") ||
        contains(message, "the database system is shutting down") || contains(message, "No route to host") ||
        contains(message, "Network is unreachable"))
        return kStoreBusy;
    // Zero means that no known text matched; reconnect then throws code 1 with the message as it
    // came.
    return 0;
}

std::string trimmedMessage(const char *message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The message with each double-quoted part replaced by an ellipsis.
std::string withoutQuotedText(const std::string &message) {
    // The ellipsis is written at the opening quote, so a part that is never closed hides all the
    // rest: near "ab=c becomes near "…".
    std::string out;
    bool quoted = false;
    for (const char c : message) {
        if (c == '"') {
            if (!quoted)
                out += "\"…\"";
            quoted = !quoted;
        } else if (!quoted) {
            out += c;
        }
    }
    return out;
}

// The value of one key of a conninfo, or of the URI, as libpq reads it.
std::string conninfoValue(const std::string &conninfo, const char *key) {
    // A string libpq cannot parse gives an empty value, the same as a key the string does not
    // name, whose val the parser leaves null.
    char *error = nullptr;
    PQconninfoOption *options = pq().PQconninfoParse(conninfo.c_str(), &error);
    if (error)
        pq().PQfreemem(error);
    std::string value;
    if (options) {
        for (PQconninfoOption *o = options; o->keyword; ++o)
            if (std::strcmp(o->keyword, key) == 0 && o->val)
                value = o->val;
        pq().PQconninfoFree(options);
    }
    return value;
}

} // namespace

// unique_ptr skips its deleter for a null pointer, so destroying an empty PgResult does not load
// libpq.
void PgResult::Clearer::operator()(pg_result *result) const {
    pq().PQclear(result);
}

int PgResult::rows() const {
    return m_result ? pq().PQntuples(m_result.get()) : 0;
}
int PgResult::columns() const {
    return m_result ? pq().PQnfields(m_result.get()) : 0;
}
bool PgResult::isNull(int row, int column) const {
    return pq().PQgetisnull(m_result.get(), row, column) != 0;
}
// The view points into the result's own memory, so it must not outlive this PgResult. A null and a
// zero-length value both have size zero; isNull tells them apart.
std::string_view PgResult::bytes(int row, int column) const {
    if (isNull(row, column))
        return {};
    return {pq().PQgetvalue(m_result.get(), row, column),
            size_t(pq().PQgetlength(m_result.get(), row, column))};
}
// A null reads as 0, so a caller to whom that matters asks isNull first, as ServerStore::firstCode
// does.
std::int64_t PgResult::int64(int row, int column) const {
    const std::string_view value = bytes(row, column);
    if (value.empty())
        return 0;
    if (pq().PQfformat(m_result.get(), column) == 0)
        return std::stoll(std::string(value));
    // An int2 of -2 arrives as ff fe: the loop gives 65534, and as the top bit is set, 65536 is
    // taken off, leaving -2. An int8 fills all 64 bits and needs no correction.
    std::int64_t number = 0;
    for (const char byte : value)
        number = (number << 8) | static_cast<unsigned char>(byte);
    // Sign-extend a 2- or 4-byte value.
    if (value.size() < 8 && (static_cast<unsigned char>(value[0]) & 0x80))
        number -= std::int64_t(1) << (8 * value.size());
    return number;
}

void PgConnection::Finisher::operator()(pg_conn *conn) const {
    pq().PQfinish(conn);
}

PgConnection PgConnection::connect(const std::string &conninfo) {
    PgConnection connection;
    connection.m_conninfo = conninfo;
    connection.reconnect();
    return connection;
}

void PgConnection::reconnect() {
    // libpq's reasons for a string it cannot read quote the string, or the part of it where reading stopped,
    // which may be the password (a percent sign in it, a bracket missing after it): the reason is kept, the
    // quoted text is not.
    char *parseError = nullptr;
    // This parse only tests the string; without it PQconnectdb would report the same fault in its
    // own message, quoted text included.
    PQconninfoOption *parsed = pq().PQconninfoParse(m_conninfo.c_str(), &parseError);
    if (!parsed) {
        std::string reason = parseError ? trimmedMessage(parseError) : std::string("it cannot be read");
        if (parseError)
            pq().PQfreemem(parseError);
        throw EngineError(1, "the connection string cannot be read: " + withoutQuotedText(reason) +
                                 " (the string is not shown: it may hold a password)");
    }
    pq().PQconninfoFree(parsed);
    // The new connection is made before reset closes the old one, whose session settings and open
    // transaction end with it.
    m_conn.reset(pq().PQconnectdb(m_conninfo.c_str()));
    if (!m_conn)
        throw EngineError(kStoreBusy, "out of memory while connecting");
    // PQconnectdb returns an object even for a failed attempt, so the status decides.
    if (pq().PQstatus(m_conn.get()) != CONNECTION_OK) {
        // Message and code are taken before the reset because both are read from the failed
        // connection. Afterwards m_conn is null, so isOpen and isHealthy report false.
        const std::string message = trimmedMessage(pq().PQerrorMessage(m_conn.get()));
        const int code = connectFailureCode(m_conn.get(), message);
        m_conn.reset();
        // As the file store says it, with the database and host in place of the file's path.
        if (code == kStoreNotFound)
            throw EngineError(code, "The data dictionary " + describeTarget(m_conninfo) + " does not exist");
        throw EngineError(code != 0 ? code : 1, message);
    }
    pq().PQsetClientEncoding(m_conn.get(), "UTF8");
    // The server's notices ("table ... does not exist, skipping") are for people at a console, not for the
    // program's output or its users.
    pq().PQsetNoticeProcessor(
        m_conn.get(), [](void *, const char *) {}, nullptr);
}

// Reads libpq's local state and sends nothing, so a server that went away is noticed only after a
// call on the connection has failed.
bool PgConnection::isHealthy() const {
    return m_conn && pq().PQstatus(m_conn.get()) == CONNECTION_OK;
}

// For failures without a usable result: the reason is read from the connection, and what stands in
// only when a live connection has no text.
void PgConnection::fail(const std::string &what) const {
    const std::string message = trimmedMessage(pq().PQerrorMessage(m_conn.get()));
    if (pq().PQstatus(m_conn.get()) != CONNECTION_OK)
        throw EngineError(kStoreBusy, message.empty() ? "the server closed the connection" : message);
    throw EngineError(1, message.empty() ? what : message);
}

// Copying a PgParam into the vector points its value at the copy's own digits; a plain member-wise
// copy would leave it pointing into the list.
PgResult PgConnection::exec(std::string_view sql, std::initializer_list<PgParam> params, bool textResults) {
    return exec(sql, std::vector<PgParam>(params), textResults);
}

PgResult PgConnection::exec(std::string_view sql, const std::vector<PgParam> &params, bool textResults) {
    if (!m_conn)
        throw EngineError(kStoreBusy, "not connected to the server");
    std::vector<const char *> values;
    std::vector<int> lengths, formats;
    // The arrays hold pointers into params, which must stay alive until PQexecParams returns.
    // libpq ignores the length of a text parameter and reads up to its zero byte; PgParam marks as
    // text only C strings and to_string digits, which have one.
    for (const PgParam &p : params) {
        // libpq reads a null pointer as SQL null; an empty value is still a value.
        values.push_back(p.value.data() ? p.value.data() : "");
        lengths.push_back(int(p.value.size()));
        formats.push_back(p.binary ? 1 : 0);
    }
    // PQexecParams wants a zero-terminated string, which a string_view need not be. No parameter
    // types are passed, so the server infers them, and an integer sent as digits fits an int2,
    // int4 or int8 alike.
    const std::string text(sql);
    PgResult result(pq().PQexecParams(m_conn.get(), text.c_str(), int(params.size()), nullptr, values.data(),
                                      lengths.data(), formats.data(), textResults ? 0 : 1));
    return checked(std::move(result));
}

// PostgreSQL runs such a script as one transaction unless it has its own BEGIN or COMMIT, and an
// error stops the rest.
void PgConnection::execScript(const std::string &sql) {
    if (!m_conn)
        throw EngineError(kStoreBusy, "not connected to the server");
    checked(PgResult(pq().PQexec(m_conn.get(), sql.c_str())));
}

void PgConnection::cancelRunning() const noexcept {
    if (!m_conn)
        return;
    // PQcancel sends the request over a connection of its own, so it does not disturb the thread
    // waiting on m_conn. The statement may still finish before the request arrives.
    PGcancel *cancel = pq().PQgetCancel(m_conn.get());
    if (!cancel)
        return;
    char reason[256];
    pq().PQcancel(cancel, reason, int(sizeof reason));
    pq().PQfreeCancel(cancel);
}

PgResult PgConnection::checked(PgResult result) const {
    const pg_result *raw = result.raw();
    const ExecStatusType status = raw ? pq().PQresultStatus(raw) : PGRES_FATAL_ERROR;
    // COPY_IN counts as success because it is how the server answers copyBegin.
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_COPY_IN)
        return result;
    if (raw && pq().PQresultErrorField(raw, PG_DIAG_MESSAGE_PRIMARY) &&
        pq().PQstatus(m_conn.get()) == CONNECTION_OK) {
        const std::string message = trimmedMessage(pq().PQresultErrorField(raw, PG_DIAG_MESSAGE_PRIMARY));
        // A server shutting down (57P..) or a broken connection (08...) is the server going away too.
        const char *state = pq().PQresultErrorField(raw, PG_DIAG_SQLSTATE);
        // A cancelled statement has state 57014, which lacks the 57P prefix, so it is thrown with
        // code 1, while 57P01 gives kStoreBusy.
        const std::string_view code = state ? state : "";
        throw PgError(code.starts_with("57P") || code.starts_with("08") ? kStoreBusy : 1, message,
                      std::string(code));
    }
    fail("the statement failed");
}

void PgConnection::copyBegin(const std::string &copySql) {
    checked(PgResult(pq().PQexec(m_conn.get(), copySql.c_str())));
}

// A chunk may end anywhere, even inside a row, since the server reads the chunks as one stream. A
// value it refuses may be reported only in copyEnd.
void PgConnection::copyData(std::string_view chunk) {
    if (pq().PQputCopyData(m_conn.get(), chunk.data(), int(chunk.size())) != 1)
        fail("sending rows failed");
}

void PgConnection::copyEnd() {
    // A null message completes the copy. Its outcome is in the results that follow, which are read
    // until libpq returns null.
    if (pq().PQputCopyEnd(m_conn.get(), nullptr) != 1)
        fail("ending the copy failed");
    while (pg_result *raw = pq().PQgetResult(m_conn.get()))
        checked(PgResult(raw));
}

void PgConnection::copyAbandon() noexcept {
    // A message in place of null makes the server fail the copy on purpose, so the results are
    // cleared unchecked.
    if (!m_conn || pq().PQputCopyEnd(m_conn.get(), "the import was abandoned") != 1)
        return;
    while (pg_result *raw = pq().PQgetResult(m_conn.get()))
        pq().PQclear(raw);
}

std::string PgConnection::databaseName() const {
    return m_conn ? pq().PQdb(m_conn.get()) : "";
}
std::string PgConnection::hostName() const {
    return m_conn ? pq().PQhost(m_conn.get()) : "";
}

std::string withoutPassword(const std::string &conninfo) {
    char *error = nullptr;
    PQconninfoOption *options = pq().PQconninfoParse(conninfo.c_str(), &error);
    if (error)
        pq().PQfreemem(error);
    if (!options)
        return "(a connection string libpq cannot read)";
    std::string shown;
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        if (!o->val || std::strcmp(o->keyword, "password") == 0)
            continue;
        if (!shown.empty())
            shown += ' ';
        shown += std::string(o->keyword) + '=';
        std::string quoted;
        for (const char c : std::string(o->val)) {
            if (c == '\'' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        // The text can be parsed again, as the ServerStore constructor does through
        // describeTarget, so a value that is empty or holds a space, quote or backslash is quoted:
        // it's becomes 'it\'s', while /tmp stays bare.
        shown += quoted.find_first_of(" '\\") == std::string::npos && !quoted.empty() ? quoted
                                                                                      : "'" + quoted + "'";
    }
    pq().PQconninfoFree(options);
    return shown;
}

std::string describeTarget(const std::string &conninfo) {
    std::string database = conninfoValue(conninfo, "dbname");
    std::string host = conninfoValue(conninfo, "host");
    const std::string service = conninfoValue(conninfo, "service");
    if (database.empty())
        database = service.empty() ? "(the default database)" : "(of service " + service + ")";
    if (host.empty())
        host = "the local socket";
    return database + " on " + host;
}

// Takes 1 to 8 bytes and drops any higher ones of value. 258 in 4 bytes uses the shifts 24, 16, 8
// and 0 and gives 00 00 01 02.
void appendNetworkOrder(std::string &out, std::uint64_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xff);
}

void appendCopyHeader(std::string &out) {
    static constexpr char kSignature[] = "PGCOPY\n\377\r\n";
    out.append(kSignature, sizeof kSignature); // with its zero byte
    appendNetworkOrder(out, 0, 4);             // flags
    appendNetworkOrder(out, 0, 4);             // no header extension
}

void appendCopyTrailer(std::string &out) {
    // A field count of -1, which no row can have, ends the stream.
    appendNetworkOrder(out, 0xffff, 2);
}

// Exactly this many fields must follow, nulls included, or the server misreads the stream.
void appendCopyRowStart(std::string &out, int fields) {
    appendNetworkOrder(out, std::uint64_t(fields), 2);
}

// A field is its length, then its bytes. The server refuses a 4-byte value for a bigint column, so
// the function must match the column's type. The unsigned cast keeps the bits: -1 goes out as ff
// ff ff ff.
void appendCopyInt32(std::string &out, std::int32_t value) {
    appendNetworkOrder(out, 4, 4);
    appendNetworkOrder(out, std::uint32_t(value), 4);
}

void appendCopyInt64(std::string &out, std::int64_t value) {
    appendNetworkOrder(out, 8, 4);
    appendNetworkOrder(out, std::uint64_t(value), 8);
}

// Empty bytes write length 0, which is an empty value and not a null.
void appendCopyBytes(std::string &out, std::string_view bytes) {
    appendNetworkOrder(out, bytes.size(), 4);
    out.append(bytes);
}

// A length of -1 marks the null, and no bytes follow it.
void appendCopyNull(std::string &out) {
    appendNetworkOrder(out, 0xffffffffu, 4);
}

} // namespace store::server
