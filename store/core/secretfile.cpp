#include "store/core/secretfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {
// Longer first lines are cut here: no password of ours comes near it.
constexpr size_t kMaxLine = 4095;
} // namespace

std::optional<std::string> unsafeKeyFile(int fd, const std::string &path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return "cannot read the key file " + path + ": " + std::strerror(errno);
    if (!S_ISREG(info.st_mode))
        return "the key file " + path + " is not a regular file";
    // As ssh treats a private key: a key someone else owns or can read or replace is not this user's
    // secret, so a store opened with it would not be either.
    if (info.st_uid != ::geteuid())
        return "the key file " + path + " is owned by another user (uid " + std::to_string(info.st_uid) +
               "); use a key file of your own";
    if ((info.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(info.st_mode & 07777));
        return "the key file " + path + " is accessible to others (mode " + mode + "); run: chmod 600 " +
               path;
    }
    return std::nullopt;
}

std::optional<std::string> readSecretLine(const std::string &path, std::string *error) {
    // O_NONBLOCK so a FIFO given as the key file cannot hang the open; what is opened is then checked
    // through its descriptor, so nothing can be swapped in between the check and the read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (error)
            *error = "cannot read the key file " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (std::optional<std::string> unsafe = unsafeKeyFile(fd, path)) {
        ::close(fd);
        if (error)
            *error = std::move(*unsafe);
        return std::nullopt;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    char buffer[kMaxLine];
    size_t size = 0;
    bool lineEnded = false;
    while (size < kMaxLine && !lineEnded) {
        const ssize_t got = ::read(fd, buffer + size, kMaxLine - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int readError = errno;
            ::close(fd);
            clearSecretBytes(buffer, size);
            if (error)
                *error = "cannot read the key file " + path + ": " + std::strerror(readError);
            return std::nullopt;
        }
        if (got == 0)
            break;
        lineEnded = std::memchr(buffer + size, '\n', size_t(got)) != nullptr;
        size += size_t(got);
    }
    ::close(fd);
    size_t length = 0;
    while (length < size && buffer[length] != '\n')
        ++length;
    if (length < size)
        ++length; // the line ending belongs to the line until it is dropped below
    while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r'))
        --length;
    std::optional<std::string> line;
    if (length > 0)
        line.emplace(buffer, length);
    else if (error)
        *error = "the key file " + path + " is empty";
    clearSecretBytes(buffer, size);
    return line;
}

void clearSecretBytes(char *bytes, size_t size) {
    volatile char *p = bytes;
    for (size_t i = 0; i < size; ++i)
        p[i] = 0;
}

void protectProcessSecrets() {
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

} // namespace store
