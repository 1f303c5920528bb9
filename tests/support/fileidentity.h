// What a test compares to tell whether a file was left alone or made anew, and a file's permission bits.
#pragma once

#include <QString>
#include <QtGlobal>

#include <sys/types.h>

struct Identity {
    ino_t inode = 0;
    qint64 mtimeNs = -1;
    bool operator==(const Identity &) const = default;
};

// The file's inode and modification time; the empty Identity when it cannot be read.
Identity identityOf(const QString &path);
// The permission bits (07777); mode_t(-1) when the path cannot be read.
mode_t modeOf(const QString &path);
