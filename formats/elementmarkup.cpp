/*
 * Turns HTML-like or XDXF text into a marked article in one pass over the bytes. The scanner at
 * the end cuts the input into text, start tags and end tags and feeds them in order to
 * ElementMarkup, which keeps a stack of open elements. Tags, blanks and line breaks are held as
 * pending and reach the writer with the next visible byte, so leading and trailing ones leave no
 * trace. Visible bytes gather in a run that has to be flushed before a tag or break is written, or
 * the text would land on its wrong side.
 */
#include "formats/elementmarkup.h"

#include "formats/dslmarkup.h"

#include <algorithm>
#include <array>
#include <optional>

namespace store::tagged {

namespace {

// An end tag closes the innermost element of its name among this many from the top; one further down (or
// none) is a stray end tag and is ignored, so that a flood of them costs no more than their number.
constexpr std::size_t kEndTagReach = 32;
// More markup open at once than this is a damaged or hostile article: deeper elements give only their text.
constexpr int kMostOpenTags = 32;

// The comparison is exact, so callers pass names already in lower case.
bool among(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Only ASCII blanks count. A no-break space, decoded to the bytes C2 A0, is therefore visible
// text: it is neither collapsed with its neighbours nor dropped at the start of a line.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Only A to Z change, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// through untouched.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// The result is a view into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// With duplicate attributes the first one wins. Null means the attribute is absent, which callers
// tell apart from one present with an empty value. The pointer is into the vector and lives only
// as long as that does.
const std::string *attribute(const std::vector<Attribute> &attributes, std::string_view name) {
    for (const Attribute &a : attributes)
        if (a.name == name)
            return &a.value;
    return nullptr;
}

// The value of `property` in a CSS declaration list ("color: red; font-weight: bold"), lower case.
std::string styleProperty(std::string_view style, std::string_view property) {
    std::size_t at = 0;
    while (at < style.size()) {
        const std::size_t end = std::min(style.find(';', at), style.size());
        const std::string_view declaration = style.substr(at, end - at);
        const std::size_t colon = declaration.find(':');
        // The first declaration of the property wins. One without a colon is passed over, so a
        // plain "italic" yields nothing here.
        if (colon != std::string_view::npos && lower(trimmed(declaration.substr(0, colon))) == property)
            return lower(trimmed(declaration.substr(colon + 1)));
        at = end + 1;
    }
    return {};
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The palette colour nearest to an RGB colour as a reader sees it: dark or unsaturated colours are the
// text's own or grey, the rest go by hue.
std::string_view paletteOfRgb(int r, int g, int b) {
    const int high = std::max({r, g, b});
    const int low = std::min({r, g, b});
    if (high < 64)
        return {};
    // For grey #808080 the spread is 0, less than 128 / 4. Whatever gets past this test has a
    // spread of at least 16, since high is 64 or more, so the divisions by delta below cannot be
    // by zero.
    if (high - low < high / 4)
        return "grey";
    const double delta = high - low;
    double hue = 0;
    if (high == r)
        hue = 60 * ((g - b) / delta);
    else if (high == g)
        hue = 60 * ((b - r) / delta + 2);
    else
        hue = 60 * ((r - g) / delta + 4);
    // Only the branch for red can go negative: (255, 0, 64) gives about -15, which becomes 345 and
    // so counts as red.
    if (hue < 0)
        hue += 360;
    if (hue < 15 || hue >= 330)
        return "red";
    // Brown is a dark orange: #8b4513 is (139, 69, 19), hue 25 with high 139, hence brown, while
    // #ff8800 has hue 32 with high 255, hence orange.
    if (hue < 50)
        return high < 170 ? "brown" : "orange";
    if (hue < 70)
        return "orange";
    if (hue < 160)
        return "green";
    if (hue < 200)
        return "teal";
    if (hue < 255)
        return "blue";
    return "violet";
}

// Writes one to four bytes by the size of the code: U+2014 becomes E2 80 94. It does not check for
// surrogates or codes beyond U+10FFFF; entityCharacter has refused those before.
void appendUtf8(std::string &out, char32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | code >> 6);
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | code >> 12);
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | code >> 18);
        out += char(0x80 | (code >> 12 & 0x3F));
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The character an entity ("lt", "#1234", "#x4d2") stands for, or nothing for one this reader does not know
// or one that names no character (a zero, a surrogate, beyond U+10FFFF): that stays as it was written.
std::optional<char32_t> entityCharacter(std::string_view name) {
    if (name == "lt")
        return U'<';
    if (name == "gt")
        return U'>';
    if (name == "amp")
        return U'&';
    if (name == "quot")
        return U'"';
    if (name == "apos")
        return U'\'';
    if (name == "nbsp")
        return U'\u00A0';
    if (name == "ndash")
        return U'\u2013';
    if (name == "mdash")
        return U'\u2014';
    if (name == "laquo")
        return U'\u00AB';
    if (name == "raquo")
        return U'\u00BB';
    if (name == "hellip")
        return U'\u2026';
    if (name.size() < 2 || name.front() != '#')
        return std::nullopt;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    // Eight digits are the most that cannot overflow the 32-bit sum below: FFFFFFFF still fits,
    // and the range test after the loop then refuses it.
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    std::uint32_t code = 0;
    for (const char c : digits) {
        const int digit = hex ? hexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0)
            return std::nullopt;
        // For "#x4d2" the sum goes 4, 77, 1234.
        code = code * (hex ? 16 : 10) + std::uint32_t(digit);
    }
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    return char32_t(code);
}

// `text` with its entities decoded.
std::string decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            const std::size_t semicolon = text.find(';', i + 1);
            // The name must have 1 to 11 characters, which is room for "#x" and eight digits. A
            // bare "&" far from a semicolon stays an ordinary character.
            if (semicolon != std::string_view::npos && semicolon > i + 1 && semicolon - i <= 12) {
                if (const auto code = entityCharacter(text.substr(i + 1, semicolon - i - 1))) {
                    appendUtf8(out, *code);
                    // The decoding goes on after the semicolon and never looks at its own output
                    // again, so "&amp;lt;" gives the text "&lt;" and not "<".
                    i = semicolon;
                    continue;
                }
            }
        }
        out += text[i];
    }
    return out;
}

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == ':' || c == '_';
}

// Expects what follows the element's name inside the tag. Names come out in lower case, values
// keep their case with entities decoded, and an attribute without "=" gets an empty value. Slashes
// between attributes, such as the one of a self-closing tag, are skipped.
std::vector<Attribute> attributesOf(std::string_view tag) {
    std::vector<Attribute> out;
    std::size_t i = 0;
    while (i < tag.size()) {
        while (i < tag.size() && (isSpace(tag[i]) || tag[i] == '/'))
            ++i;
        const std::size_t nameStart = i;
        while (i < tag.size() && !isSpace(tag[i]) && tag[i] != '=' && tag[i] != '/')
            ++i;
        // No name was read although characters may remain, as with a stray "=". Stopping here
        // keeps the outer loop from turning forever on the same character.
        if (i == nameStart)
            break;
        Attribute a{lower(tag.substr(nameStart, i - nameStart)), {}};
        while (i < tag.size() && isSpace(tag[i]))
            ++i;
        if (i < tag.size() && tag[i] == '=') {
            ++i;
            while (i < tag.size() && isSpace(tag[i]))
                ++i;
            if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
                const char quote = tag[i];
                // A quote that is never closed takes the rest of the tag as its value.
                const std::size_t end = std::min(tag.find(quote, i + 1), tag.size());
                a.value = decoded(tag.substr(i + 1, end - i - 1));
                i = end + 1;
            } else {
                const std::size_t start = i;
                while (i < tag.size() && !isSpace(tag[i]))
                    ++i;
                a.value = decoded(tag.substr(start, i - start));
            }
        }
        out.push_back(std::move(a));
    }
    return out;
}

// Elements whose content is never text to show, whose end the tokenizer looks for directly.
bool isRawTextElement(std::string_view name) {
    return among(name, {"script", "style"});
}

// These have no end tag, so start() takes them off the stack at once. Left there, they would pile
// up and push real elements beyond the reach of their end tags.
bool isVoidElement(std::string_view name) {
    return among(name, {"br", "img", "hr", "meta", "link", "input", "area", "base", "col", "wbr", "source",
                        "track", "embed", "param"});
}

} // namespace

// Takes the name without "&" and ";". An unknown entity is put back together as it was written, so
// no text is lost.
std::string entityText(std::string_view name) {
    std::string out;
    if (const auto code = entityCharacter(name))
        appendUtf8(out, *code);
    else
        out.append("&").append(name).append(";");
    return out;
}

// Accepts "#rgb", "#rrggbb" or a colour name, in either case and with blanks around it. An empty
// result means that there is no palette colour to apply: a malformed or very dark hex value, or an
// unknown name.
std::string paletteColourOf(std::string_view colour) {
    const std::string value = lower(trimmed(colour));
    if (!value.empty() && value.front() == '#') {
        const std::string_view hex = std::string_view(value).substr(1);
        if (hex.size() != 3 && hex.size() != 6)
            return {};
        std::array<int, 3> rgb{};
        for (std::size_t k = 0; k < 3; ++k) {
            // In the short form each digit serves twice: "#f80" reads as ff, 88, 00, that is (255,
            // 136, 0). In the long form digits 2k and 2k + 1 make one channel.
            const int high = hexDigit(hex[hex.size() == 3 ? k : 2 * k]);
            const int low = hexDigit(hex[hex.size() == 3 ? k : 2 * k + 1]);
            if (high < 0 || low < 0)
                return {};
            rgb[k] = high * 16 + low;
        }
        return std::string(paletteOfRgb(rgb[0], rgb[1], rgb[2]));
    }
    return std::string(dsl::knownPaletteColour(QString::fromStdString(value)).value_or(std::string_view()));
}

void ElementMarkup::open(Element &element, markup::Tag tag, std::string_view value) {
    if (m_openTags >= kMostOpenTags)
        return;
    const bool valued = tag == markup::Tag::Colour || tag == markup::Tag::Ref || tag == markup::Tag::Label;
    const bool pending = std::any_of(m_pendingOpens.begin(), m_pendingOpens.end(),
                                     [tag](const PendingOpen &p) { return p.tag == tag; });
    if (!valued && (pending || m_writer.isOpen(tag)))
        return; // already so: nesting it again says nothing more
    // Written with the first text inside it, so that a blank or a line break before that text stays outside.
    const int serial = ++m_serial;
    // The serial number ties the pending entry to its element, so that closeFrom can tell whether
    // the tag has been written yet. Entries stay in the order of opening, which closeFrom relies
    // on when it erases a tail.
    m_pendingOpens.push_back({tag, std::string(value), serial});
    element.opened.push_back({tag, serial});
    ++m_openTags;
}

// The markup of the elements from `from` up ends: the first of it closes all that was opened after it, and
// what was never written is forgotten.
void ElementMarkup::closeFrom(std::size_t from) {
    for (std::size_t k = from; k < m_stack.size(); ++k) {
        const Element &element = m_stack[k];
        if (element.opened.empty())
            continue;
        const Opened first = element.opened.front();
        const auto pending = std::find_if(m_pendingOpens.begin(), m_pendingOpens.end(),
                                          [&](const PendingOpen &p) { return p.serial == first.serial; });
        if (pending != m_pendingOpens.end()) {
            // Pending tags are written all together, so if this one is still waiting, so is
            // everything opened after it. An element without visible text thus leaves no empty
            // tags behind: "<b><i></i></b>" writes nothing.
            m_pendingOpens.erase(pending, m_pendingOpens.end());
        } else {
            flushRun();
            m_writer.close(first.tag);
            // The first tag was written already, so whatever still waits was opened later, inside
            // it, and ends with it.
            m_pendingOpens.clear();
        }
        break;
    }
    // Only tags that open() accepted are in these lists, so the count falls by exactly what it
    // rose. The elements themselves stay on the stack; the caller removes them.
    for (std::size_t k = from; k < m_stack.size(); ++k)
        m_openTags -= int(m_stack[k].opened.size());
}

// Handles the line layout first, then the markup, then the stack. An element without any markup of
// its own is pushed too, so that its end tag finds it and not an outer one of the same name. The
// name must be in lower case.
void ElementMarkup::start(std::string_view name, const std::vector<Attribute> &attributes, bool selfClosing) {
    const bool html = m_dialect == Dialect::Html;
    const bool xdxf = m_dialect == Dialect::Xdxf;
    Element element{std::string(name), {}, false, false};
    // XDXF's <rref> holds the name of a sound or picture file: no more text than an <img> is.
    if (isRawTextElement(name) || (xdxf && name == "rref"))
        element.skipsText = true;
    if (name == "br") {
        lineBreak();
    } else if ((html && among(name, {"p", "div", "li", "tr", "table", "ul", "ol", "dl", "dt", "dd", "h1",
                                     "h2", "h3", "h4", "h5", "h6", "blockquote", "pre", "hr"})) ||
               (xdxf && among(name, {"def", "blockquote"}))) {
        blockBoundary();
    } else if (html && among(name, {"td", "th"})) {
        // Cells of a row share a line, parted by one blank: "<td>a</td><td>b</td>" reads "a b".
        if (m_lineHasContent)
            m_pendingSpace = true;
    }
    // While a label is being captured only its plain text is gathered, so elements inside it open
    // no markup.
    if (!m_capturing && !skipping()) {
        using markup::Tag;
        if (among(name, {"b", "strong"}) || (xdxf && name == "k"))
            open(element, Tag::Bold);
        else if (among(name, {"i", "em", "cite", "var", "dfn"}))
            open(element, Tag::Italic);
        else if (among(name, {"u", "ins"}))
            open(element, Tag::Underline);
        else if (xdxf && name == "c")
            open(element, Tag::Colour, [&] {
                const std::string *c = attribute(attributes, "c");
                return c ? paletteColourOf(*c) : std::string("green");
            }());
        else if (xdxf && name == "ex")
            open(element, Tag::Example);
        else if (xdxf && name == "co")
            open(element, Tag::Comment);
        else if (xdxf && name == "tr")
            open(element, Tag::Transcription);
        else if (xdxf && name == "kref") {
            const std::string *target = attribute(attributes, "k");
            open(element, Tag::Ref, target ? *target : std::string());
        } else if (html && name == "a") {
            const std::string *href = attribute(attributes, "href");
            // Only a link to another headword stays one; any other address is left out, its text kept.
            if (href && lower(href->substr(0, 8)) == "bword://" && href->size() > 8)
                open(element, Tag::Ref, href->substr(8));
        } else if (among(name, {"abr", "abbr", "acronym"})) {
            const std::string *title = attribute(attributes, "title");
            if (title && !trimmed(*title).empty()) {
                open(element, Tag::Label, trimmed(*title));
            } else if (m_openTags < kMostOpenTags) {
                // Without a title the element's own text has to serve as the label's value. That
                // is known only at its end, so text() collects it in m_label and endLabel writes
                // it.
                element.captureLabel = true;
                m_capturing = true;
                m_label.clear();
            }
        }
        if (name == "font" || name == "span") {
            const std::string *colour = attribute(attributes, "color");
            if (!colour)
                colour = attribute(attributes, "foreground");
            if (!colour)
                colour = attribute(attributes, "fgcolor");
            // The colour attributes take precedence over the style's colour, which is read only
            // when they give nothing.
            std::string value = colour ? *colour : std::string();
            if (const std::string *style = attribute(attributes, "style")) {
                if (value.empty())
                    value = styleProperty(*style, "color");
                const std::string weight = styleProperty(*style, "font-weight");
                if (weight == "bold" || weight == "bolder" || weight == "700" || weight == "800" ||
                    weight == "900")
                    open(element, Tag::Bold);
                const std::string fontStyle = styleProperty(*style, "font-style");
                if (fontStyle == "italic" || fontStyle == "oblique")
                    open(element, Tag::Italic);
                if (styleProperty(*style, "text-decoration").find("underline") != std::string::npos)
                    open(element, Tag::Underline);
            }
            if (const std::string *weight = attribute(attributes, "weight"))
                if (among(lower(*weight), {"bold", "heavy", "ultrabold", "semibold", "700", "800", "900"}))
                    open(element, Tag::Bold);
            // The style attribute is read in two ways: above as CSS declarations, here as a single
            // word. Asking for the same tag twice does no harm, as open() ignores one already open
            // or pending.
            if (const std::string *style = attribute(attributes, "style"))
                if (among(lower(*style), {"italic", "oblique"}))
                    open(element, Tag::Italic);
            if (const std::string *underline = attribute(attributes, "underline"))
                if (lower(*underline) != "none")
                    open(element, Tag::Underline);
            const std::string palette = value.empty() ? std::string() : paletteColourOf(value);
            if (!palette.empty())
                open(element, Tag::Colour, palette);
        }
    }
    if (selfClosing || (html && isVoidElement(name))) {
        // Pushed for a moment only, because closeFrom works on the stack. It withdraws the tags
        // just opened, since no text can follow inside this element.
        m_stack.push_back(std::move(element));
        closeFrom(m_stack.size() - 1);
        if (m_stack.back().captureLabel)
            m_capturing = false;
        m_stack.pop_back();
        return;
    }
    // Counted after the return above, so a self-closing element never starts a skip that no end
    // tag would finish.
    if (element.skipsText)
        ++m_skipping;
    m_stack.push_back(std::move(element));
}

void ElementMarkup::end(std::string_view name) {
    const bool html = m_dialect == Dialect::Html;
    const bool block = (html && among(name, {"p", "div", "li", "tr", "table", "ul", "ol", "dl", "dt", "dd",
                                             "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "pre"})) ||
                       (m_dialect == Dialect::Xdxf && among(name, {"def", "blockquote"}));
    const std::size_t reach = std::min(m_stack.size(), kEndTagReach);
    std::size_t found = m_stack.size();
    for (std::size_t k = 0; k < reach; ++k) {
        if (m_stack[m_stack.size() - 1 - k].name == name) {
            found = m_stack.size() - 1 - k;
            break;
        }
    }
    // For "<b><i>x</b>y</i>" the end of "b" also takes "i" off the stack, so "y" is plain and the
    // later "</i>" finds nothing to close.
    if (found < m_stack.size()) {
        // The element and any left open inside it end here.
        closeFrom(found);
        for (std::size_t k = found; k < m_stack.size(); ++k) {
            const Element &element = m_stack[k];
            // Each removed element gives back its share of the count, including those closed only
            // through an outer end tag. Otherwise the text after it would stay hidden.
            if (element.skipsText)
                --m_skipping;
            if (element.captureLabel && m_capturing)
                endLabel();
        }
        m_stack.erase(m_stack.begin() + std::ptrdiff_t(found), m_stack.end());
    }
    if (block) // even a stray end of a block ends its line, as browsers show it
        blockBoundary();
}

void ElementMarkup::endLabel() {
    m_capturing = false;
    const std::string label = std::string(trimmed(m_label));
    if (!label.empty()) {
        // The order matters: the blank or breaks due go first, then the tags opened before the
        // label, then the run, so that the label comes after all earlier text.
        settle();
        writePendingOpens();
        flushRun();
        m_writer.open(markup::Tag::Label, label).text(label).close(markup::Tag::Label);
        m_any = m_lineHasContent = true;
        // A blank at the end of the captured text was trimmed off the label and is owed to the
        // text after it.
        m_pendingSpace = m_label.back() == ' ';
    }
    m_label.clear();
}

void ElementMarkup::writePendingOpens() {
    if (m_pendingOpens.empty())
        return;
    // Text gathered so far precedes these tags and must be written outside them.
    flushRun();
    for (const PendingOpen &p : m_pendingOpens)
        m_writer.open(p.tag, p.value);
    m_pendingOpens.clear();
}

void ElementMarkup::lineBreak() {
    if (m_capturing || skipping())
        return;
    // Breaks before the first visible text are dropped. Later ones are counted, so two "<br>" in a
    // row leave an empty line.
    if (m_any)
        ++m_pendingBreaks;
    m_pendingSpace = false;
    m_lineHasContent = false;
}

void ElementMarkup::blockBoundary() {
    if (m_capturing || skipping())
        return;
    // Only a line with content is ended, so adjoining boundaries such as "</p><p>" make one break
    // and nested blocks add no empty lines.
    if (m_lineHasContent)
        lineBreak();
}

void ElementMarkup::flushRun() {
    if (!m_run.empty()) {
        m_writer.text(m_run);
        m_run.clear();
    }
}

// What is pending before the next visible text goes to the article: line breaks, or a blank.
void ElementMarkup::settle() {
    // A break replaces a pending blank, so no line ends or begins with one. Breaks that no visible
    // text follows are never written.
    if (m_pendingBreaks > 0) {
        flushRun();
        for (; m_pendingBreaks > 0; --m_pendingBreaks)
            m_writer.newLine();
    } else if (m_pendingSpace && m_lineHasContent) {
        m_run += ' ';
    }
    m_pendingSpace = false;
}

// Called byte by byte. After the first byte of a multi-byte character nothing is pending, so its
// other bytes join the same run unparted.
void ElementMarkup::writeVisible(char c) {
    settle();
    writePendingOpens();
    m_run += c;
    m_any = m_lineHasContent = true;
}

void ElementMarkup::text(std::string_view utf8) {
    if (skipping())
        return;
    if (m_capturing) {
        // Inside a label any run of blanks, newlines included, becomes one blank, and leading ones
        // are dropped.
        for (const char c : utf8)
            if (!isSpace(c) || (!m_label.empty() && m_label.back() != ' '))
                m_label += isSpace(c) ? ' ' : c;
        return;
    }
    const bool html = m_dialect == Dialect::Html;
    for (const char c : utf8) {
        // Outside the Html dialect a newline in the source is a real line break; in Html it is a
        // blank like the others.
        if (c == '\n' && !html) {
            lineBreak();
        } else if (isSpace(c)) {
            if (m_lineHasContent)
                m_pendingSpace = true;
        } else {
            writeVisible(c);
        }
    }
}

std::string ElementMarkup::finish() {
    flushRun();
    std::string out = m_writer.finish();
    // Without any visible text the article is empty, whatever the writer returned.
    if (!m_any)
        return {};
    return out;
}

// Tags are found in the raw bytes and entities decoded only in the text between them, so
// "&lt;b&gt;" shows as "<b>" and never acts as a tag. textStart marks the first byte not yet
// handed on; each branch that consumes a tag moves it along with i.
std::string markupOfTaggedText(QByteArrayView bytes, Dialect dialect) {
    const std::string_view in(bytes.data(), std::size_t(bytes.size()));
    ElementMarkup builder(dialect);
    std::size_t textStart = 0;
    auto flushText = [&](std::size_t end) {
        if (end > textStart)
            builder.text(decoded(in.substr(textStart, end - textStart)));
    };
    std::size_t i = 0;
    while (i < in.size()) {
        if (in[i] != '<') {
            ++i;
            continue;
        }
        const char next = i + 1 < in.size() ? in[i + 1] : '\0';
        const bool letter = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
        if (!letter && next != '/' && next != '!' && next != '?') {
            ++i; // a "<" that begins no tag is text
            continue;
        }
        if (in.substr(i, 4) == "<!--") {
            flushText(i);
            const std::size_t end = in.find("-->", i + 4);
            // A comment that never ends swallows the rest of the input.
            i = end == std::string_view::npos ? in.size() : end + 3;
            textStart = i;
            continue;
        }
        const std::size_t end = in.find('>', i + 1);
        if (end == std::string_view::npos)
            break; // not a tag after all: the rest is text
        flushText(i);
        std::string_view tag = in.substr(i + 1, end - i - 1);
        i = end + 1;
        textStart = i;
        // The tag cannot be empty here: the character after "<" was checked above and is not ">",
        // so front() has something to read.
        if (tag.front() == '!' || tag.front() == '?')
            continue; // a declaration or a processing instruction
        const bool closing = tag.front() == '/';
        if (closing)
            tag.remove_prefix(1);
        std::size_t n = 0;
        while (n < tag.size() && isNameCharacter(tag[n]))
            ++n;
        const std::string name = lower(tag.substr(0, n));
        if (name.empty())
            continue;
        if (closing) {
            builder.end(name);
            continue;
        }
        const bool selfClosing = !tag.empty() && tag.back() == '/';
        builder.start(name, attributesOf(tag.substr(n)), selfClosing);
        if (isRawTextElement(name) && !selfClosing) {
            // Its content is not markup: nothing in it ends it but its own end tag.
            std::size_t close = i;
            for (;;) {
                close = in.find("</", close);
                if (close == std::string_view::npos || lower(in.substr(close + 2, name.size())) == name)
                    break;
                close += 2;
            }
            // Without an end tag the rest is dropped as the element's content; moving textStart to
            // the end keeps the last flush from showing it.
            if (close == std::string_view::npos) {
                i = textStart = in.size();
                break;
            }
            // The end tag is left for the main loop, whose call of end() takes the element off the
            // stack and ends the skipping.
            i = textStart = close;
        }
    }
    flushText(in.size());
    return builder.finish();
}

} // namespace store::tagged
