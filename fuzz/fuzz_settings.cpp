// The settings file on arbitrary bytes: the INI parser, and the settings facade the program reads
// `dezodadi.ini` through, on every input. The facade takes the content in hand, as it would after reading
// the file, so every run covers both without a file system round trip.
#include "fuzz/fuzzinput.h"
#include "settings/inifile.h"
#include "settings/settings.h"

namespace {

const QString kProgramDirectory = QStringLiteral("/opt/sorbek/");

QString valueOf(const IniFile &ini, const char *section, const char *key) {
    return ini.value(QLatin1String(section), QLatin1String(key));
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
    const IniFile ini = IniFile::parse(content);
    fuzz::check(valueOf(ini, "PATHES", "DBF_PATH") ==
                    ini.value(QStringLiteral("pathes"), QStringLiteral(" dbf_path ")),
                "names match without regard to case and blanks");
    for (const char *section : {"PATHES", "STORE", "WEBSEARCH", "ABOUT", ""}) {
        for (const char *key : {"DBF_PATH", "KEY_FILE", "HOST", "CX", "SITE", ""}) {
            fuzz::check(ini.contains(QLatin1String(section), QLatin1String(key)) ||
                            valueOf(ini, section, key).isEmpty(),
                        "an absent key has no value");
        }
    }

    const AppSettings settings = AppSettings::parse(kProgramDirectory, content);
    // Every getter has a default, so none of them is ever empty.
    for (const QString &value : {settings.dbfPath(), settings.keyFilePath(), settings.webSearchHost(),
                                 settings.webSearchCx(), settings.webSiteAddress(), settings.aboutSite(),
                                 settings.supportEmail(), settings.developerEmail()})
        fuzz::check(!value.isEmpty(), "a setting is never empty");
    // The file read through the facade and the bytes parsed directly agree.
    const QString dbfPath = valueOf(ini, "PATHES", "DBF_PATH");
    fuzz::check(dbfPath.isEmpty() || settings.dbfPath() == asPlaced(dbfPath),
                "the facade reads what the parser reads");
    const QString keyFile = valueOf(ini, "STORE", "KEY_FILE");
    fuzz::check(keyFile.isEmpty() || settings.keyFilePath() == asPlaced(keyFile),
                "the facade reads what the parser reads");
    return 0;
}
