#include "store/core/secretfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace store {

namespace {
// Longer first lines are cut here: no password of ours comes near it.
constexpr size_t kMaxLine = 4095;
} // namespace

std::optional<std::string> readSecretLine(const std::string &path, std::string *error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = "cannot read the key file " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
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
