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

std::optional<KeyFileProblem> unsafeKeyFile(int fd) {
    using Kind = KeyFileProblem::Kind;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return KeyFileProblem{Kind::CannotRead, errno};
    if (!S_ISREG(info.st_mode))
        return KeyFileProblem{Kind::NotRegular};
    // As ssh treats a private key: a key someone else owns or can read or replace is not this user's
    // secret, so a store opened with it would not be either.
    if (info.st_uid != ::geteuid())
        return KeyFileProblem{Kind::OtherOwner, 0, info.st_uid};
    if ((info.st_mode & 077) != 0)
        return KeyFileProblem{Kind::OpenToOthers, 0, info.st_uid, info.st_mode & 07777};
    return std::nullopt;
}

std::string describeKeyFileProblem(const KeyFileProblem &problem, const std::string &path) {
    using Kind = KeyFileProblem::Kind;
    switch (problem.kind) {
    case Kind::CannotOpen:
    case Kind::CannotRead:
        return "cannot read the key file " + path + ": " + std::strerror(problem.error);
    case Kind::NotRegular:
        return "the key file " + path + " is not a regular file";
    case Kind::OtherOwner:
        return "the key file " + path + " is owned by another user (uid " + std::to_string(problem.owner) +
               "); use a key file of your own";
    case Kind::OpenToOthers: {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(problem.mode));
        return "the key file " + path + " is accessible to others (mode " + mode + "); run: chmod 600 " +
               path;
    }
    case Kind::Empty:
        return "the key file " + path + " is empty";
    }
    return "the key file " + path + " cannot be used";
}

std::optional<std::string> readSecretLine(const std::string &path, KeyFileProblem *problem) {
    using Kind = KeyFileProblem::Kind;
    auto refuse = [problem](KeyFileProblem why) -> std::optional<std::string> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    // O_NONBLOCK so a FIFO given as the key file cannot hang the open; what is opened is then checked
    // through its descriptor, so nothing can be swapped in between the check and the read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return refuse({Kind::CannotOpen, errno});
    if (std::optional<KeyFileProblem> unsafe = unsafeKeyFile(fd)) {
        ::close(fd);
        return refuse(*unsafe);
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
            return refuse({Kind::CannotRead, readError});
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
    clearSecretBytes(buffer, size);
    if (!line)
        return refuse({Kind::Empty});
    return line;
}

std::optional<std::string> readSecretLine(const std::string &path, std::string *error) {
    KeyFileProblem problem;
    std::optional<std::string> line = readSecretLine(path, &problem);
    if (!line && error)
        *error = describeKeyFileProblem(problem, path);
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
