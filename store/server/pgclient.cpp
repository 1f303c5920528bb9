#include "store/server/pgclient.h"

#include "store/core/database.h" // EngineError

#include <dlfcn.h>

#include <string>
#include <variant>

namespace store::server {

namespace {

// The name under which Debian's libpq5 (and every other distribution's) installs the library: its ABI
// version, not a development link, so no -dev package is needed at run time.
constexpr const char *kLibrary = "libpq.so.5";

std::variant<PgClient, std::string> load() {
    // Never closed: its functions are in use until the process ends.
    void *library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *why = dlerror();
        return std::string("the PostgreSQL client library cannot be loaded (") + (why ? why : kLibrary) +
               "); install the package libpq5";
    }
    PgClient client;
    std::string missing;
#define SORBEK_PG_CLIENT_RESOLVE(name)                                                                       \
    client.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                                \
    if (!client.name)                                                                                        \
        missing += missing.empty() ? #name : ", " #name;
    SORBEK_PG_CLIENT_FUNCTIONS(SORBEK_PG_CLIENT_RESOLVE)
#undef SORBEK_PG_CLIENT_RESOLVE
    if (!missing.empty())
        return std::string("the PostgreSQL client library ") + kLibrary + " lacks " + missing +
               "; install a newer libpq5";
    return client;
}

} // namespace

const PgClient &pgClient() {
    static const std::variant<PgClient, std::string> loaded = load();
    if (const std::string *failure = std::get_if<std::string>(&loaded))
        throw EngineError(1, *failure);
    return std::get<PgClient>(loaded);
}

} // namespace store::server
