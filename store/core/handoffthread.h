// Work handed from one thread to a thread of its own, which handles the items in the order given while the
// handing thread goes on: a few items wait at a time, so memory stays flat and a failure is noticed soon.
// A failure of the handling ends it; the handing thread hears of it (the exception rethrown) at its next
// hand-over or at finish().
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace store {

template <typename Item> class HandOffThread {
public:
    HandOffThread(std::size_t mostWaiting, std::function<void(Item &)> handle)
        : m_mostWaiting(mostWaiting), m_handle(std::move(handle)) {
        m_thread = std::thread([this] { work(); });
    }
    HandOffThread(const HandOffThread &) = delete;
    HandOffThread &operator=(const HandOffThread &) = delete;
    // Handles what still waits, then ends; a failure is not told any more.
    ~HandOffThread() { stop(); }

    // Waits for room among the waiting items; rethrows a failure of the handling so far.
    void push(Item &&item) {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [&] { return m_waiting.size() < m_mostWaiting || m_error; });
        if (m_error)
            std::rethrow_exception(m_error);
        m_waiting.push_back(std::move(item));
        m_ready.notify_one();
    }

    // Every item handled; rethrows a failure.
    void finish() {
        stop();
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    void work() {
        for (;;) {
            Item item;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [&] { return !m_waiting.empty() || m_closing; });
                if (m_waiting.empty())
                    return;
                item = std::move(m_waiting.front());
                m_waiting.pop_front();
            }
            m_room.notify_one();
            try {
                m_handle(item);
            } catch (...) {
                const std::lock_guard lock(m_mutex);
                m_error = std::current_exception();
                m_room.notify_one();
                return;
            }
        }
    }

    void stop() {
        if (!m_thread.joinable())
            return;
        {
            const std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_ready.notify_one();
        m_thread.join();
    }

    std::size_t m_mostWaiting;
    std::function<void(Item &)> m_handle;
    std::mutex m_mutex;
    std::condition_variable m_ready; // an item waits, or the work ends
    std::condition_variable m_room;  // an item was taken, or the handling failed
    std::deque<Item> m_waiting;
    std::exception_ptr m_error;
    bool m_closing = false;
    std::thread m_thread;
};

} // namespace store
