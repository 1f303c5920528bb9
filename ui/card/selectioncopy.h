// Clipboard formats for a selection of the article card: RTF, HTML and Unicode plain text.
// Widget-free; reads the document under the cursor and never changes it.
#pragma once

#include <QByteArray>
#include <QColor>

#include <memory>

class QMimeData;
class QTextCursor;

namespace card {

inline constexpr const char *kRtfMimeType = "text/rtf";
inline constexpr const char *kRtfApplicationMimeType = "application/rtf";

// The selection as an RTF document (\rtf1\ansi, every non-ASCII UTF-16 unit as a \uN? escape).
// Runs keep font, size, colour, bold, italic and underline; a U+2028 line separator is \line, a
// paragraph end \par, a tab \tab, a page-break mark \page and the card's rule a bottom-bordered
// paragraph. Text without a colour of its own is written in windowText, the viewer's text colour.
QByteArray selectionToRtf(const QTextCursor &selection, const QColor &windowText);

// Everything a copy puts on the clipboard: "text/rtf" and "application/rtf" with the RTF above,
// "text/html", and "text/plain" as Unicode (UTF-8 when read as bytes). The caller owns the result.
std::unique_ptr<QMimeData> mimeDataForSelection(const QTextCursor &selection, const QColor &windowText);

} // namespace card
