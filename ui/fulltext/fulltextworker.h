// Runs searches inside articles on a thread of its own, over a connection of its own, so that a search that
// reads much of a big index never holds up the windows. Only the newest request is run: one that arrives
// while another runs replaces any still waiting. Results go to the callback on the worker's thread; the
// destructor waits for a search under way to end.
#pragma once

#include "store/core/dictionarystore.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class FullTextWorker {
public:
    struct Outcome {
        std::uint64_t generation = 0;
        store::fulltext::Result result;
        std::string error; // non-empty: the store could not be opened or read
    };
    // Opens the worker's own connection to the store (on the worker's thread, at the first request); throws
    // on failure.
    using Open = std::function<std::unique_ptr<store::DictionaryStore>()>;
    using Done = std::function<void(Outcome)>;

    FullTextWorker(Open open, Done done);
    ~FullTextWorker();
    FullTextWorker(const FullTextWorker &) = delete;
    FullTextWorker &operator=(const FullTextWorker &) = delete;

    void request(std::uint64_t generation, std::u16string query, store::DictTable table, std::size_t limit);

private:
    struct Request {
        std::uint64_t generation;
        std::u16string query;
        store::DictTable table;
        std::size_t limit;
    };
    void run();

    Open m_open;
    Done m_done;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Request> m_next;
    bool m_stop = false;
    std::thread m_thread; // last: started when everything above is in place
};
