/*
 * Sorts an argument list into option values and plain words, guided by a table of option
 * definitions. parseArguments goes through the arguments once, stores each option under its long
 * name even when the short one was used, and stops at the first error with only a reason.
 * ParsedArguments::value then reads the result.
 */
#include "tools/lookup/commandline.h"

#include <cstring>

namespace lookup {

// Gives an empty string both for an option not given and for one stored empty; look in `options`
// to tell them apart.
std::string ParsedArguments::value(const std::string &name) const {
    const auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
}

std::optional<ParsedArguments> parseArguments(std::span<const OptionDefinition> definitions,
                                              std::span<char *const> args, std::string *error) {
    auto fail = [&](const std::string &why) -> std::optional<ParsedArguments> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    ParsedArguments parsed;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string arg = args[i];
        if (arg == "--") {
            for (++i; i < args.size(); ++i)
                parsed.words.emplace_back(args[i]);
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            parsed.words.push_back(arg); // a word, or "-" standing for itself
            continue;
        }
        if (arg[1] == '-') {
            // Only the first '=' splits, so --name=a=b gives "a=b".
            const size_t eq = arg.find('=');
            const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            const OptionDefinition *option = nullptr;
            for (const OptionDefinition &s : definitions)
                if (name == s.longName)
                    option = &s;
            if (!option)
                return fail("unknown option '" + name + "'");
            if (!option->takesValue) {
                if (eq != std::string::npos)
                    return fail("option '" + name + "' takes no value");
                // The empty entry itself records that the flag was given.
                parsed.options[name].clear();
            } else if (eq != std::string::npos) {
                parsed.options[name] = arg.substr(eq + 1);
            } else if (i + 1 < args.size()) {
                // The next argument is taken whatever it looks like, even "--". A repeated option
                // keeps its last value.
                parsed.options[name] = args[++i];
            } else {
                return fail("missing value after '--" + name + "'");
            }
            continue;
        }
        // One or more short options; one that takes a value takes the rest of the argument, or the next.
        for (size_t k = 1; k < arg.size(); ++k) {
            const OptionDefinition *option = nullptr;
            for (const OptionDefinition &s : definitions)
                if (s.shortName != 0 && s.shortName == arg[k])
                    option = &s;
            if (!option)
                return fail("unknown option '" + std::string(1, arg[k]) + "'");
            if (!option->takesValue) {
                parsed.options[option->longName].clear();
                continue;
            }
            // If o takes a value, -ofile and -o file both give "file"; no further letters are read
            // as options.
            if (k + 1 < arg.size())
                parsed.options[option->longName] = arg.substr(k + 1);
            else if (i + 1 < args.size())
                parsed.options[option->longName] = args[++i];
            else
                return fail(std::string("missing value after '-") + arg[k] + "'");
            break;
        }
    }
    return parsed;
}

} // namespace lookup
