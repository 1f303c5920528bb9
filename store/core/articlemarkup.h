// The article markup a store holds for dictionaries whose articles have structure (DSL, StarDict, XDXF):
// emphasis, colour from a small palette, examples, comments, transcription, labels that carry their full
// form, and references to other headwords. An article of a plain-text source (TSV, tabfile, every store made
// before) is not marked and keeps its exact bytes and its card.
//
// A marked article is the byte kMarker followed by UTF-8 text. Its lines end with LF; leading tabs indent a
// line, as in a plain article. Tags are in square brackets and may span lines:
//   [b] [i] [u]        bold, italic, underlined           [/b] [/i] [/u]
//   [c=NAME]           a colour of the palette (paletteColours)                  [/c]
//   [ex] [com] [t]     an example, a comment, a transcription                   [/ex] [/com] [/t]
//   [lbl=FULL FORM]    a label (an abbreviation) whose full form the card shows on hover or focus [/lbl]
//   [ref] or [ref=HEADWORD]  a reference to the enclosed headword, or to HEADWORD   [/ref]
// "\[", "\]" and "\\" stand for the characters themselves (also inside a value). Nothing in the markup names
// a file, an address or a script: it can only style its own text. Reading is forgiving (an unknown tag is
// text, a closing tag without its opener is dropped, whatever is open ends with the article), so a damaged
// article still shows all its text; MarkupWriter writes only well-formed markup. Plain C++.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace store::markup {

inline constexpr char kMarker = '\x02';

bool isMarked(std::string_view article);

// The named colours a [c=…] may take; any other name is shown in the text's own colour.
const std::vector<std::string_view> &paletteColours();

enum Style : std::uint32_t {
    Bold = 1u << 0,
    Italic = 1u << 1,
    Underline = 1u << 2,
    Example = 1u << 3,
    Comment = 1u << 4,
    Transcription = 1u << 5,
};

// A run of text with one look.
struct Span {
    std::string text; // UTF-8, escapes undone
    std::uint32_t styles = 0;
    std::string colour; // a palette name, or empty
    std::string label;  // inside a label: its full form
    std::string ref;    // inside a reference: the headword it leads to
    bool operator==(const Span &) const = default;
};

struct Line {
    int indent = 0; // leading tabs
    std::vector<Span> spans;
    bool operator==(const Line &) const = default;
};

// The lines of a marked article (after the marker); a plain article gives its lines as unstyled spans.
std::vector<Line> parse(std::string_view article);

// The article as plain text: a plain article as it is, a marked one with its tags dropped, its escapes undone
// and its lines and indents kept (a label shows its short form, a reference its text). What search inside
// articles indexes and what lookup prints by default.
std::string plainText(std::string_view article);

enum class Tag { Bold, Italic, Underline, Colour, Example, Comment, Transcription, Label, Ref };

// Writes well-formed markup: text is escaped, tags close in the order they were opened (closing one closes
// those opened inside it first), and finish() closes whatever is still open.
class MarkupWriter {
public:
    // `value`: the colour name, the label's full form or the reference's headword (empty: the enclosed text).
    MarkupWriter &open(Tag tag, std::string_view value = {});
    // Closes the innermost open `tag` and any opened after it; nothing when `tag` is not open.
    MarkupWriter &close(Tag tag);
    MarkupWriter &text(std::string_view utf8);
    // Ends the line; the next begins with `indent` tabs.
    MarkupWriter &newLine(int indent = 0);
    bool isOpen(Tag tag) const;
    // The marked article; the writer is empty again afterwards.
    std::string finish();

private:
    std::string m_body;
    std::vector<Tag> m_open;
};

} // namespace store::markup
