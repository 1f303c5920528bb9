// Builds the article card's content (headword, article text, closing rule) into a QTextDocument.
// Widget-free and stateless: every function works on the document it is given, on the caller's thread.
#pragma once

#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextFormat>

#include <optional>

class QTextDocument;

namespace card {

// Text styles of the card's style sheet; the numbers are the style indexes.
enum TextStyle : int {
    NormalText = 0, // the article text
    Heading = 1,
    Subheading = 2, // the headword
    Keywords = 3,
    Jump1 = 4,
    Jump2 = 5,
};
constexpr int kTextStyleCount = 6;

// Paragraph styles of the card's style sheet.
enum ParagraphStyle : int {
    LeftParagraph = 0, // every line of the card and the rule
    CenteredParagraph = 1,
};
constexpr int kParagraphStyleCount = 2;

// How CR, LF and their pairs split a text: the headword keeps them inside one paragraph,
// the article turns each into a paragraph of its own.
enum class BreakMode {
    SingleParagraph,
    Paragraph,
};

// Format properties that record the style sheet's structure inside the document, so that the
// viewer, the clipboard writer and the tests can read it back without guessing from looks.
enum ArticleProperty : int {
    // int, on character formats: index of the text style the run was written in
    TextStyleProperty = QTextFormat::UserProperty + 0x5300,
    // int, on block formats: index of the paragraph style
    ParagraphStyleProperty,
    // bool, on the character format of a U+2028 line separator: the line after it carries a
    // page-break mark. A mark on a new paragraph is the block's PageBreak_AlwaysBefore policy.
    PageBreakLineProperty,
    // int, on character formats of a marked article: the run's markup styles (store::markup::Style).
    MarkupStylesProperty,
};

// The anchors of a marked article: a reference leads to a headword of the same direction, a label
// carries its full form (also as the run's tool tip).
inline constexpr const char *kReferenceScheme = "ref";
inline constexpr const char *kLabelScheme = "label";
QString referenceHref(const QString &headword);
// The headword a reference's href leads to; empty for any other href.
QString referenceTarget(const QString &href);

constexpr int kDefaultTabStopPx = 48;
constexpr int kDocumentMarginPx = 5;
constexpr int kRuleInsetPx = 5;
constexpr int kRuleSpaceAbovePx = 5;
inline constexpr const char *kArticleFontFamily = "Palatino Linotype";

// The style sheet. Style 0 carries no foreground colour: it is painted in the viewer's text
// colour, the system's window-text colour, and so follows the desktop's colour scheme.
QString textStyleName(int textStyle);
QTextCharFormat textStyleFormat(int textStyle);
QString paragraphStyleName(int paragraphStyle);
QTextBlockFormat paragraphStyleFormat(int paragraphStyle);

// Puts the document-wide settings in place: 5 px margin, default tab stops every 48 px, the
// article font as default, no undo history. Idempotent; the fill functions call it themselves.
void prepareArticleDocument(QTextDocument &doc);

// Appends a text in the given text style and paragraph style 0. Its first line starts a new
// paragraph; the break characters inside it become line breaks (U+2028 inside the block) or new
// blocks according to mode; a form feed marks the next line with a page break. A leading U+FEFF is
// dropped; a leading U+FFFE is dropped and every following UTF-16 unit is byte-swapped.
void appendText(QTextDocument &doc, const QString &text, int textStyle, BreakMode mode);

// Appends the closing horizontal rule as a block of its own: a 1 px line from 5 px inside the
// left edge of the text area to 5 px inside its right edge, 5 px below the line above it.
void appendRule(QTextDocument &doc);

// Appends an article that holds markup (store/core/articlemarkup.h), the marker already seen:
// each of its lines a paragraph, its runs in the normal style with their emphasis, palette colour,
// the own colours of examples, comments and transcription, references as links and labels with
// their full form as tool tip. Nothing in it can load a resource or run anything: the document is
// built run by run, never from HTML.
void appendMarkedArticle(QTextDocument &doc, const QString &article);
// Whether an article (as the card gets it) holds markup.
bool isMarkedArticle(const QString &article);

// Appends the whole card: the headword in the subheading style, single-paragraph mode; the article
// in the normal style, paragraph mode (or as marked text); the rule. A missing value is shown as an
// empty text.
void fillArticle(QTextDocument &doc, const std::optional<QString> &headword,
                 const std::optional<QString> &article);

// True when the block is the card's horizontal rule.
bool isRuleBlock(const QTextBlockFormat &format);

} // namespace card
