/*
 * Builds the lookup's output as strings and writes it to the standard streams. The format
 * functions return a complete text and touch no stream; printLookupOutput and printSuggestions do
 * the writing and, for plain text on a terminal, send it through escapeForTerminal first. The JSON
 * builders share appendJsonString for their text values.
 */
#include "tools/lookup/lookupoutput.h"

#include <cstdio>
#include <unistd.h>

namespace lookup {

void appendJsonString(std::string &out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

std::string formatAsText(const std::vector<FoundEntry> &entries, bool withArticles) {
    std::string out;
    for (size_t i = 0; i < entries.size(); ++i) {
        // The empty line goes before each entry but the first, so none trails at the end.
        // Headwords without articles stay a plain list.
        if (withArticles && i > 0)
            out += '\n';
        out += entries[i].headword;
        out += '\n';
        // An empty article adds no line, and one that ends in a line break gets no second: "A"
        // with "x" and then "B" with nothing gives "A", "x", an empty line and "B".
        if (withArticles && !entries[i].article.empty()) {
            out += entries[i].article;
            if (out.back() != '\n')
                out += '\n';
        }
    }
    return out;
}

std::string escapeForTerminal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Adding 40 hex turns a control code into its letter: 1B becomes 5B, "[". DEL would land on
    // BF, outside ASCII, hence its own sign "?".
    auto caret = [&out](unsigned char c) {
        out += '^';
        out += c == 0x7F ? '?' : char(c + 0x40);
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) {
            // C2 9B is U+009B: less 80 it is 1B, printed as M-^[, and the second byte is skipped.
            // From C2 A0 on it is ordinary text and is copied. The length test keeps a C2 at the
            // very end from reading past the text.
            caret(c);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // A C1 control in UTF-8: some terminals act on these as on ESC sequences.
            out += "M-";
            caret(static_cast<unsigned char>(text[i + 1]) - 0x80);
            ++i;
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string formatAsJson(const std::vector<FoundEntry> &entries) {
    std::string out = "[";
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            out += ',';
        out += "{\"article\":";
        appendJsonString(out, entries[i].article);
        out += ",\"code\":" + std::to_string(entries[i].code) + ",\"headword\":";
        appendJsonString(out, entries[i].headword);
        if (!entries[i].markup.empty()) {
            out += ",\"markup\":";
            appendJsonString(out, entries[i].markup);
        }
        out += '}';
    }
    out += "]\n";
    return out;
}

std::string formatNotFoundAsJson(const std::vector<std::string> &suggestions) {
    std::string out = "{\"entries\":[],\"suggestions\":[";
    for (size_t i = 0; i < suggestions.size(); ++i) {
        if (i > 0)
            out += ',';
        appendJsonString(out, suggestions[i]);
    }
    out += "]}\n";
    return out;
}

std::string formatSuggestions(const std::vector<std::string> &suggestions) {
    // Keeps "did you mean: " from being printed with nothing after it; printSuggestions then
    // writes an empty string.
    if (suggestions.empty())
        return {};
    std::string out = "did you mean: ";
    for (size_t i = 0; i < suggestions.size(); ++i)
        out += (i > 0 ? ", " : "") + suggestions[i];
    out += '\n';
    return out;
}

void printSuggestions(const std::vector<std::string> &suggestions) {
    std::string offer = formatSuggestions(suggestions);
    // Asks about standard error itself, which may still be a terminal when standard output goes to
    // a file.
    if (::isatty(STDERR_FILENO))
        offer = escapeForTerminal(offer);
    std::fputs(offer.c_str(), stderr);
}

void printLookupOutput(std::string out, bool json) {
    if (!json && ::isatty(STDOUT_FILENO))
        out = escapeForTerminal(out);
    // Written by length, since fputs would stop at the first zero byte in a stored text.
    std::fwrite(out.data(), 1, out.size(), stdout);
}

} // namespace lookup
