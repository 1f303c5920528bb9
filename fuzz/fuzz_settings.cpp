// The settings file on arbitrary bytes: the INI parser, and the settings facade the program reads
// `dezodadi.ini` through, on every input. The facade takes the content in hand, as it would after reading
// the file, so every run covers both without a file system round trip.
#include "fuzz/fuzzinput.h"
#include "settings/inivalues.h"
#include "settings/settings.h"

#include <QString>

#include <string>
#include <string_view>

namespace {

const QString kProgramDirectory = QStringLiteral("/opt/sorbek/");

// The names looked up are views of constants: the run's time goes to the reader, not to making names. Asked
// in UTF-16, as the program asks.
constexpr std::u16string_view kSections[] = {u"PATHES", u"STORE", u"WEBSEARCH", u"ABOUT", u""};
constexpr std::u16string_view kKeys[] = {u"DBF_PATH", u"KEY_FILE", u"HOST", u"CX", u"SITE", u""};
constexpr std::size_t kSectionCount = std::size(kSections);
constexpr std::size_t kKeyCount = std::size(kKeys);
constexpr std::u16string_view kPathes = kSections[0];
constexpr std::u16string_view kStore = kSections[1];
constexpr std::u16string_view kDbfPath = kKeys[0];
constexpr std::u16string_view kKeyFile = kKeys[1];
constexpr std::size_t kPairsPerInput = 3;
constexpr std::u16string_view kPathesOtherwise = u"pathes";
constexpr std::u16string_view kDbfPathOtherwise = u" dbf_path ";

// Unit for unit: QString::fromStdU16String would drop a leading U+FEFF the value holds.
QString toQt(const std::u16string &s) {
    return QString(reinterpret_cast<const QChar *>(s.data()), qsizetype(s.size()));
}

// A relative path setting is taken from the settings file's directory.
QString asPlaced(const QString &value) {
    return value.startsWith(u'/') ? value : kProgramDirectory + value;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::silenceQtWarnings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    const IniValues ini = IniValues::parse(std::string_view(reinterpret_cast<const char *>(data), size));
    fuzz::check(ini.value(kPathes, kDbfPath) == ini.value(kPathesOtherwise, kDbfPathOtherwise),
                "names match without regard to case and blanks");
    // A few of the section and key pairs per input, picked by its bytes: over a run every pair is checked
    // against every kind of input, at a tenth of the lookups of all thirty each time.
    for (std::size_t i = 0; i < kPairsPerInput && i < size; ++i) {
        const std::size_t pick = data[size - 1 - i] + i * 7;
        const std::u16string_view section = kSections[pick % kSectionCount];
        const std::u16string_view key = kKeys[pick / kSectionCount % kKeyCount];
        fuzz::check(ini.contains(section, key) || ini.value(section, key).empty(),
                    "an absent key has no value");
    }

    const AppSettings settings = AppSettings::parse(kProgramDirectory, content);
    // Every getter has a default, so none of them is ever empty.
    for (const QString &value : {settings.dbfPath(), settings.keyFilePath(), settings.webSearchHost(),
                                 settings.webSearchCx(), settings.webSiteAddress(), settings.aboutSite(),
                                 settings.supportEmail(), settings.developerEmail()})
        fuzz::check(!value.isEmpty(), "a setting is never empty");
    // The file read through the facade and the bytes parsed directly agree.
    const QString dbfPath = toQt(ini.value(kPathes, kDbfPath));
    fuzz::check(dbfPath.isEmpty() || settings.dbfPath() == asPlaced(dbfPath),
                "the facade reads what the parser reads");
    const QString keyFile = toQt(ini.value(kStore, kKeyFile));
    fuzz::check(keyFile.isEmpty() || settings.keyFilePath() == asPlaced(keyFile),
                "the facade reads what the parser reads");
    return 0;
}
