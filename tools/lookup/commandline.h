// A small command-line parser for the lean tool, reading arguments as the Qt tools' parser does: --name,
// --name=value, --name value, -x, -x value, -xvalue, grouped flags (-ej), and -- before words that begin
// with a dash. Options may follow the words.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The exit status of every reading subcommand whose store cannot be opened or read.
inline constexpr int kExitCannotOpen = 3;

namespace lookup {

struct OptionDefinition {
    char shortName;       // 0: none
    const char *longName; // the key of the option in ParsedArguments
    bool takesValue;
};

struct ParsedArguments {
    std::map<std::string, std::string> options; // by long name; a flag's value is empty; the last one wins
    std::vector<std::string> words;

    bool isSet(const std::string &name) const { return options.count(name) != 0; }
    std::string value(const std::string &name) const;
};

// The arguments after the subcommand's name; nullopt with a one-line reason on an unknown option or a
// missing value.
std::optional<ParsedArguments> parseArguments(std::span<const OptionDefinition> definitions,
                                              std::span<char *const> args, std::string *error);

} // namespace lookup
