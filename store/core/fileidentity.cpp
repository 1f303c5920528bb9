/*
 * Identifies files by device and inode number through stat and fstat, so a path and an open handle
 * can be compared without reading either file.
 */
#include "store/core/fileidentity.h"

#include <sys/stat.h>

namespace store {

std::optional<FileIdentity> identityOfPath(const std::string &path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

bool pathNamesAnotherFile(int fd, const std::string &path) {
    struct stat held {};
    if (fd < 0 || ::fstat(fd, &held) != 0)
        return false;
    // A path that cannot be examined yields nullopt, which differs from the held identity.
    return identityOfPath(path) != FileIdentity{held.st_dev, held.st_ino};
}

} // namespace store
