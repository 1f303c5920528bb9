/*
 * Turns INI text into a flat lookup table of strings. Loading reads the file and hands its bytes
 * to the parser, which carries the current section from line to line; parser and lookups build
 * their keys with the same helper, so spelling differences in case or outer blanks don't matter.
 */
#include "app/inifile.h"

#include <QFile>
#include <QRegularExpression>

namespace {
// A settings file is a few lines; anything bigger is not one.
constexpr qint64 kMaxSettingsFileSize = 1 << 20;

QString slot(const QString &section, const QString &key) {
    // The parser splits at line feeds, so no parsed name holds one and the joined pair stays
    // unambiguous: "[Main]" with "Key" gives "main\nkey".
    return section.trimmed().toCaseFolded() + QLatin1Char('\n') + key.trimmed().toCaseFolded();
}
} // namespace

IniFile IniFile::load(const QString &path) {
    QFile file(path);
    // An unreadable file gives the same empty result as an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.read(kMaxSettingsFileSize));
}

IniFile IniFile::parse(const QByteArray &content) {
    IniFile ini;
    QByteArray bytes = content;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    QString section;
    for (QStringView line : QStringView(text).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#'))
            continue;
        if (trimmed.startsWith(u'[')) {
            const qsizetype close = trimmed.indexOf(u']');
            // Without a closing bracket the previous section stays in force.
            if (close > 0)
                section = trimmed.mid(1, close - 1).toString();
            continue;
        }
        const qsizetype eq = trimmed.indexOf(u'=');
        if (eq <= 0)
            continue;
        QStringView value = trimmed.mid(eq + 1).trimmed();
        // The size test keeps a lone quote from pairing with itself.
        if (value.size() >= 2 && value.front() == value.back() && (value.front() == u'"' || value.front() == u'\''))
            value = value.mid(1, value.size() - 2);
        // The first of repeated keys wins, as the platform's own INI reader does.
        const QString name = slot(section, trimmed.left(eq).toString());
        if (!ini.m_values.contains(name))
            ini.m_values.insert(name, value.toString());
    }
    return ini;
}

QString IniFile::value(const QString &section, const QString &key) const {
    // A missing key and "key=" both read as empty; contains() tells them apart.
    return m_values.value(slot(section, key));
}

bool IniFile::contains(const QString &section, const QString &key) const {
    return m_values.contains(slot(section, key));
}
