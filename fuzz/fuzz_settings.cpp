// The settings file on arbitrary bytes: the INI parser on every input, and on one input in eight (those
// whose length is a multiple of eight) the whole way the program goes: `dezodadi.ini` read from the folder
// of the executable through the settings facade, every setting asked for. Only a share of the inputs takes
// the file route because the reader's 1 MB bound costs a 1 MB buffer per read, which would slow every run
// a hundredfold under the address sanitizer for no extra coverage of the parser.
#include "fuzz/fuzzinput.h"
#include "settings/inifile.h"
#include "settings/settings.h"

namespace {

const fuzz::ScratchFile &settingsFile() {
    static const fuzz::ScratchFile file(QStringLiteral("dezodadi.ini"));
    return file;
}

QString valueOf(const IniFile &ini, const char *section, const char *key) {
    return ini.value(QLatin1String(section), QLatin1String(key));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::silenceQtWarnings();
    (void)settingsFile();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const IniFile ini = IniFile::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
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

    if (size % 8 != 0)
        return 0;
    const fuzz::ScratchFile &file = settingsFile();
    file.write(data, size);
    const AppSettings settings = AppSettings::load(file.directory());
    // Every getter has a default, so none of them is ever empty.
    for (const QString &value : {settings.dbfPath(), settings.keyFilePath(), settings.webSearchHost(),
                                 settings.webSearchCx(), settings.webSiteAddress(), settings.aboutSite(),
                                 settings.supportEmail(), settings.developerEmail()})
        fuzz::check(!value.isEmpty(), "a setting is never empty");
    // The file read through the facade and the bytes parsed directly agree.
    const QString dbfPath = valueOf(ini, "PATHES", "DBF_PATH");
    fuzz::check(dbfPath.isEmpty() || settings.dbfPath() == dbfPath, "the facade reads what the parser reads");
    const QString keyFile = valueOf(ini, "STORE", "KEY_FILE");
    fuzz::check(keyFile.isEmpty() || settings.keyFilePath() == keyFile,
                "the facade reads what the parser reads");
    return 0;
}
