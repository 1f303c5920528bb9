#include "store/file/writerlock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

// The lock file of the lock held, for a signal handler: a fixed buffer and a flag it can read safely.
char g_heldPath[4096];
volatile std::sig_atomic_t g_held = 0;

qint64 holderOf(int fd) {
    char text[32] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    return got > 0 ? std::atoll(text) : 0;
}

bool sameFile(int fd, const QByteArray &path) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::stat(path.constData(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Holds back the interruptions a writing command handles (tools/interruption.h) while a lock file is made and
// taken: the handler removes only a lock it knows to be held, so one arriving between the making and the
// marking would leave the file behind. Held back, it is handled the moment this ends.
class InterruptionsHeldBack {
public:
    InterruptionsHeldBack() {
        sigset_t interruptions;
        sigemptyset(&interruptions);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&interruptions, signal);
        pthread_sigmask(SIG_BLOCK, &interruptions, &m_previous);
    }
    ~InterruptionsHeldBack() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    InterruptionsHeldBack(const InterruptionsHeldBack &) = delete;
    InterruptionsHeldBack &operator=(const InterruptionsHeldBack &) = delete;

private:
    sigset_t m_previous{};
};

} // namespace

QString writerLockPath(const QString &storePath) {
    const QFileInfo store(storePath);
    return store.dir().filePath(QLatin1Char('.') + store.fileName() + QStringLiteral(".lock"));
}

WriterLock::WriterLock(WriterLock &&other) noexcept : m_fd(other.m_fd), m_path(std::move(other.m_path)) {
    other.m_fd = -1;
}

WriterLock &WriterLock::operator=(WriterLock &&other) noexcept {
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

void WriterLock::release() {
    if (m_fd < 0)
        return;
    g_held = 0;
    // Removed while still held: a writer that opened it meanwhile sees, once it has the lock, that the
    // name no longer leads to its file and starts again.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}

WriterLock WriterLock::take(const QString &storePath, int waitMilliseconds,
                            const std::function<void(qint64)> &onWait, Failure *failure) {
    const QString path = writerLockPath(storePath);
    const QByteArray native = QFile::encodeName(path);
    const QDeadlineTimer deadline(waitMilliseconds);
    bool announced = false;
    for (;;) {
        std::optional<InterruptionsHeldBack> heldBack(std::in_place);
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            failure->reason = QStringLiteral("%1: cannot make the lock file: %2")
                                  .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return {};
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (!sameFile(fd, native)) {
                ::close(fd); // the writer before us removed it as it finished
                continue;
            }
            const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
            if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) < 0) {
                // The id only makes a waiting writer's message better; the lock holds without it.
            }
            WriterLock lock;
            lock.m_fd = fd;
            lock.m_path = path;
            if (size_t(native.size()) < sizeof g_heldPath) {
                std::memcpy(g_heldPath, native.constData(), size_t(native.size()) + 1);
                g_held = 1;
            }
            return lock;
        }
        const int error = errno;
        const qint64 holder = holderOf(fd);
        ::close(fd);
        if (error != EWOULDBLOCK && error != EINTR) {
            failure->reason =
                QStringLiteral("%1: cannot lock: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
            return {};
        }
        if (deadline.hasExpired()) {
            failure->busy = true;
            failure->holder = holder;
            return {};
        }
        heldBack.reset(); // an interruption while waiting ends the wait at once
        if (!announced && onWait)
            onWait(holder);
        announced = true;
        ::usleep(50 * 1000);
    }
}

void removeHeldLockFileForExit() {
    if (g_held)
        ::unlink(g_heldPath);
}

} // namespace store
