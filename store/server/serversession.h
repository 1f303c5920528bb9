// A reader's lasting connection to the store on a server, which survives the server going away: a call made
// while the server is unreachable fails with kStoreBusy, and the one after the server is back connects again
// by itself. The outage is told to the caller once, not at every call. Not thread-safe: one per thread.
#pragma once

#include "store/core/storecodes.h"
#include "store/server/pgconnection.h"

#include <functional>
#include <optional>
#include <string>
#include <type_traits>

namespace store::server {

class ServerSession {
public:
    // onOutage hears the server's text the first time a call fails because the server cannot be reached,
    // and again only after a call has succeeded in between.
    ServerSession(std::string conninfo, std::function<void(const EngineError &)> onOutage)
        : m_conninfo(std::move(conninfo)), m_onOutage(std::move(onOutage)) {}

    // Runs the work on a connection, connecting (again) first when there is none or the last one was lost.
    // Returns nullopt when the server cannot be reached (onOutage then heard of it, once per outage); any
    // other failure is thrown as EngineError.
    template <typename Work>
    auto run(Work &&work) -> std::optional<std::invoke_result_t<Work, PgConnection &>> {
        try {
            if (!m_db.isHealthy())
                m_db = PgConnection::connect(m_conninfo);
            auto result = work(m_db);
            m_down = false;
            return result;
        } catch (const EngineError &e) {
            if (e.code() != kStoreBusy)
                throw;
            m_db = PgConnection();
            if (!m_down && m_onOutage)
                m_onOutage(e);
            m_down = true;
            return std::nullopt;
        }
    }

    bool isDown() const { return m_down; }

private:
    std::string m_conninfo;
    std::function<void(const EngineError &)> m_onOutage;
    PgConnection m_db;
    bool m_down = false;
};

} // namespace store::server
