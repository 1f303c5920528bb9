// The program's face of the installation settings (installation.h): the same settings and defaults as the
// command-line tool reads, as Qt text.
#pragma once

#include "settings/installation.h"

#include <QByteArray>
#include <QString>

class AppSettings {
public:
    // exeDir ends with a separator; the settings file is exeDir + "dezodadi.ini".
    static AppSettings load(const QString &exeDir);
    // The same from the settings file's content already in hand.
    static AppSettings parse(const QString &exeDir, const QByteArray &content);

    // [PATHES] DBF_PATH verbatim (a prefix: the store file name is appended without a separator), or
    // exeDir + "DBase" + separator when absent or empty.
    QString dbfPath() const;
    // [STORE] KEY_FILE, or exeDir + "sorbek.key".
    QString keyFilePath() const;
    // Web search: [WEBSEARCH] HOST, CX, SITE.
    QString webSearchHost() const;
    QString webSearchCx() const;
    QString webSiteAddress() const;
    // About window links: [ABOUT] SITE, SUPPORT_EMAIL, DEVELOPER_EMAIL.
    QString aboutSite() const;
    QString supportEmail() const;
    QString developerEmail() const;

    // [SEARCH] FOLD: the search box's third step, by folded letters, is on unless it is 0.
    bool foldsLetters() const { return m_settings.foldsLetters(); }

    // The settings as the command-line tool reads them (the store's address is made from these).
    const InstallationSettings &installation() const { return m_settings; }

    const QString &exeDir() const { return m_exeDir; }

    // True when this is a per-user installation (see DataPlaces) that keeps the store where it belongs, so
    // that the program makes the user's first store itself.
    bool makesUserStore() const { return m_settings.makesUserStore(); }
    // The installed sample sources (tj-ru.tsv, ru-tj.tsv), ending with a separator.
    QString sampleSourcesDirectory() const;

private:
    QString text(InstallationSettings::Setting setting) const;

    QString m_exeDir;
    InstallationSettings m_settings;
};
