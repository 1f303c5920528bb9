/*
 * Opens a path or standard input as a stream of bytes, or wraps bytes already in memory, behind
 * one reading interface. Opening settles everything that can be known beforehand: system errors
 * and directories are refused there, and the size is fixed from the file's status. After that each
 * read moves forward only, and a result of 0 marks the end.
 */
#include "formats/bytesource.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A file descriptor, read with plain read(2): no buffering of its own and no guess about the end from the
// file's size, which a pipe or a device does not have.
class FdByteSource : public ByteSource {
public:
    FdByteSource(int fd, bool owned, qint64 size, const QString &name)
        : m_fd(fd), m_owned(owned), m_size(size), m_name(name) {}
    ~FdByteSource() override {
        // Standard input is not owned, so it stays open for the rest of the process.
        if (m_owned)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    FdByteSource(const FdByteSource &) = delete;
    FdByteSource &operator=(const FdByteSource &) = delete;

    qsizetype read(char *into, qsizetype capacity) override {
        for (;;) {
            const ssize_t got = ::read(m_fd, into, size_t(capacity));
            if (got >= 0)
                return qsizetype(got);
            // A signal arrived before any byte was read; trying again keeps it from being reported
            // as a read error.
            if (errno == EINTR)
                continue;
            throw SourceError(QStringLiteral("%1: read error: %2").arg(m_name, systemReason(errno)));
        }
    }
    qint64 size() const override { return m_size; }
    const QString &name() const override { return m_name; }

private:
    int m_fd;
    bool m_owned;
    qint64 m_size;
    QString m_name;
};

class MemoryByteSource : public ByteSource {
public:
    MemoryByteSource(QByteArrayView bytes, const QString &name) : m_bytes(bytes), m_name(name) {}
    qsizetype read(char *into, qsizetype capacity) override {
        // Ten bytes read with a capacity of 4 come as 4, 4, 2 and then 0, the end.
        const qsizetype n = std::min(capacity, m_bytes.size() - m_at);
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (n > 0)
            std::memcpy(into, m_bytes.data() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    qint64 size() const override { return m_bytes.size(); }
    const QString &name() const override { return m_name; }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    QString m_name;
};

} // namespace

std::unique_ptr<ByteSource> openByteSource(const QString &path) {
    auto fail = [&path](int error) {
        throw SourceError(QStringLiteral("%1: cannot read: %2").arg(path, systemReason(error)));
    };
    const bool standardInput = path == u"-";
    const int fd =
        standardInput ? STDIN_FILENO : ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // close() may overwrite errno, so the reason is kept first.
        const int error = errno;
        if (!standardInput)
            ::close(fd);
        fail(error);
    }
    // Opening a directory read-only succeeds on Linux, so it has to be refused here rather than at
    // the first read.
    if (S_ISDIR(info.st_mode)) {
        if (!standardInput)
            ::close(fd);
        fail(EISDIR);
    }
    // Only a regular file's size tells how much there is to read; a device's or a pipe's says nothing.
    const qint64 size = S_ISREG(info.st_mode) ? qint64(info.st_size) : -1;
    return std::make_unique<FdByteSource>(fd, !standardInput, size, path);
}

qint64 sizeOfPath(const QString &path) {
    struct stat info {};
    // stat() follows symbolic links as open() does. A failure gives -1 here, not an exception.
    const int status =
        path == u"-" ? ::fstat(STDIN_FILENO, &info) : ::stat(QFile::encodeName(path).constData(), &info);
    return status == 0 && S_ISREG(info.st_mode) ? qint64(info.st_size) : -1;
}

std::unique_ptr<ByteSource> memoryByteSource(QByteArrayView bytes, const QString &name) {
    return std::make_unique<MemoryByteSource>(bytes, name);
}

} // namespace store
