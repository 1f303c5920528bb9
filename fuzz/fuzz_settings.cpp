// The settings file on arbitrary bytes, read the way the program reads it: `dezodadi.ini` from the folder
// of the executable through the settings facade, every setting asked for; and the INI parser alone.
#include "app/inifile.h"
#include "app/settings.h"
#include "fuzz/fuzzinput.h"

namespace {

const fuzz::ScratchFile &settingsFile() {
    static const fuzz::ScratchFile file(QStringLiteral("dezodadi.ini"));
    return file;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::silenceQtWarnings();
    fuzz::check(!settingsFile().directory().isEmpty(), "scratch folder");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const fuzz::ScratchFile &file = settingsFile();
    file.write(data, size);
    const AppSettings settings = AppSettings::load(file.directory());
    // Every getter has a default, so none of them is ever empty.
    for (const QString &value : {settings.dbfPath(), settings.keyFilePath(), settings.webSearchHost(),
                                 settings.webSearchCx(), settings.webSiteAddress(), settings.aboutSite(),
                                 settings.supportEmail(), settings.developerEmail()})
        fuzz::check(!value.isEmpty(), "a setting is never empty");

    const IniFile ini = IniFile::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    fuzz::check(ini.value(QStringLiteral("PATHES"), QStringLiteral("DBF_PATH")) ==
                    ini.value(QStringLiteral("pathes"), QStringLiteral(" dbf_path ")),
                "names match without case and blanks");
    // The file read through the facade and the bytes parsed directly agree.
    const QString dbfPath = ini.value(QStringLiteral("PATHES"), QStringLiteral("DBF_PATH"));
    fuzz::check(dbfPath.isEmpty() || settings.dbfPath() == dbfPath, "facade reads what the parser reads");
    const QString keyFile = ini.value(QStringLiteral("STORE"), QStringLiteral("KEY_FILE"));
    fuzz::check(keyFile.isEmpty() || settings.keyFilePath() == keyFile, "facade reads what the parser reads");
    for (const char *section : {"PATHES", "STORE", "WEBSEARCH", "ABOUT", ""}) {
        for (const char *key : {"DBF_PATH", "KEY_FILE", "HOST", "SITE", ""}) {
            const QString value = ini.value(QLatin1String(section), QLatin1String(key));
            fuzz::check(ini.contains(QLatin1String(section), QLatin1String(key)) || value.isEmpty(),
                        "an absent key has no value");
        }
    }
    return 0;
}
