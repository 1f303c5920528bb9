// What `sorbek-tool lookup` prints for the entries it found: plain UTF-8 text, or a JSON array of objects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lookup {

// A found entry, its texts in UTF-8 (empty when missing or unreadable).
struct FoundEntry {
    std::string headword;
    std::string article;
    std::int64_t code = 0;
    std::string markup; // the article's marked form, for JSON; empty for a plain article
};

// Each headword on a line of its own; withArticles: each followed by its article (ending in a line break)
// and entries separated by an empty line.
std::string formatAsText(const std::vector<FoundEntry> &entries, bool withArticles);

// One line: [{"article":…,"code":…,"headword":…},…] (keys in this order, then "markup":… for an article
// that has markup), strings escaped as JSON requires and otherwise left as UTF-8.
std::string formatAsJson(const std::vector<FoundEntry> &entries);

// Appends the text as a JSON string: quoted, escaped as JSON requires and otherwise left as UTF-8.
void appendJsonString(std::string &out, std::string_view text);

// What --json prints when nothing is found: one line, {"entries":[],"suggestions":[…]}, the suggested
// headwords (UTF-8) in their order, escaped as above; an empty array when there are none.
std::string formatNotFoundAsJson(const std::vector<std::string> &suggestions);

// The line on standard error that offers the suggestions, "did you mean: a, b, c"; empty when there are none.
std::string formatSuggestions(const std::vector<std::string> &suggestions);

// Writes formatSuggestions to standard error, escaped (escapeForTerminal) when that is a terminal.
void printSuggestions(const std::vector<std::string> &suggestions);

// Writes a lookup's output to standard output; text (not JSON) is escaped when that is a terminal, since a
// person's terminal must not obey control sequences in an article, while a pipe gets the bytes as stored.
void printLookupOutput(std::string out, bool json);

// Text for a terminal: control characters other than TAB and line feed in caret notation, as `cat -v`
// shows them (ESC as ^[, CR as ^M, DEL as ^?, and a C1 control U+0080..U+009F as M-^@..M-^_), so stored text
// cannot move the cursor, retitle or clear the terminal. Everything else, UTF-8 included, is left as it is.
std::string escapeForTerminal(std::string_view text);

} // namespace lookup
