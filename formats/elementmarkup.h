// Articles written in tags — StarDict's HTML (h) and Pango (g) fields, XDXF inside a StarDict x field or an
// .xdxf file — turned into the store's article markup (store/core/articlemarkup.h). Only what the markup can
// say is kept: emphasis, a colour of the palette, examples, comments, transcription, labels, references to
// other headwords, and line breaks. Everything else gives its text alone: a link to anywhere but another
// headword, a picture, a frame, an object or a table cell is at most its visible text; scripts and styles
// give nothing. No address, file name or script can reach the article.
//
// The reading is a loop over a stack of open elements, never a recursion, and it looks back at most a few
// elements for an end tag: time and memory stay linear in the input however deep the nesting.
#pragma once

#include <QByteArrayView>
#include <QString>

#include "store/core/articlemarkup.h"

#include <string>
#include <string_view>
#include <vector>

namespace store::tagged {

enum class Dialect {
    Html,  // line ends of the source are blanks; blocks and <br> break lines
    Pango, // line ends of the source are line ends
    Xdxf,  // as Pango, with XDXF's elements (<tr> is a transcription, not a table row)
};

struct Attribute {
    std::string name;  // lower case
    std::string value; // UTF-8, entities decoded
};

// Builds one marked article from elements and text, as a tokenizer or an XML reader finds them.
class ElementMarkup {
public:
    explicit ElementMarkup(Dialect dialect) : m_dialect(dialect) {}

    // `name` in lower case. A void or self-closing element gets no end().
    void start(std::string_view name, const std::vector<Attribute> &attributes, bool selfClosing = false);
    void end(std::string_view name);
    // Text with its entities already decoded.
    void text(std::string_view utf8);
    // The marked article; empty when the elements held no visible text at all.
    std::string finish();

private:
    struct Opened {
        markup::Tag tag;
        int serial;
    };
    struct PendingOpen {
        markup::Tag tag;
        std::string value;
        int serial;
    };
    struct Element {
        std::string name;
        std::vector<Opened> opened; // the markup this element opened, in order
        bool skipsText = false;     // script, style: its text is never shown
        bool captureLabel = false;  // a label whose full form is its own text
    };
    void open(Element &element, markup::Tag tag, std::string_view value = {});
    void closeFrom(std::size_t from);
    void endLabel();
    void writePendingOpens();
    void lineBreak();
    void blockBoundary();
    void flushRun();
    void settle();
    void writeVisible(char c);
    bool skipping() const { return m_skipping > 0; }

    Dialect m_dialect;
    markup::MarkupWriter m_writer;
    std::vector<Element> m_stack;
    int m_skipping = 0;
    int m_openTags = 0;
    int m_serial = 0;
    std::vector<PendingOpen> m_pendingOpens; // opened, but written only with the first text inside
    std::string m_run;                       // visible text not yet handed to the writer
    bool m_any = false;
    bool m_lineHasContent = false;
    bool m_pendingSpace = false;
    int m_pendingBreaks = 0;
    bool m_capturing = false;
    std::string m_label;
};

// HTML, Pango or XDXF text as a marked article (empty when it shows no text): tags read forgivingly, the
// common character entities decoded, comments dropped. A "<" that begins no tag is text.
std::string markupOfTaggedText(QByteArrayView in, Dialect dialect);

// The text an entity stands for ("nbsp", "mdash", "#1234", "#x4d2") in UTF-8, or the entity as written
// ("&name;") when this reader knows no character by that name.
std::string entityText(std::string_view name);

// The palette colour for a colour as HTML, Pango or XDXF write it (a name, "#rgb" or "#rrggbb"): empty for
// black, unknown names and what cannot be read, so that text keeps its own colour.
std::string paletteColourOf(std::string_view colour);

} // namespace store::tagged
