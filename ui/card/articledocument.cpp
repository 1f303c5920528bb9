/*
 * Writes dictionary articles into a QTextDocument, one line at a time. fillArticle sets the
 * document up, then appends the headword, the article and a closing rule; the article goes through
 * appendText when plain and through appendMarkedArticle when it starts with the marker. Both paths
 * begin each line with startLine, which opens a block or inserts a line separator. Custom
 * properties on the formats record which style was used, and isUntouched depends on one of them to
 * tell a written empty paragraph from a fresh document.
 */
#include "ui/card/articledocument.h"

#include "store/core/articlemarkup.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLength>
#include <QTextOption>
#include <QUrl>
#include <QtEndian>

#include <array>

namespace card {

namespace {

struct TextStyleRule {
    const char *name;
    int pointSize;
    bool bold;
    bool italic;
    bool underline;
    bool hyperlink;
    // When false, the foreground is left unset and the text takes the colour of the view's
    // palette.
    bool hasColour;
    QColor colour;
};

// A style number is the position in this table, so the rows must stay in the order of the style
// constants.
const std::array<TextStyleRule, kTextStyleCount> &textStyleRules() {
    static const std::array<TextStyleRule, kTextStyleCount> rules{{
        {"Normal text", 10, false, false, false, false, false, QColor()},
        {"Heading", 11, true, false, false, false, true, QColor(0, 0, 0)},
        {"Subheading", 10, true, false, false, false, true, QColor(0, 0, 128)},
        {"Keywords", 10, false, true, false, false, true, QColor(128, 0, 0)},
        {"Jump 1", 10, false, false, true, true, true, QColor(0, 128, 0)},
        {"Jump 2", 10, false, false, true, true, true, QColor(0, 128, 0)},
    }};
    return rules;
}

int validTextStyle(int textStyle) {
    return textStyle >= 0 && textStyle < kTextStyleCount ? textStyle : NormalText;
}

int validParagraphStyle(int paragraphStyle) {
    return paragraphStyle >= 0 && paragraphStyle < kParagraphStyleCount ? paragraphStyle : LeftParagraph;
}

// How the next line of a text begins.
enum class LineStart {
    NewParagraph,
    LineBreak,
};

// The break-like characters a form feed looks back to; a TAB counts as a CR.
enum class EarlierBreak {
    None,
    CarriageReturnLike,
    LineSeparatorLike,
    ParagraphSeparator,
};

constexpr char16_t kTab = 9;
constexpr char16_t kLineFeed = 10;
constexpr char16_t kVerticalTab = 11;
constexpr char16_t kFormFeed = 12;
constexpr char16_t kCarriageReturn = 13;
constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kParagraphSeparator = 0x2029;
constexpr char16_t kByteOrderMark = 0xFEFF;
constexpr char16_t kSwappedByteOrderMark = 0xFFFE;

// In SingleParagraph mode a carriage return stays in the block as a line separator, so a headword
// of two lines is still one paragraph.
LineStart startAfterCarriageReturn(BreakMode mode) {
    return mode == BreakMode::SingleParagraph ? LineStart::LineBreak : LineStart::NewParagraph;
}

// A form feed asks for a page break but does not itself say what kind of line follows; that is
// taken from the last break-like character before it. With none before it, it starts a paragraph
// in either mode.
LineStart startAfterFormFeed(EarlierBreak earlier, BreakMode mode) {
    switch (earlier) {
    case EarlierBreak::CarriageReturnLike:
        return startAfterCarriageReturn(mode);
    case EarlierBreak::LineSeparatorLike:
        return LineStart::LineBreak;
    case EarlierBreak::ParagraphSeparator:
    case EarlierBreak::None:
        break;
    }
    return LineStart::NewParagraph;
}

QString withoutByteOrderMark(const QString &text) {
    if (text.startsWith(QChar(kByteOrderMark))) {
        return text.mid(1);
    }
    if (text.startsWith(QChar(kSwappedByteOrderMark))) {
        // The text was read with the wrong byte order; the mark says so.
        QString swapped = text.mid(1);
        // For example, U+0410 was read as 0x1004, and swapping its bytes gives 0x0410 back.
        for (QChar &unit : swapped) {
            unit = QChar(qbswap(unit.unicode()));
        }
        return swapped;
    }
    return text;
}

// A fresh or cleared document has one empty block that nobody asked for; the first paragraph we
// write takes it over instead of leaving it as an empty line at the top.
bool isUntouched(const QTextDocument &doc) {
    // A length of 1 is the block separator alone, so no text. The property test is needed because
    // an empty line written first also has that length; without it the next paragraph would take
    // that line's place.
    const QTextBlock first = doc.begin();
    return doc.blockCount() == 1 && first.length() == 1 &&
           !first.blockFormat().hasProperty(ParagraphStyleProperty);
}

void startParagraph(QTextCursor &cursor, const QTextBlockFormat &blockFormat,
                    const QTextCharFormat &charFormat) {
    if (isUntouched(*cursor.document())) {
        cursor.setBlockFormat(blockFormat);
        cursor.setBlockCharFormat(charFormat);
    } else {
        cursor.insertBlock(blockFormat, charFormat);
    }
}

void startLine(QTextCursor &cursor, LineStart start, bool pageBreak, const QTextCharFormat &charFormat) {
    if (start == LineStart::NewParagraph) {
        QTextBlockFormat blockFormat = paragraphStyleFormat(LeftParagraph);
        if (pageBreak) {
            blockFormat.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        }
        startParagraph(cursor, blockFormat, charFormat);
        return;
    }
    // A page break policy exists only for blocks, so a line inside a block carries the page break
    // as a property on its separator character.
    QTextCharFormat separatorFormat = charFormat;
    if (pageBreak) {
        separatorFormat.setProperty(PageBreakLineProperty, true);
    }
    cursor.insertText(QString(QChar(kLineSeparator)), separatorFormat);
}

} // namespace

QString textStyleName(int textStyle) {
    return QString::fromLatin1(textStyleRules()[validTextStyle(textStyle)].name);
}

QTextCharFormat textStyleFormat(int textStyle) {
    const int index = validTextStyle(textStyle);
    const TextStyleRule &style = textStyleRules()[index];
    QTextCharFormat format;
    format.setFontFamilies(QStringList{QString::fromLatin1(kArticleFontFamily)});
    format.setFontPointSize(style.pointSize);
    format.setFontWeight(style.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(style.italic);
    format.setFontUnderline(style.underline);
    if (style.hyperlink) {
        // Only the anchor flag is set here; no address goes with it, so the style by itself marks
        // a jump without a target.
        format.setAnchor(true);
    }
    if (style.hasColour) {
        format.setForeground(style.colour);
    }
    format.setProperty(TextStyleProperty, index);
    return format;
}

QString paragraphStyleName(int paragraphStyle) {
    return validParagraphStyle(paragraphStyle) == CenteredParagraph ? QStringLiteral("Centered")
                                                                    : QStringLiteral("Paragraph Style");
}

QTextBlockFormat paragraphStyleFormat(int paragraphStyle) {
    const int index = validParagraphStyle(paragraphStyle);
    QTextBlockFormat format;
    format.setAlignment(index == CenteredParagraph ? Qt::AlignHCenter : Qt::AlignLeft);
    format.setLeftMargin(0);
    format.setRightMargin(0);
    format.setTopMargin(0);
    format.setBottomMargin(0);
    format.setTextIndent(0);
    format.setIndent(0);
    format.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
    format.setProperty(ParagraphStyleProperty, index);
    return format;
}

void prepareArticleDocument(QTextDocument &doc) {
    // With undo off, the insertions that follow are not kept as undo steps.
    doc.setUndoRedoEnabled(false);
    doc.setDocumentMargin(kDocumentMarginPx);
    QTextOption option = doc.defaultTextOption();
    option.setTabStopDistance(kDefaultTabStopPx);
    doc.setDefaultTextOption(option);
    QFont font(QString::fromLatin1(kArticleFontFamily));
    font.setPointSize(textStyleRules()[NormalText].pointSize);
    doc.setDefaultFont(font);
}

// Each break character writes the line it ends and then records how the next line starts. The text
// a, CR, LF, b gives two blocks in Paragraph mode, and one block with a line separator in
// SingleParagraph mode. An empty text still writes one empty paragraph, and a break at the end
// leaves an empty last line.
void appendText(QTextDocument &doc, const QString &text, int textStyle, BreakMode mode) {
    const QString source = withoutByteOrderMark(text);
    const QTextCharFormat charFormat = textStyleFormat(textStyle);
    QTextCursor cursor(&doc);
    cursor.movePosition(QTextCursor::End);

    LineStart nextStart = LineStart::NewParagraph;
    bool nextPageBreak = false;
    // Ordinary characters do not reset this. In SingleParagraph mode a, CR, b, form feed, c
    // therefore puts c on a new line of the same block with a page break, while without the CR it
    // would open a block.
    EarlierBreak earlier = EarlierBreak::None;
    QString piece;

    // Uses the start recorded at the previous break, so the cases below must call it before they
    // change nextStart and nextPageBreak.
    const auto writeLine = [&] {
        startLine(cursor, nextStart, nextPageBreak, charFormat);
        if (!piece.isEmpty()) {
            cursor.insertText(piece, charFormat);
            piece.clear();
        }
    };

    const qsizetype length = source.size();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t unit = source.at(i).unicode();
        switch (unit) {
        case kCarriageReturn:
        case kLineFeed: {
            // CR LF and LF CR count as one break; two equal characters are two breaks and leave an
            // empty line between.
            const char16_t partner = unit == kCarriageReturn ? kLineFeed : kCarriageReturn;
            if (i + 1 < length && source.at(i + 1).unicode() == partner) {
                ++i;
            }
            writeLine();
            nextStart = startAfterCarriageReturn(mode);
            nextPageBreak = false;
            earlier = EarlierBreak::CarriageReturnLike;
            break;
        }
        case kVerticalTab:
        case kLineSeparator:
            writeLine();
            nextStart = LineStart::LineBreak;
            nextPageBreak = false;
            earlier = EarlierBreak::LineSeparatorLike;
            break;
        case kParagraphSeparator:
            writeLine();
            nextStart = LineStart::NewParagraph;
            nextPageBreak = false;
            earlier = EarlierBreak::ParagraphSeparator;
            break;
        // The earlier break stays as it is, so a second form feed in a row is treated like the
        // first.
        case kFormFeed:
            writeLine();
            nextStart = startAfterFormFeed(earlier, mode);
            nextPageBreak = true;
            break;
        // The tab stays in the text and ends no line; it only changes what a later form feed looks
        // back to.
        case kTab:
            piece += QChar(unit);
            earlier = EarlierBreak::CarriageReturnLike;
            break;
        default:
            piece += QChar(unit);
            break;
        }
    }
    writeLine();
}

void appendRule(QTextDocument &doc) {
    QTextBlockFormat blockFormat = paragraphStyleFormat(LeftParagraph);
    // This is the property Qt uses for a horizontal rule in rich text, and isRuleBlock looks for
    // it.
    blockFormat.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                            QTextLength(QTextLength::PercentageLength, 100));
    blockFormat.setLeftMargin(kRuleInsetPx);
    blockFormat.setRightMargin(kRuleInsetPx);
    blockFormat.setTopMargin(kRuleSpaceAbovePx);
    // The layout draws the rule of an empty block through its line box; a one-pixel box puts the
    // line right below the 5 px of space and keeps the block itself one pixel high.
    blockFormat.setLineHeight(1, QTextBlockFormat::FixedHeight);

    QTextCharFormat charFormat = textStyleFormat(NormalText);
    // The point size has to go, so that the 1 px size is the one that counts.
    charFormat.clearProperty(QTextFormat::FontPointSize);
    charFormat.setProperty(QTextFormat::FontPixelSize, 1);

    QTextCursor cursor(&doc);
    cursor.movePosition(QTextCursor::End);
    startParagraph(cursor, blockFormat, charFormat);
}

// Percent-encoding leaves plain ASCII, so the Latin-1 conversion loses nothing: "да" becomes
// %D0%B4%D0%B0 after the colon.
QString referenceHref(const QString &headword) {
    return QLatin1String(kReferenceScheme) + QLatin1Char(':') +
           QString::fromLatin1(QUrl::toPercentEncoding(headword));
}

// Undoes referenceHref. A link that lacks the prefix gives a null string, so a caller can tell it
// from a reference.
QString referenceTarget(const QString &href) {
    const QString prefix = QLatin1String(kReferenceScheme) + QLatin1Char(':');
    if (!href.startsWith(prefix))
        return {};
    return QUrl::fromPercentEncoding(href.mid(prefix.size()).toLatin1());
}

// The empty test comes first because front() may not be called on an empty string.
bool isMarkedArticle(const QString &article) {
    return !article.isEmpty() && article.front() == QLatin1Char(store::markup::kMarker);
}

void appendMarkedArticle(QTextDocument &doc, const QString &article) {
    namespace mk = store::markup;
    // Mid tones that read on a light and on a dark background alike.
    static const QHash<QString, QColor> palette{
        {QStringLiteral("red"), QColor(0xc0, 0x30, 0x30)},
        {QStringLiteral("green"), QColor(0x2e, 0x8b, 0x3a)},
        {QStringLiteral("blue"), QColor(0x2a, 0x62, 0xc9)},
        {QStringLiteral("brown"), QColor(0x9a, 0x62, 0x2c)},
        {QStringLiteral("violet"), QColor(0x8a, 0x4a, 0xb8)},
        {QStringLiteral("orange"), QColor(0xd0, 0x70, 0x10)},
        {QStringLiteral("teal"), QColor(0x10, 0x8a, 0x8a)},
        {QStringLiteral("grey"), QColor(0x80, 0x80, 0x80)},
    };
    const QColor exampleColour(0x2a, 0x7a, 0x9a);
    const QColor commentColour(0x80, 0x80, 0x80);
    const QColor transcriptionColour(0x9a, 0x62, 0x2c);
    const QColor linkColour(0x2a, 0x62, 0xc9);

    QTextCursor cursor(&doc);
    cursor.movePosition(QTextCursor::End);
    const QTextCharFormat normal = textStyleFormat(NormalText);
    for (const mk::Line &line : mk::parse(article.toStdString())) {
        startLine(cursor, LineStart::NewParagraph, false, normal);
        if (line.indent > 0)
            cursor.insertText(QString(line.indent, QLatin1Char('\t')), normal);
        for (const mk::Span &span : line.spans) {
            // Each span starts from the plain format, so nothing carries over from the one before.
            // The order below settles conflicts: a named colour replaces that of an example,
            // comment or transcription, and a reference replaces them all.
            QTextCharFormat format = normal;
            // Keeps the style bits themselves, since the look alone does not tell them: a comment
            // and grey text have the same colour.
            format.setProperty(MarkupStylesProperty, int(span.styles));
            if (span.styles & mk::Bold)
                format.setFontWeight(QFont::Bold);
            if (span.styles & mk::Italic)
                format.setFontItalic(true);
            if (span.styles & mk::Underline)
                format.setFontUnderline(true);
            if (span.styles & mk::Example)
                format.setForeground(exampleColour);
            if (span.styles & mk::Comment)
                format.setForeground(commentColour);
            if (span.styles & mk::Transcription) {
                format.setForeground(transcriptionColour);
                format.setFontFamilies({QStringLiteral("DejaVu Sans")}); // it has the phonetic letters
            }
            if (!span.colour.empty())
                format.setForeground(palette.value(QString::fromStdString(span.colour)));
            if (!span.label.empty()) {
                const QString full = QString::fromStdString(span.label);
                format.setToolTip(full);
                format.setAnchor(true);
                format.setAnchorHref(QLatin1String(kLabelScheme) + QLatin1Char(':') +
                                     QString::fromLatin1(QUrl::toPercentEncoding(full)));
                format.setUnderlineStyle(QTextCharFormat::DotLine);
            }
            // On a span that has a label too, the reference's address and solid underline replace
            // the label's, while the tool tip stays.
            if (!span.ref.empty()) {
                format.setAnchor(true);
                format.setAnchorHref(referenceHref(QString::fromStdString(span.ref)));
                format.setForeground(linkColour);
                format.setFontUnderline(true);
            }
            cursor.insertText(QString::fromStdString(span.text), format);
        }
    }
}

// Does not clear the document: on one with content the article is added at the end. A missing
// headword or article still takes an empty paragraph, so the headword's block is there in either
// case.
void fillArticle(QTextDocument &doc, const std::optional<QString> &headword,
                 const std::optional<QString> &article) {
    prepareArticleDocument(doc);
    appendText(doc, headword.value_or(QString()), Subheading, BreakMode::SingleParagraph);
    if (article && isMarkedArticle(*article))
        appendMarkedArticle(doc, *article);
    else
        appendText(doc, article.value_or(QString()), NormalText, BreakMode::Paragraph);
    appendRule(doc);
}

bool isRuleBlock(const QTextBlockFormat &format) {
    return format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
}

} // namespace card
