// The settings file's INI reading without Qt, shared by the program and the command-line tool: [section]
// lines and key=value lines; section and key names match by Unicode case folding, blanks around them
// ignored; values are trimmed and lose one pair of enclosing quotes; the first of repeated keys wins. Bad
// lines and bad bytes are skipped or replaced, never an error. Immutable once read.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

class IniValues {
public:
    // Reads the file named by these bytes, at most its first 1 MiB; a missing or unreadable file reads as
    // empty.
    static IniValues load(const std::string &path);
    // UTF-8 text; a leading byte order mark is skipped and invalid bytes read as U+FFFD.
    static IniValues parse(std::string_view content);

    // UTF-8 names (decoded as QString::fromUtf8 would) and value; the value is empty when the section or key
    // is absent.
    std::string value(std::string_view section, std::string_view key) const;
    bool contains(std::string_view section, std::string_view key) const;
    // The same with UTF-16 names taken unit for unit, for callers that hold UTF-16 already.
    std::u16string value(std::u16string_view section, std::u16string_view key) const;
    bool contains(std::u16string_view section, std::u16string_view key) const;

    // How many distinct section-and-key names were read.
    std::size_t size() const { return m_values.size(); }

private:
    const std::u16string *find(std::u16string_view section, std::u16string_view key) const;

    // Looked up by a view, so that a lookup needs no string of its own for the name.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view name) const noexcept {
            return std::hash<std::u16string_view>{}(name);
        }
    };

    // "section\nkey", both trimmed and case-folded, to the value.
    std::unordered_map<std::u16string, std::u16string, NameHash, std::equal_to<>> m_values;
};
