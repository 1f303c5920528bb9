// The source formats an import reads, by name, and the reader for each.
#pragma once

#include "formats/entrysource.h"

#include <QString>
#include <memory>
#include <optional>

namespace store {

enum class SourceFormat {
    Tsv,      // the project's own form (as the builder reads it)
    Tabfile,  // StarDict tabfile
    Dsl,      // ABBYY Lingvo DSL
    Stardict, // StarDict .ifo with its .idx, .dict and .syn
    Dictd,    // dictd .index with its .dict
    Xdxf,     // XDXF, plain or dictzipped
};

// "tsv", "tabfile", "dsl", "stardict", "dictd" or "xdxf"; nullopt for anything else.
std::optional<SourceFormat> sourceFormatNamed(const QString &name);
// The format a file name suggests: .tsv, .tab/.txt (tabfile), .dsl or .dsl.dz, .ifo (stardict), .index
// (dictd), .xdxf or .xdxf.dz; nullopt when it suggests none.
std::optional<SourceFormat> sourceFormatOfFile(const QString &path);
const char *sourceFormatName(SourceFormat format);

// Whether the format allows a headword more than once: a tabfile lists each sense of a word on a line of its
// own, and StarDict, dictd and XDXF dictionaries may give a word several entries.
bool formatRepeatsHeadwords(SourceFormat format);

struct SourceOptions {
    bool keepInvalidUtf8 = false;
    // Refuse a damaged dictionary at its first fault instead of mending it or leaving the entry out (the
    // readers that mend: DSL, StarDict, dictd, XDXF).
    bool strict = false;
};

std::unique_ptr<EntrySource> makeEntrySource(SourceFormat format, const QString &path, SourceOptions options);
std::unique_ptr<EntrySource> makeEntrySource(SourceFormat format, const QString &path, bool keepInvalidUtf8);

} // namespace store
