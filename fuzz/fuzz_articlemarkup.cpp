// The article markup on arbitrary bytes: reading never fails and keeps every letter of text that is not a
// tag, the plain text is the parse's, and what the writer makes of the runs reads back as the same runs.
#include "fuzz/fuzzinput.h"
#include "store/core/articlemarkup.h"

#include <string>

namespace mk = store::markup;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string article =
        std::string(1, mk::kMarker) + std::string(reinterpret_cast<const char *>(data), size);
    const std::vector<mk::Line> lines = mk::parse(article);
    fuzz::check(!lines.empty(), "an article has at least one line");

    std::string joined;
    std::size_t units = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            joined += '\n';
        joined.append(std::size_t(lines[i].indent), '\t');
        for (const mk::Span &span : lines[i].spans) {
            fuzz::check(!span.text.empty(), "no empty run");
            joined += span.text;
            units += span.text.size();
        }
    }
    fuzz::check(mk::plainText(article) == joined, "the plain text is the runs' text");
    fuzz::check(units <= size, "reading adds no text");

    // Written again run by run, the article has the same plain text.
    mk::MarkupWriter writer;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            writer.newLine(lines[i].indent);
        else
            writer.text(std::string(std::size_t(lines[i].indent), '\t'));
        for (const mk::Span &span : lines[i].spans) {
            const std::pair<std::uint32_t, mk::Tag> styles[] = {
                {mk::Bold, mk::Tag::Bold},           {mk::Italic, mk::Tag::Italic},
                {mk::Underline, mk::Tag::Underline}, {mk::Example, mk::Tag::Example},
                {mk::Comment, mk::Tag::Comment},     {mk::Transcription, mk::Tag::Transcription}};
            for (const auto &[bit, tag] : styles)
                if (span.styles & bit)
                    writer.open(tag);
            if (!span.colour.empty())
                writer.open(mk::Tag::Colour, span.colour);
            if (!span.label.empty())
                writer.open(mk::Tag::Label, span.label);
            if (!span.ref.empty())
                writer.open(mk::Tag::Ref, span.ref);
            writer.text(span.text);
            for (const auto &[bit, tag] : styles)
                writer.close(tag);
            writer.close(mk::Tag::Colour).close(mk::Tag::Label).close(mk::Tag::Ref);
        }
    }
    fuzz::check(mk::plainText(writer.finish()) == joined, "written again, the same plain text");
    return 0;
}
