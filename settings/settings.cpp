#include "settings/settings.h"

#include "store/datamodule/keyfile.h"

#include <QDir>

TSetup &Setup() {
    static TSetup setup;
    return setup;
}

AppSettings AppSettings::load(const QString &exeDir) {
    AppSettings s;
    s.m_exeDir = exeDir;
    s.m_ini = IniFile::load(exeDir + QStringLiteral("dezodadi.ini"));
    return s;
}

QString AppSettings::valueOr(const char *section, const char *key, const QString &fallback) const {
    const QString v = m_ini.value(QLatin1String(section), QLatin1String(key));
    return v.isEmpty() ? fallback : v;
}

QString AppSettings::dbfPath() const {
    return valueOr("PATHES", "DBF_PATH", m_exeDir + QStringLiteral("DBase") + QDir::separator());
}

QString AppSettings::keyFilePath() const {
    return valueOr("STORE", "KEY_FILE", m_exeDir + QLatin1String(store::kKeyFileName));
}

QString AppSettings::webSearchHost() const {
    return valueOr("WEBSEARCH", "HOST", QStringLiteral("www.sorbek.tj"));
}

QString AppSettings::webSearchCx() const {
    return valueOr("WEBSEARCH", "CX", QStringLiteral("partner-pub-0000000000000000:sorbektj01"));
}

QString AppSettings::webSiteAddress() const {
    return valueOr("WEBSEARCH", "SITE", QStringLiteral("www.sorbek.tj"));
}

QString AppSettings::aboutSite() const {
    return valueOr("ABOUT", "SITE", QStringLiteral("http://www.sorbek.tj"));
}

QString AppSettings::supportEmail() const {
    return valueOr("ABOUT", "SUPPORT_EMAIL", QStringLiteral("support@sorbek.tj"));
}

QString AppSettings::developerEmail() const {
    return valueOr("ABOUT", "DEVELOPER_EMAIL", QStringLiteral("developer@sorbek.tj"));
}
