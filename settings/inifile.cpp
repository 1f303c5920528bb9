#include "settings/inifile.h"

#include <QFile>
#include <QStringView>

namespace {
// Names cross as UTF-16, unit for unit: a round trip through UTF-8 would turn a lone surrogate into '?'
// and drop a leading U+FEFF, and then match names the file does not hold.
std::u16string_view units(const QString &s) {
    const QStringView view(s);
    return {view.utf16(), static_cast<std::size_t>(view.size())};
}
} // namespace

IniFile IniFile::load(const QString &path) {
    IniFile ini;
    ini.m_values = IniValues::load(QFile::encodeName(path).toStdString());
    return ini;
}

IniFile IniFile::parse(const QByteArray &content) {
    IniFile ini;
    ini.m_values =
        IniValues::parse(std::string_view(content.constData(), static_cast<std::size_t>(content.size())));
    return ini;
}

QString IniFile::value(const QString &section, const QString &key) const {
    // Not QString::fromStdU16String: it takes a leading U+FEFF for a byte order mark and drops it.
    const std::u16string value = m_values.value(units(section), units(key));
    return QString(reinterpret_cast<const QChar *>(value.data()), qsizetype(value.size()));
}

bool IniFile::contains(const QString &section, const QString &key) const {
    return m_values.contains(units(section), units(key));
}
