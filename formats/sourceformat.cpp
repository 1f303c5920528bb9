#include "formats/sourceformat.h"

#include "formats/dictdsource.h"
#include "formats/dslsource.h"
#include "formats/stardictsource.h"
#include "formats/tabfilesource.h"
#include "formats/tsvsource.h"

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
    return std::nullopt;
}

std::optional<SourceFormat> sourceFormatOfFile(const QString &path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"tsv")
        return SourceFormat::Tsv;
    if (suffix == u"tab" || suffix == u"txt")
        return SourceFormat::Tabfile;
    if (suffix == u"dsl")
        return SourceFormat::Dsl;
    if (suffix == u"ifo")
        return SourceFormat::Stardict;
    if (suffix == u"index")
        return SourceFormat::Dictd;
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
    }
    return "";
}

bool formatRepeatsHeadwords(SourceFormat format) {
    return format == SourceFormat::Tabfile || format == SourceFormat::Stardict ||
           format == SourceFormat::Dictd;
}

std::unique_ptr<EntrySource> makeEntrySource(SourceFormat format, const QString &path, bool keepInvalidUtf8) {
    switch (format) {
    case SourceFormat::Tsv:
        return std::make_unique<TsvSource>(path, TsvSource::Options{keepInvalidUtf8});
    case SourceFormat::Tabfile:
        return std::make_unique<TabfileSource>(path, TabfileSource::Options{keepInvalidUtf8});
    case SourceFormat::Dsl:
        return std::make_unique<DslSource>(path, DslSource::Options{keepInvalidUtf8});
    case SourceFormat::Stardict:
        return std::make_unique<StardictSource>(path, StardictSource::Options{keepInvalidUtf8, false});
    case SourceFormat::Dictd:
        return std::make_unique<DictdSource>(path, DictdSource::Options{keepInvalidUtf8, false});
    }
    return nullptr;
}

} // namespace store
