// The settings file on arbitrary bytes: the INI parser, and the settings facade the program reads
// `dezodadi.ini` through, on every input. The facade takes the content in hand, as it would after reading
// the file, so every run covers both without a file system round trip.
#include "fuzz/fuzzinput.h"
#include "settings/inifile.h"
#include "settings/settings.h"

#include <QStringList>

namespace {

const QString kProgramDirectory = QStringLiteral("/opt/sorbek/");

// The names looked up, made once: the run's time goes to the reader, not to making names.
const QStringList kSections{QStringLiteral("PATHES"), QStringLiteral("STORE"), QStringLiteral("WEBSEARCH"),
                            QStringLiteral("ABOUT"), QString()};
const QStringList kKeys{QStringLiteral("DBF_PATH"), QStringLiteral("KEY_FILE"), QStringLiteral("HOST"),
                        QStringLiteral("CX"),       QStringLiteral("SITE"),     QString()};
const QString kPathes = kSections[0];
const QString kStore = kSections[1];
const QString kDbfPath = kKeys[0];
const QString kKeyFile = kKeys[1];
constexpr std::size_t kPairsPerInput = 3;
const QString kPathesOtherwise = QStringLiteral("pathes");
const QString kDbfPathOtherwise = QStringLiteral(" dbf_path ");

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
    const IniFile ini = IniFile::parse(content);
    fuzz::check(ini.value(kPathes, kDbfPath) == ini.value(kPathesOtherwise, kDbfPathOtherwise),
                "names match without regard to case and blanks");
    // A few of the section and key pairs per input, picked by its bytes: over a run every pair is checked
    // against every kind of input, at a tenth of the lookups of all thirty each time.
    for (std::size_t i = 0; i < kPairsPerInput && i < size; ++i) {
        const std::size_t pick = data[size - 1 - i] + i * 7;
        const QString &section = kSections[qsizetype(pick % std::size_t(kSections.size()))];
        const QString &key =
            kKeys[qsizetype(pick / std::size_t(kSections.size()) % std::size_t(kKeys.size()))];
        fuzz::check(ini.contains(section, key) || ini.value(section, key).isEmpty(),
                    "an absent key has no value");
    }

    const AppSettings settings = AppSettings::parse(kProgramDirectory, content);
    // Every getter has a default, so none of them is ever empty.
    for (const QString &value : {settings.dbfPath(), settings.keyFilePath(), settings.webSearchHost(),
                                 settings.webSearchCx(), settings.webSiteAddress(), settings.aboutSite(),
                                 settings.supportEmail(), settings.developerEmail()})
        fuzz::check(!value.isEmpty(), "a setting is never empty");
    // The file read through the facade and the bytes parsed directly agree.
    const QString dbfPath = ini.value(kPathes, kDbfPath);
    fuzz::check(dbfPath.isEmpty() || settings.dbfPath() == asPlaced(dbfPath),
                "the facade reads what the parser reads");
    const QString keyFile = ini.value(kStore, kKeyFile);
    fuzz::check(keyFile.isEmpty() || settings.keyFilePath() == asPlaced(keyFile),
                "the facade reads what the parser reads");
    return 0;
}
