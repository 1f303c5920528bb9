// Which file a path names now, against the file a process holds open: an import replaces a store by renaming
// a new file over its name, and whoever still holds the old one must notice before reading stale rows or
// writing where nobody will look again.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace store {

// A file as the system knows it, whatever name it goes by.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity &) const = default;
};

// The file the path names now (following symbolic links), or nullopt when there is none to examine.
std::optional<FileIdentity> identityOfPath(const std::string &path);

// True when the path no longer names the file open on fd: another file was renamed over it, it was removed,
// or it cannot be examined. False for a handle that cannot be examined (fd < 0), which has nothing to lose.
bool pathNamesAnotherFile(int fd, const std::string &path);

} // namespace store
