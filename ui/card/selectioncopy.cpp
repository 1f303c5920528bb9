/*
 * Turns a document selection into RTF and packs it with HTML and plain text for the clipboard. A
 * writer walks the text blocks and fragments between the selection's two ends, clips them to it
 * and appends control words to a body buffer, entering fonts and colours in tables on first use.
 * The body has to be built before the header, because the \f and \cf numbers in it are positions
 * in tables that are complete only once the last run is written.
 */
#include "ui/card/selectioncopy.h"

#include "ui/card/articledocument.h"

#include <QList>
#include <QMimeData>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>

#include <cmath>

namespace card {

namespace {

// 1 px on a 96-dpi screen is 15 twips.
constexpr int kTwipsPerPixel = 15;
constexpr double kDefaultPointSize = 10.0;

// Good for one selection: the body and both tables only grow and are never cleared.
class RtfWriter {
public:
    // The window text colour goes in first and so keeps colour number 1; m_colours.first() is
    // valid from here on.
    explicit RtfWriter(const QColor &windowText) { m_colours.append(windowText); }

    QByteArray write(const QTextCursor &selection) {
        const QTextDocument *doc = selection.document();
        // A null document or an empty selection still gives a complete RTF document, just with an
        // empty body.
        if (doc != nullptr && selection.hasSelection()) {
            writeBody(*doc, selection.selectionStart(), selection.selectionEnd());
        }
        QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n";
        rtf += fontTable();
        rtf += colourTable();
        rtf += m_body;
        rtf += "}\n";
        return rtf;
    }

private:
    void writeBody(const QTextDocument &doc, int start, int end) {
        bool firstParagraph = true;
        // The test is <= end, so a selection that stops exactly at a block's start takes that
        // block in as an empty paragraph. With blocks at 0 and 6, selecting 0 to 6 gives the first
        // text, \par and an empty second paragraph.
        for (QTextBlock block = doc.findBlock(start); block.isValid() && block.position() <= end;
             block = block.next()) {
            if (!firstParagraph) {
                m_body += "\\par\n";
            }
            writeParagraphProperties(block, block.position() >= start);
            firstParagraph = false;
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                // Clips the fragment to the selection in document positions. For a fragment at 10
                // of length 5 and a selection from 12 to 14, this takes two characters from offset
                // 2; a fragment outside the selection gives from >= to and is skipped.
                const int from = std::max(start, fragment.position());
                const int to = std::min(end, fragment.position() + fragment.length());
                if (from < to) {
                    writeRun(fragment.text().mid(from - fragment.position(), to - from),
                             fragment.charFormat());
                }
            }
        }
    }

    void writeParagraphProperties(const QTextBlock &block, bool wholeStartSelected) {
        const QTextBlockFormat format = block.blockFormat();
        // Resets paragraph and character formatting, which RTF would otherwise carry over from the
        // paragraph before.
        m_body += "\\pard\\plain";
        const Qt::Alignment alignment = format.alignment() & Qt::AlignHorizontal_Mask;
        if (alignment & Qt::AlignHCenter) {
            m_body += "\\qc";
        } else if (alignment & Qt::AlignRight) {
            m_body += "\\qr";
        } else if (alignment & Qt::AlignJustify) {
            m_body += "\\qj";
        } else {
            m_body += "\\ql";
        }
        if (isRuleBlock(format)) {
            m_body += "\\li" + twips(format.leftMargin()) + "\\ri" + twips(format.rightMargin()) + "\\sb" +
                      twips(format.topMargin()) + "\\brdrb\\brdrs\\brdrw" +
                      QByteArray::number(kTwipsPerPixel) + "\\brdrcf" +
                      QByteArray::number(colourIndex(m_colours.first()));
        }
        // Copying from the middle of a paragraph must not start with the page break that stands
        // before its beginning.
        if (wholeStartSelected && (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)) {
            m_body += "\\page";
        }
        m_body += ' ';
    }

    void writeRun(const QString &text, const QTextCharFormat &format) {
        // The braces make each run a group, so its bold, colour or size ends with it.
        m_body += "{\\f" + QByteArray::number(fontIndex(familyOf(format)));
        m_body += "\\fs" + QByteArray::number(halfPoints(format));
        const QColor colour = format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color()
                                                                               : m_colours.first();
        m_body += "\\cf" + QByteArray::number(colourIndex(colour));
        if (format.fontWeight() >= QFont::DemiBold) {
            m_body += "\\b";
        }
        if (format.fontItalic()) {
            m_body += "\\i";
        }
        if (format.fontUnderline()) {
            m_body += "\\ul";
        }
        // This space ends the last control word and is not text. Without it a run starting with
        // "5" after \cf1 would be read as \cf15.
        m_body += ' ';
        for (const QChar ch : text) {
            writeChar(ch, format);
        }
        m_body += '}';
    }

    void writeChar(QChar ch, const QTextCharFormat &format) {
        const char16_t unit = ch.unicode();
        if (unit == QChar::LineSeparator) {
            m_body += format.boolProperty(PageBreakLineProperty) ? "\\line\\page " : "\\line ";
        } else if (unit == u'\t') {
            m_body += "\\tab ";
        } else if (unit == u'\\' || unit == u'{' || unit == u'}') {
            m_body += '\\';
            m_body += char(unit);
        } else if (unit >= 0x20 && unit < 0x80) {
            m_body += char(unit);
        } else if (unit >= 0x80) {
            // RTF takes \uN with N a signed 16-bit number, followed by one fallback character.
            const int signedUnit = unit > 0x7FFF ? int(unit) - 0x10000 : int(unit);
            m_body += "\\u" + QByteArray::number(signedUnit) + '?';
        }
        // Other control characters have no place in the card's text and are left out.
    }

    static QString familyOf(const QTextCharFormat &format) {
        const QStringList families = format.fontFamilies().toStringList();
        if (!families.isEmpty() && !families.first().isEmpty()) {
            return families.first();
        }
        return QString::fromLatin1(kArticleFontFamily);
    }

    // RTF font sizes count half points. A point size wins over a pixel size, which is converted at
    // 96 dpi: 16 px is 12 pt and gives 24. With neither set the default of 10 pt gives 20.
    static int halfPoints(const QTextCharFormat &format) {
        double points = kDefaultPointSize;
        if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0) {
            points = format.fontPointSize();
        } else if (format.hasProperty(QTextFormat::FontPixelSize)) {
            points = format.intProperty(QTextFormat::FontPixelSize) * 72.0 / 96.0;
        }
        return std::max(1, int(std::lround(points * 2)));
    }

    static QByteArray twips(double pixels) {
        return QByteArray::number(int(std::lround(pixels * kTwipsPerPixel)));
    }

    // Returns the family's position in m_fonts, adding it if new. Entries must not be reordered,
    // as the body already refers to them by number.
    int fontIndex(const QString &family) {
        qsizetype index = m_fonts.indexOf(family);
        if (index < 0) {
            m_fonts.append(family);
            index = m_fonts.size() - 1;
        }
        return int(index);
    }

    // Index 0 of an RTF colour table is the reader's automatic colour; ours start at 1.
    int colourIndex(const QColor &colour) {
        // rgb() leaves out the alpha, so colours that differ only in transparency share one entry.
        const QRgb rgb = colour.rgb();
        for (qsizetype i = 0; i < m_colours.size(); ++i) {
            if (m_colours.at(i).rgb() == rgb) {
                return int(i) + 1;
            }
        }
        m_colours.append(colour);
        // After the append the size is the new entry's number, counted from 1.
        return int(m_colours.size());
    }

    QByteArray fontTable() {
        // With no run written there is still a font 0 for \deff0 to point at.
        if (m_fonts.isEmpty()) {
            m_fonts.append(QString::fromLatin1(kArticleFontFamily));
        }
        QByteArray table = "{\\fonttbl";
        for (qsizetype i = 0; i < m_fonts.size(); ++i) {
            table += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
            for (const QChar ch : m_fonts.at(i)) {
                // A semicolon ends a font name in the table, and braces or a backslash would be
                // read as RTF syntax, so these are dropped from the name.
                if (ch.unicode() < 0x80 && ch.unicode() >= 0x20 && ch != u'\\' && ch != u'{' && ch != u'}' &&
                    ch != u';') {
                    table += char(ch.unicode());
                } else if (ch.unicode() >= 0x80) {
                    const int unit = ch.unicode();
                    table += "\\u" + QByteArray::number(unit > 0x7FFF ? unit - 0x10000 : unit) + '?';
                }
            }
            table += ";}";
        }
        table += "}\n";
        return table;
    }

    QByteArray colourTable() const {
        QByteArray table = "{\\colortbl;";
        for (const QColor &colour : m_colours) {
            table += "\\red" + QByteArray::number(colour.red()) + "\\green" +
                     QByteArray::number(colour.green()) + "\\blue" + QByteArray::number(colour.blue()) + ';';
        }
        table += "}\n";
        return table;
    }

    QStringList m_fonts;
    QList<QColor> m_colours;
    QByteArray m_body;
};

} // namespace

QByteArray selectionToRtf(const QTextCursor &selection, const QColor &windowText) {
    RtfWriter writer(windowText);
    return writer.write(selection);
}

std::unique_ptr<QMimeData> mimeDataForSelection(const QTextCursor &selection, const QColor &windowText) {
    auto data = std::make_unique<QMimeData>();
    const QByteArray rtf = selectionToRtf(selection, windowText);
    data->setData(QString::fromLatin1(kRtfMimeType), rtf);
    data->setData(QString::fromLatin1(kRtfApplicationMimeType), rtf);
    const QTextDocumentFragment fragment(selection);
    data->setHtml(fragment.toHtml());
    // Unicode plain text: the Tajik letters have no place in an 8-bit code page.
    data->setText(fragment.toPlainText());
    return data;
}

} // namespace card
