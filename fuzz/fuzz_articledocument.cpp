// The article card's document built from any headword and article (layout of the input in fuzzinput.h):
// into a fresh document, and again into the same document after clearing it, as the card window does.
#include "fuzz/fuzzgui.h"
#include "ui/card/articledocument.h"

#include <QTextBlock>
#include <QTextDocument>

namespace {

void checkCard(const QTextDocument &doc) {
    fuzz::check(card::isRuleBlock(doc.lastBlock().blockFormat()), "the card ends with its rule");
    int rules = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        fuzz::check(block.blockFormat().hasProperty(card::ParagraphStyleProperty), "every paragraph styled");
        rules += card::isRuleBlock(block.blockFormat()) ? 1 : 0;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            fuzz::check(it.fragment().charFormat().hasProperty(card::TextStyleProperty), "every run styled");
    }
    fuzz::check(rules == 1, "one rule");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::startGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const fuzz::ArticleInput input = fuzz::readArticleInput(data, size);

    QTextDocument doc;
    card::fillArticle(doc, input.headword, input.article);
    checkCard(doc);
    const QString plain = doc.toPlainText();

    doc.clear();
    card::prepareArticleDocument(doc);
    card::fillArticle(doc, input.headword, input.article);
    checkCard(doc);
    fuzz::check(doc.toPlainText() == plain, "a cleared document takes the same card");
    return 0;
}
