/*
 * Turns article text into lines of styled spans or plain text, and writes new marked articles.
 * parse makes one pass: text collects in a buffer, and a line break or a recognised tag flushes it
 * into a span with the look of the innermost open tag. plainText is built on parse, so both agree
 * on what a tag is. MarkupWriter keeps a stack of open tags, which finish closes before it puts
 * the marker in front. Reader and writer must keep sharing the name table and the escaped
 * characters.
 */
#include "store/core/articlemarkup.h"

#include <algorithm>
#include <array>
#include <optional>

namespace store::markup {

namespace {

struct TagName {
    Tag tag;
    std::string_view name;
};

// A new Tag needs a row here: without one parse reads its brackets as text, and MarkupWriter
// writes "[]", since nameOf finds nothing for it.
constexpr std::array<TagName, 9> kTagNames{{
    {Tag::Bold, "b"},
    {Tag::Italic, "i"},
    {Tag::Underline, "u"},
    {Tag::Colour, "c"},
    {Tag::Example, "ex"},
    {Tag::Comment, "com"},
    {Tag::Transcription, "t"},
    {Tag::Label, "lbl"},
    {Tag::Ref, "ref"},
}};

std::string_view nameOf(Tag tag) {
    for (const TagName &t : kTagNames)
        if (t.tag == tag)
            return t.name;
    return {};
}

std::optional<Tag> tagNamed(std::string_view name) {
    for (const TagName &t : kTagNames)
        if (t.name == name)
            return t.tag;
    return std::nullopt;
}

// Colour, Label and Ref have no bit: parse carries them in the strings of State.
std::uint32_t styleOf(Tag tag) {
    switch (tag) {
    case Tag::Bold:
        return Bold;
    case Tag::Italic:
        return Italic;
    case Tag::Underline:
        return Underline;
    case Tag::Example:
        return Example;
    case Tag::Comment:
        return Comment;
    case Tag::Transcription:
        return Transcription;
    default:
        return 0;
    }
}

// What the text inside the open tags looks like: each open tag's state is its opener's with the tag added,
// so a run's look is the innermost state, whatever the depth.
struct State {
    Tag tag = Tag::Bold;
    std::uint32_t styles = 0;
    std::string colour;
    std::string label;
    std::string ref;
};

// Deeper nesting than this is a damaged article: further tags are read as text.
constexpr std::size_t kMostOpen = 64;

// Escapes exactly the characters parse gives a meaning, so "a[1]" is written as "a\[1\]" and read
// back unchanged.
void appendEscaped(std::string &out, std::string_view text) {
    for (const char c : text) {
        if (c == '[' || c == ']' || c == '\\')
            out += '\\';
        out += c;
    }
}

} // namespace

bool isMarked(std::string_view article) {
    return !article.empty() && article.front() == kMarker;
}

const std::vector<std::string_view> &paletteColours() {
    static const std::vector<std::string_view> colours{"red",    "green",  "blue", "brown",
                                                       "violet", "orange", "teal", "grey"};
    return colours;
}

std::vector<Line> parse(std::string_view article) {
    std::vector<Line> lines;
    Line line;
    if (!isMarked(article)) {
        std::size_t at = 0;
        for (;;) {
            // Without a further line break min turns npos into the article's size, which marks the
            // last line below. An empty article still gives one empty line.
            const std::size_t end = std::min(article.find('\n', at), article.size());
            std::string_view text = article.substr(at, end - at);
            if (text.ends_with('\r'))
                text.remove_suffix(1);
            Line plain;
            while (!text.empty() && text.front() == '\t') {
                ++plain.indent;
                text.remove_prefix(1);
            }
            if (!text.empty())
                plain.spans.push_back(Span{std::string(text), 0, {}, {}, {}});
            lines.push_back(std::move(plain));
            if (end == article.size())
                return lines;
            at = end + 1;
        }
    }
    const std::string_view body = article.substr(1);
    std::vector<State> open;
    std::string text;
    bool lineStart = true;
    // Takes the look from the tags open now, so it must run before `open` changes; otherwise text
    // already read would get the look that follows the tag.
    const auto flush = [&] {
        if (text.empty())
            return;
        Span span;
        span.text = std::move(text);
        text.clear();
        if (!open.empty()) {
            span.styles = open.back().styles;
            span.colour = open.back().colour;
            span.label = open.back().label;
            span.ref = open.back().ref;
        }
        // Two runs of one look are one.
        if (!line.spans.empty()) {
            Span &last = line.spans.back();
            if (last.styles == span.styles && last.colour == span.colour && last.label == span.label &&
                last.ref == span.ref) {
                // Happens after a tag that changes nothing: "a[/b]c" with no bold open becomes the
                // single span "ac".
                last.text += span.text;
                return;
            }
        }
        line.spans.push_back(std::move(span));
    };
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (lineStart && c == '\t') {
            ++line.indent;
            continue;
        }
        // A tag counts as content too: in "[b]\tx" the tab is text, not indent.
        lineStart = false;
        if (c == '\n') {
            flush();
            lines.push_back(std::move(line));
            line = Line();
            lineStart = true;
            continue;
        }
        // A backslash makes the next character plain text, whichever it is. At the end of a line
        // or of the article it has nothing to escape and is kept itself.
        if (c == '\\' && i + 1 < body.size() && body[i + 1] != '\n') {
            text += body[++i];
            continue;
        }
        if (c != '[') {
            text += c;
            continue;
        }
        // A tag: its name, then "=" and a value with escapes, up to the first unescaped "]" on the line.
        std::size_t j = i + 1;
        std::string raw;
        bool closed = false;
        for (; j < body.size() && body[j] != '\n'; ++j) {
            if (body[j] == '\\' && j + 1 < body.size() && body[j + 1] != '\n') {
                raw += body[++j];
                continue;
            }
            if (body[j] == ']') {
                closed = true;
                break;
            }
            raw += body[j];
        }
        // Escapes are already undone in raw. "c=red" gives the name "c", and "/b" gives "b" with
        // closing set. A closing slash is at index 0, so an equals sign after it is at least at 1
        // and the subtraction cannot wrap.
        const bool closing = !raw.empty() && raw.front() == '/';
        const std::size_t equals = raw.find('=');
        const std::string_view name = std::string_view(raw).substr(
            closing ? 1 : 0, equals == std::string::npos ? std::string::npos : equals - (closing ? 1 : 0));
        const std::optional<Tag> tag = closed ? tagNamed(name) : std::nullopt;
        // Only openers are held to kMostOpen; closing tags must still work when 64 are open. On
        // rejection i stays at the bracket, so the rest is scanned again: in "[x [b]" the first
        // bracket is text and "[b]" is still a tag.
        if (!tag || (closing && equals != std::string::npos) || (!closing && open.size() >= kMostOpen)) {
            text += '['; // not a tag: the text goes on from the next character
            continue;
        }
        flush();
        i = j;
        if (closing) {
            // Searches from the innermost tag outwards. base() of the iterator after the match
            // points at the match itself, so it goes together with the tags opened inside it: with
            // b and then i open, "[/b]" ends both.
            const auto it =
                std::find_if(open.rbegin(), open.rend(), [&](const State &s) { return s.tag == *tag; });
            if (it != open.rend())
                open.erase(std::next(it).base(), open.end());
            continue;
        }
        // Starts from a copy of the enclosing look, so nested tags add up: i inside b gives styles
        // 1 | 2 = 3, and closing i brings back b's entry with 1.
        State state = open.empty() ? State() : open.back();
        state.tag = *tag;
        state.styles |= styleOf(*tag);
        const std::string value = equals == std::string::npos ? std::string() : raw.substr(equals + 1);
        // A name outside the palette clears the colour instead of keeping the outer one: inside
        // "[c=red]", "[c=pink]" gives text without a colour.
        if (*tag == Tag::Colour)
            state.colour =
                std::find(paletteColours().begin(), paletteColours().end(), value) != paletteColours().end()
                    ? value
                    : std::string();
        else if (*tag == Tag::Label)
            state.label = value;
        else if (*tag == Tag::Ref)
            state.ref = value;
        open.push_back(std::move(state));
        // A reference without its own target leads to the text it encloses: known when it closes, so the
        // enclosed text is looked ahead at here, up to the closing tag.
        if (*tag == Tag::Ref && value.empty()) {
            // Stops at "[/ref]" or the end of the line, so a reference over several lines leads to
            // the text on its first one. "[ref]a[b]c[/b][/ref]" leads to "ac". Only k moves here;
            // the main loop reads the same text again for display.
            std::string target;
            for (std::size_t k = i + 1; k < body.size() && body[k] != '\n'; ++k) {
                if (body[k] == '\\' && k + 1 < body.size() && body[k + 1] != '\n') {
                    target += body[++k];
                    continue;
                }
                if (body[k] == '[') {
                    if (body.substr(k, 6) == "[/ref]")
                        break;
                    // Tags inside the reference do not count; their text does.
                    const std::size_t end = body.find(']', k);
                    if (end == std::string_view::npos ||
                        body.substr(k, end - k).find('\n') != std::string_view::npos)
                        target += '[';
                    else
                        k = end;
                    continue;
                }
                target += body[k];
            }
            open.back().ref = target;
        }
    }
    flush();
    lines.push_back(std::move(line));
    return lines;
}

std::string plainText(std::string_view article) {
    // Returned without parsing, because parse drops a carriage return at the end of a plain line.
    if (!isMarked(article))
        return std::string(article);
    std::string out;
    bool first = true;
    for (const Line &line : parse(article)) {
        if (!first)
            out += '\n';
        first = false;
        out.append(std::size_t(line.indent), '\t');
        for (const Span &span : line.spans)
            out += span.text;
    }
    return out;
}

MarkupWriter &MarkupWriter::open(Tag tag, std::string_view value) {
    m_body += '[';
    m_body += nameOf(tag);
    if (!value.empty()) {
        m_body += '=';
        // A value ends with its line: a line break in it would leave the tag unclosed.
        std::string oneLine(value);
        std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
        appendEscaped(m_body, oneLine);
    }
    m_body += ']';
    m_open.push_back(tag);
    return *this;
}

MarkupWriter &MarkupWriter::close(Tag tag) {
    const auto it = std::find(m_open.rbegin(), m_open.rend(), tag);
    if (it == m_open.rend())
        return *this;
    // The forward index of the match, which is also how many tags stay open. With b, i and ref
    // open, closing i gives distance 2, keeps 1 and writes "[/ref][/i]".
    const std::size_t keep = std::size_t(std::distance(it, m_open.rend())) - 1;
    while (m_open.size() > keep) {
        m_body += "[/";
        m_body += nameOf(m_open.back());
        m_body += ']';
        m_open.pop_back();
    }
    return *this;
}

// Line breaks go through newLine() without indent, and open tags stay open across them. Tabs are
// not escaped, so parse reads those at the start of a line as its indent.
MarkupWriter &MarkupWriter::text(std::string_view utf8) {
    std::size_t at = 0;
    while (at <= utf8.size()) {
        const std::size_t end = std::min(utf8.find('\n', at), utf8.size());
        appendEscaped(m_body, utf8.substr(at, end - at));
        if (end == utf8.size())
            break;
        newLine();
        at = end + 1;
    }
    return *this;
}

// The tabs must follow the line break directly, because parse counts only leading tabs as indent.
// A negative indent counts as zero.
MarkupWriter &MarkupWriter::newLine(int indent) {
    m_body += '\n';
    m_body.append(std::size_t(std::max(indent, 0)), '\t');
    return *this;
}

bool MarkupWriter::isOpen(Tag tag) const {
    return std::find(m_open.begin(), m_open.end(), tag) != m_open.end();
}

std::string MarkupWriter::finish() {
    // The last tag opened is its own innermost match, so each call removes exactly one and the
    // loop ends.
    while (!m_open.empty())
        close(m_open.back());
    std::string out;
    out.reserve(m_body.size() + 1);
    out += kMarker;
    out += m_body;
    m_body.clear();
    return out;
}

} // namespace store::markup
