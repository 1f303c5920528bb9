// The PostgreSQL client library (libpq), loaded the first time a server store is used rather than when the
// program starts: libpq brings Kerberos, LDAP and GnuTLS with it, whose loading and set-up cost every start
// some 10 ms, although most users never leave the file store. Only pgconnection.cpp calls it.
#pragma once

#include <libpq-fe.h>

namespace store::server {

// Every libpq function the wrapper calls, by its own name.
#define SORBEK_PG_CLIENT_FUNCTIONS(X)                                                                        \
    X(PQcancel)                                                                                              \
    X(PQclear)                                                                                               \
    X(PQconnectdb)                                                                                           \
    X(PQconnectionNeedsPassword)                                                                             \
    X(PQconninfoFree)                                                                                        \
    X(PQconninfoParse)                                                                                       \
    X(PQdb)                                                                                                  \
    X(PQerrorMessage)                                                                                        \
    X(PQexec)                                                                                                \
    X(PQexecParams)                                                                                          \
    X(PQfformat)                                                                                             \
    X(PQfinish)                                                                                              \
    X(PQfreeCancel)                                                                                          \
    X(PQfreemem)                                                                                             \
    X(PQgetCancel)                                                                                           \
    X(PQgetResult)                                                                                           \
    X(PQgetisnull)                                                                                           \
    X(PQgetlength)                                                                                           \
    X(PQgetvalue)                                                                                            \
    X(PQhost)                                                                                                \
    X(PQnfields)                                                                                             \
    X(PQntuples)                                                                                             \
    X(PQputCopyData)                                                                                         \
    X(PQputCopyEnd)                                                                                          \
    X(PQresultErrorField)                                                                                    \
    X(PQresultStatus)                                                                                        \
    X(PQsetClientEncoding)                                                                                   \
    X(PQsetNoticeProcessor)                                                                                  \
    X(PQstatus)

struct PgClient {
#define SORBEK_PG_CLIENT_MEMBER(name) decltype(&::name) name = nullptr;
    SORBEK_PG_CLIENT_FUNCTIONS(SORBEK_PG_CLIENT_MEMBER)
#undef SORBEK_PG_CLIENT_MEMBER
};

// The library's functions, loaded on the first call (from any thread). Throws EngineError naming the
// library and the package that provides it when it cannot be loaded; every later call says the same.
const PgClient &pgClient();

} // namespace store::server
