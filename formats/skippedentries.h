// The entries a reader leaves out of a damaged dictionary, and what the import is told about them. The
// dictionaries read whole from other programs (StarDict, dictd) are often a little broken in ways their own
// programs never notice: by default a bad entry is left out and the rest imported; strictly, the first one
// stops the reading.
#pragma once

#include "formats/bytesource.h"

#include <QStringList>

namespace store {

class SkippedEntries {
public:
    // How many places a report lists; the rest are only counted.
    static constexpr int kListed = 20;

    explicit SkippedEntries(bool strict) : m_strict(strict) {}

    // The entry `number` (an "entry" or a "line" of the file at `path`) is bad for `reason`. Strictly, throws
    // SourceError "<path>: <unit> <number>: <reason>"; otherwise counts it and lists the first kListed.
    void skip(const QString &path, const char *unit, qint64 number, const QString &reason);

    qint64 count() const { return m_count; }
    // "<file name>: <unit> <number>: <reason> (skipped)" for each listed, and how many more there were.
    QStringList notes() const;

private:
    bool m_strict;
    qint64 m_count = 0;
    QStringList m_listed;
};

} // namespace store
