/*
 * Hands requests from the calling thread to the worker through one slot guarded by a mutex:
 * request() fills it, run() empties it, searches outside the lock and passes the outcome to the
 * callback. The generation travels through unchanged, so the receiver can tell which request an
 * outcome answers.
 */
#include "ui/fulltext/fulltextworker.h"

FullTextWorker::FullTextWorker(Open open, Done done)
    : m_open(std::move(open)), m_done(std::move(done)), m_thread([this] { run(); }) {}

FullTextWorker::~FullTextWorker() {
    {
        const std::lock_guard lock(m_mutex);
        // Set under the mutex, so the worker cannot miss it between testing its condition and
        // going to sleep.
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void FullTextWorker::request(std::uint64_t generation, std::u16string query, store::DictTable table,
                             std::size_t limit) {
    {
        const std::lock_guard lock(m_mutex);
        m_next = Request{generation, std::move(query), table, limit};
    }
    m_wake.notify_all();
}

void FullTextWorker::run() {
    std::unique_ptr<store::DictionaryStore> db;
    for (;;) {
        Request request{};
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || m_next.has_value(); });
            // Stopping wins over a waiting request, which is then dropped unanswered.
            if (m_stop)
                return;
            request = std::move(*m_next);
            m_next.reset();
        }
        Outcome outcome;
        outcome.generation = request.generation;
        try {
            // An import renames a new store file into place; this connection would go on reading the old one.
            if (db && db->replaced())
                db.reset();
            if (!db)
                db = m_open();
            outcome.result = db->findInArticles(request.table, request.query, request.limit);
        } catch (const std::exception &e) {
            outcome.error = e.what();
            db.reset(); // opened afresh for the next request
        }
        m_done(std::move(outcome));
    }
}
