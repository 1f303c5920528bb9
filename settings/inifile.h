// A read-only INI file as the settings file is written: [section] lines and key=value lines; section and key
// names match without regard to case; values are trimmed and lose one pair of enclosing quotes. Bad lines are
// skipped, never an error. The Qt face of IniValues, which the command-line tool uses without Qt.
#pragma once

#include "settings/inivalues.h"

#include <QByteArray>
#include <QString>

class IniFile {
public:
    // Reads the file; a missing or unreadable file reads as empty.
    static IniFile load(const QString &path);
    static IniFile parse(const QByteArray &content);

    // The value, or an empty string when the section or key is absent.
    QString value(const QString &section, const QString &key) const;
    bool contains(const QString &section, const QString &key) const;

private:
    IniValues m_values;
};
