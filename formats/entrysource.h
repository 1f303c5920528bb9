// The common face of every reader the builder takes (TSV, StarDict tabfile, Lingvo DSL, StarDict, dictd,
// XDXF): entries one at a time. Their error, SourceError, comes with the byte sources they read.
#pragma once

#include "formats/bytesource.h" // SourceError

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace store {

struct SourceEntry {
    QByteArray headword;
    QByteArray article;
    qint64 line = 0;
};

// A reader of dictionary entries, one at a time, so that memory does not grow with the source. Every entry it
// hands over has a headword that is not blank and fits its field; unless told to keep them, both texts are
// UTF-8 the store reads faithfully. Errors are SourceError naming the file and line.
class EntrySource {
public:
    virtual ~EntrySource() = default;
    // Opens the source; throws SourceError when it cannot be read.
    virtual void open() = 0;
    // Reads the next entry; false at the end of the source. Throws SourceError for bad input.
    virtual bool next(SourceEntry &entry) = 0;
    // How far the reading has come, in bytes of the file, for progress reports.
    virtual qint64 bytesRead() const = 0;
    virtual qint64 totalBytes() const = 0;
    virtual const QString &path() const = 0;
    // "tsv", "tabfile", "dsl", "stardict", "dictd" or "xdxf": what the store records as the source's format.
    virtual const char *formatName() const = 0;
    // What the import should tell the user once the source has been read: entries of a damaged dictionary
    // left out, and parts of articles no store can hold (one line each, "dict.idx: entry 17: ... (skipped)").
    // Only the readers of dictionaries that are mended rather than refused have any (DSL lists its cards
    // whose markup was mended, "dict.dsl:812: unknown tag [foo] (card kept, tag shown as text)").
    virtual QStringList notes() const { return {}; }
};

} // namespace store
