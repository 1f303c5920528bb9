// The one lock that every writer of a store takes for the whole of its change: the tools' build and import
// (read the old store, write the new one, rename it into place) and the program's save of its settings. It is
// a lock file beside the store, not the store itself, because an import replaces the store file by a rename
// and a lock on the old file would not hold the new one. The file exists only while a writer holds it (it
// holds the writer's process id, for the message of the one that waits); one left by a killed writer is
// taken over, since the system releases the lock of a process that is gone.
#pragma once

#include <QString>
#include <functional>

namespace store {

// The lock file of the store at `storePath`: ".<name>.lock" in the store's directory.
QString writerLockPath(const QString &storePath);

class WriterLock {
public:
    struct Failure {
        bool busy = false; // another writer held the lock for the whole wait
        qint64 holder = 0; // its process id when known
        QString reason;    // why the lock file could not be used, when not busy
    };

    WriterLock() = default;
    ~WriterLock() { release(); }
    WriterLock(WriterLock &&other) noexcept;
    WriterLock &operator=(WriterLock &&other) noexcept;
    WriterLock(const WriterLock &) = delete;
    WriterLock &operator=(const WriterLock &) = delete;

    // Takes the lock, waiting at most `waitMilliseconds` for another writer; `onWait` hears once, with the
    // holder's process id (0 when unknown), that the wait has begun. An unheld lock and `failure` when it
    // cannot be had.
    static WriterLock take(const QString &storePath, int waitMilliseconds,
                           const std::function<void(qint64 holder)> &onWait, Failure *failure);

    bool held() const { return m_fd >= 0; }
    const QString &path() const { return m_path; }
    // Removes the lock file and lets the next writer in.
    void release();

private:
    int m_fd = -1;
    QString m_path;
};

// For a signal handler about to end the process: removes the lock file of the lock this process holds, if
// it holds one (the system releases the lock itself). Async-signal-safe.
void removeHeldLockFileForExit();

} // namespace store
