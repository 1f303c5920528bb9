/*
 * Presents InstallationSettings to Qt code as QString. load and parse turn exeDir into file-name
 * bytes with QFile::encodeName and leave the reading to InstallationSettings; the getters for
 * single settings go through the private text, so defaults and path rules are decided there and
 * not here.
 */
#include "settings/settings.h"

#include <QFile>

AppSettings AppSettings::load(const QString &exeDir) {
    AppSettings s;
    s.m_exeDir = exeDir;
    s.m_settings = InstallationSettings::load(QFile::encodeName(exeDir).toStdString());
    return s;
}

AppSettings AppSettings::parse(const QString &exeDir, const QByteArray &content) {
    AppSettings s;
    s.m_exeDir = exeDir;
    // The view borrows content's bytes for the call, and its explicit size keeps a zero byte from
    // ending it early.
    s.m_settings =
        InstallationSettings::parse(QFile::encodeName(exeDir).toStdString(),
                                    std::string_view(content.constData(), std::size_t(content.size())));
    return s;
}

QString AppSettings::text(InstallationSettings::Setting setting) const {
    // Unit for unit: QString::fromStdU16String would drop a leading U+FEFF the file holds.
    const std::u16string value = m_settings.text(setting);
    // QChar is one UTF-16 unit, as char16_t is. This constructor copies the units, so value may go
    // at the return.
    return QString(reinterpret_cast<const QChar *>(value.data()), qsizetype(value.size()));
}

QString AppSettings::dbfPath() const {
    return text(InstallationSettings::Setting::DbfPath);
}

QString AppSettings::keyFilePath() const {
    return text(InstallationSettings::Setting::KeyFile);
}

QString AppSettings::webSearchHost() const {
    return text(InstallationSettings::Setting::WebSearchHost);
}

QString AppSettings::webSearchCx() const {
    return text(InstallationSettings::Setting::WebSearchCx);
}

QString AppSettings::webSiteAddress() const {
    return text(InstallationSettings::Setting::WebSite);
}

QString AppSettings::aboutSite() const {
    return text(InstallationSettings::Setting::AboutSite);
}

QString AppSettings::supportEmail() const {
    return text(InstallationSettings::Setting::SupportEmail);
}

QString AppSettings::developerEmail() const {
    return text(InstallationSettings::Setting::DeveloperEmail);
}

QString AppSettings::sampleSourcesDirectory() const {
    // The leading :: reaches the free function; without it the name would find this member.
    return QFile::decodeName(::sampleSourcesDirectory(m_settings.programDirectory()).c_str());
}
