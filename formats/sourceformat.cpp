/*
 * Ties each source format to its name, its file suffixes and its reader. An import gets a format
 * from a name or from a file's suffix, then has makeEntrySource build the reader, which still has
 * to be opened. A new format needs a case in each of these functions.
 */
#include "formats/sourceformat.h"

#include "formats/dictdsource.h"
#include "formats/dslsource.h"
#include "formats/stardictsource.h"
#include "formats/tabfilesource.h"
#include "formats/tsvsource.h"
#include "formats/xdxfsource.h"

#include <QFileInfo>

namespace store {

std::optional<SourceFormat> sourceFormatNamed(const QString &name) {
    if (name == u"tsv")
        return SourceFormat::Tsv;
    if (name == u"tabfile")
        return SourceFormat::Tabfile;
    if (name == u"dsl")
        return SourceFormat::Dsl;
    if (name == u"stardict")
        return SourceFormat::Stardict;
    if (name == u"dictd")
        return SourceFormat::Dictd;
    if (name == u"xdxf")
        return SourceFormat::Xdxf;
    return std::nullopt;
}

std::optional<SourceFormat> sourceFormatOfFile(const QString &path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"dz") { // only the readers that inflate as they read take a compressed file
        // The suffix under the .dz decides: "words.dsl.dz" has the complete base name "words.dsl"
        // and so the inner suffix "dsl". A plain "words.dz" has no inner suffix and suggests
        // nothing.
        const QString inner = QFileInfo(QFileInfo(path).completeBaseName()).suffix().toLower();
        if (inner == u"dsl")
            return SourceFormat::Dsl;
        if (inner == u"xdxf")
            return SourceFormat::Xdxf;
        return std::nullopt;
    }
    if (suffix == u"tsv")
        return SourceFormat::Tsv;
    // A .txt file is taken for a tabfile by its name alone; nothing here looks at the content.
    if (suffix == u"tab" || suffix == u"txt")
        return SourceFormat::Tabfile;
    if (suffix == u"dsl")
        return SourceFormat::Dsl;
    if (suffix == u"ifo")
        return SourceFormat::Stardict;
    if (suffix == u"index")
        return SourceFormat::Dictd;
    if (suffix == u"xdxf")
        return SourceFormat::Xdxf;
    return std::nullopt;
}

const char *sourceFormatName(SourceFormat format) {
    switch (format) {
    case SourceFormat::Tsv:
        return "tsv";
    case SourceFormat::Tabfile:
        return "tabfile";
    case SourceFormat::Dsl:
        return "dsl";
    case SourceFormat::Stardict:
        return "stardict";
    case SourceFormat::Dictd:
        return "dictd";
    case SourceFormat::Xdxf:
        return "xdxf";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so that a
    // compiler can warn when a new format is left out.
    return "";
}

// TSV and DSL are the formats that answer false.
bool formatRepeatsHeadwords(SourceFormat format) {
    return format == SourceFormat::Tabfile || format == SourceFormat::Stardict ||
           format == SourceFormat::Dictd || format == SourceFormat::Xdxf;
}

std::unique_ptr<EntrySource> makeEntrySource(SourceFormat format, const QString &path,
                                             SourceOptions options) {
    const bool keep = options.keepInvalidUtf8;
    switch (format) {
    case SourceFormat::Tsv:
        // The TSV and tabfile readers get no strict flag, so asking for strictness changes nothing
        // for them.
        return std::make_unique<TsvSource>(path, TsvSource::Options{keep});
    case SourceFormat::Tabfile:
        return std::make_unique<TabfileSource>(path, TabfileSource::Options{keep});
    case SourceFormat::Dsl:
        return std::make_unique<DslSource>(path, DslSource::Options{keep, options.strict});
    case SourceFormat::Stardict:
        return std::make_unique<StardictSource>(path, StardictSource::Options{keep, options.strict});
    case SourceFormat::Dictd:
        return std::make_unique<DictdSource>(path, DictdSource::Options{keep, options.strict});
    case SourceFormat::Xdxf:
        return std::make_unique<XdxfSource>(path, XdxfSource::Options{keep, options.strict});
    }
    return nullptr;
}

// The short form is never strict: readers that mend or skip will do so.
std::unique_ptr<EntrySource> makeEntrySource(SourceFormat format, const QString &path, bool keepInvalidUtf8) {
    return makeEntrySource(format, path, SourceOptions{keepInvalidUtf8, false});
}

} // namespace store
