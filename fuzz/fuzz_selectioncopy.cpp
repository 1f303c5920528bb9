// Copying a selection of the article card on any card and any selection: the RTF writer and the whole
// clipboard payload (RTF, HTML, plain text). Input: anchor and position (two little-endian 16-bit numbers,
// taken modulo the document length), the window-text colour (three bytes), then a card as in fuzzinput.h.
#include "fuzz/fuzzgui.h"
#include "ui/card/articledocument.h"
#include "ui/card/selectioncopy.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace {

constexpr std::size_t kHeaderSize = 7;

// Groups balance and every byte is 7-bit: what any RTF reader needs to get through the text at all.
void checkRtf(const QByteArray &rtf) {
    fuzz::check(rtf.startsWith("{\\rtf1") && rtf.endsWith("}\n"), "RTF document frame");
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf.at(i);
        fuzz::check(static_cast<unsigned char>(c) < 0x80, "RTF is 7-bit");
        if (c == '\\') {
            ++i; // a control symbol's character is not a group mark
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            --depth;
            fuzz::check(depth > 0 || i == rtf.size() - 2, "the outer group closes last");
        }
    }
    fuzz::check(depth == 0, "RTF groups balance");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::startGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < kHeaderSize)
        return 0;
    const int anchor = data[0] | (data[1] << 8);
    const int position = data[2] | (data[3] << 8);
    const QColor windowText(data[4], data[5], data[6]);
    const fuzz::ArticleInput input = fuzz::readArticleInput(data + kHeaderSize, size - kHeaderSize);

    QTextDocument doc;
    card::fillArticle(doc, input.headword, input.article);
    const int length = doc.characterCount();
    QTextCursor selection(&doc);
    selection.setPosition(anchor % length);
    selection.setPosition(position % length, QTextCursor::KeepAnchor);

    checkRtf(card::selectionToRtf(selection, windowText));
    const std::unique_ptr<QMimeData> mime = card::mimeDataForSelection(selection, windowText);
    fuzz::check(mime->hasFormat(QString::fromLatin1(card::kRtfMimeType)) && mime->hasHtml() &&
                    mime->hasText(),
                "every clipboard format present");
    checkRtf(mime->data(QString::fromLatin1(card::kRtfApplicationMimeType)));
    fuzz::check(mime->text() == selection.selection().toPlainText(), "plain text is the selection");
    return 0;
}
