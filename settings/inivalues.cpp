#include "settings/inivalues.h"

#include "text/unicodecase.h"
#include "text/utf8.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A settings file is a few lines; anything bigger is not one, and only its start is read.
constexpr std::size_t kMaxSettingsFileSize = 1 << 20;

std::u16string slot(std::u16string_view section, std::u16string_view key) {
    section = text::trimmed(section);
    key = text::trimmed(key);
    std::u16string name;
    name.reserve(section.size() + 1 + key.size());
    text::appendCaseFolded(name, section);
    name += u'\n';
    text::appendCaseFolded(name, key);
    return name;
}

// Every lookup folds its names; the program's own are short ASCII words, folded on the stack without an
// allocation. Longer or other names take the general way.
constexpr std::size_t kShortName = 64;

// Units under 0x80 case-folded (A-Z to a-z), by table: the same as text::appendCaseFolded gives them.
constexpr std::array<char16_t, 0x80> kAsciiFolded = [] {
    std::array<char16_t, 0x80> table{};
    for (std::size_t unit = 0; unit < table.size(); ++unit)
        table[unit] = static_cast<char16_t>(unit >= u'A' && unit <= u'Z' ? unit + 0x20 : unit);
    return table;
}();

bool isAscii(std::u16string_view s) {
    char16_t any = 0;
    for (const char16_t unit : s)
        any |= unit;
    return any < 0x80;
}

// Writes s folded from `to` on; returns the end. s is ASCII.
char16_t *foldAscii(std::u16string_view s, char16_t *to) {
    for (const char16_t unit : s)
        *to++ = kAsciiFolded[unit];
    return to;
}

// Up to kMaxSettingsFileSize bytes of the file; nothing when it cannot be opened or read.
std::string readStart(const std::string &path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string bytes;
    char chunk[16384];
    bool failed = false;
    while (bytes.size() < kMaxSettingsFileSize) {
        const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, kMaxSettingsFileSize - bytes.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failed = true;
        if (got <= 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (failed) // a directory, or a device error
        return {};
    return bytes;
}

} // namespace

IniValues IniValues::load(const std::string &path) {
    return parse(readStart(path));
}

IniValues IniValues::parse(std::string_view content) {
    IniValues ini;
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (content.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        content.remove_prefix(kByteOrderMark.size());
    // The decoder drops one more byte order mark at the start, as the Qt reader always did.
    const std::u16string decoded = text::utf8ToUtf16(content);
    const std::u16string_view textView = decoded;
    std::u16string_view section;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = textView.find_first_of(u"\r\n", begin);
        const std::u16string_view line = text::trimmed(textView.substr(begin, end - begin));
        if (!line.empty() && line.front() != u';' && line.front() != u'#') {
            if (line.front() == u'[') {
                const std::size_t close = line.find(u']');
                if (close != std::u16string_view::npos)
                    section = line.substr(1, close - 1);
            } else if (const std::size_t eq = line.find(u'='); eq != std::u16string_view::npos && eq > 0) {
                std::u16string_view value = text::trimmed(line.substr(eq + 1));
                if (value.size() >= 2 && value.front() == value.back() &&
                    (value.front() == u'"' || value.front() == u'\''))
                    value = value.substr(1, value.size() - 2);
                // The first of repeated keys wins, as the platform's own INI reader does.
                ini.m_values.try_emplace(slot(section, line.substr(0, eq)), value);
            }
        }
        if (end == std::u16string_view::npos)
            break;
        begin =
            end + (textView[end] == u'\r' && end + 1 < textView.size() && textView[end + 1] == u'\n' ? 2 : 1);
    }
    return ini;
}

const std::u16string *IniValues::find(std::u16string_view section, std::u16string_view key) const {
    section = text::trimmed(section);
    key = text::trimmed(key);
    const auto lookUp = [this](std::u16string_view name) -> const std::u16string * {
        const auto it = m_values.find(name);
        return it == m_values.end() ? nullptr : &it->second;
    };
    if (section.size() + 1 + key.size() <= kShortName && isAscii(section) && isAscii(key)) {
        std::array<char16_t, kShortName> name;
        char16_t *end = foldAscii(section, name.data());
        *end++ = u'\n';
        end = foldAscii(key, end);
        return lookUp(std::u16string_view(name.data(), std::size_t(end - name.data())));
    }
    return lookUp(slot(section, key));
}

std::string IniValues::value(std::string_view section, std::string_view key) const {
    const std::u16string *found = find(text::utf8ToUtf16(section), text::utf8ToUtf16(key));
    return found ? text::utf16ToUtf8(*found) : std::string();
}

bool IniValues::contains(std::string_view section, std::string_view key) const {
    return find(text::utf8ToUtf16(section), text::utf8ToUtf16(key)) != nullptr;
}

std::u16string IniValues::value(std::u16string_view section, std::u16string_view key) const {
    const std::u16string *found = find(section, key);
    return found ? *found : std::u16string();
}

bool IniValues::contains(std::u16string_view section, std::u16string_view key) const {
    return find(section, key) != nullptr;
}
