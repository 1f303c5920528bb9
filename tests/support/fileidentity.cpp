/*
 * Asks stat() about a file, so a symbolic link answers for its target; the modification time's
 * seconds and nanoseconds are joined into one 64-bit count.
 */
#include "tests/support/fileidentity.h"

#include <QFile>

#include <sys/stat.h>

Identity identityOf(const QString &path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {info.st_ino, qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

mode_t modeOf(const QString &path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
}
