/*
 * Turns one comma- or semicolon-separated font line into changes to a FontSpec, and converts that
 * value to and from QFont. applyFontDescription splits the line and hands each numeric, colour or
 * character-set field to a parser that returns an empty optional when it can't read the text, so
 * the old attribute stays. Colour and character-set names are looked up in constant tables first
 * and read as numbers only when no name matches. A scheme colour stays a number until resolve()
 * meets a palette.
 */
#include "lang/fontdescription.h"

#include <QStringList>

#include <array>
#include <limits>

namespace {

// The alpha byte is left at zero here; fromRgb masks it off anyway, so table colours and colours
// built with qRgb compare equal.
struct NamedColour {
    const char *name;
    QRgb rgb; // as #RRGGBB
};

// The fixed colours a description may name; "cl" plus the name, as translators know them.
constexpr std::array<NamedColour, 22> kNamedColours = {{
    {"clBlack", 0x000000},      {"clMaroon", 0x800000},  {"clGreen", 0x008000}, {"clOlive", 0x808000},
    {"clNavy", 0x000080},       {"clPurple", 0x800080},  {"clTeal", 0x008080},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},     {"clRed", 0xFF0000},     {"clLime", 0x00FF00},  {"clYellow", 0xFFFF00},
    {"clBlue", 0x0000FF},       {"clFuchsia", 0xFF00FF}, {"clAqua", 0x00FFFF},  {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xA6CAF0}, {"clCream", 0xFFFBF0}, {"clMedGray", 0xA0A0A4},
    {"clLtGray", 0xC0C0C0},     {"clDkGray", 0x808080},
}};

// Each row serves two searches: parseFontColour goes from name to colour, schemeColour from colour
// to palette entry. A new SystemColour value needs a row here, or its number is refused by the
// parser.
struct SchemeColour {
    const char *name;
    SystemColour colour;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Desktop-scheme colours and the palette entry that plays the same part in Qt.
constexpr std::array<SchemeColour, 30> kSchemeColours = {{
    {"clScrollBar", SystemColour::ScrollBar, QPalette::Active, QPalette::Button},
    {"clBackground", SystemColour::Background, QPalette::Active, QPalette::Window},
    {"clActiveCaption", SystemColour::ActiveCaption, QPalette::Active, QPalette::Highlight},
    {"clInactiveCaption", SystemColour::InactiveCaption, QPalette::Inactive, QPalette::Mid},
    {"clMenu", SystemColour::Menu, QPalette::Active, QPalette::Window},
    {"clWindow", SystemColour::Window, QPalette::Active, QPalette::Base},
    {"clWindowFrame", SystemColour::WindowFrame, QPalette::Active, QPalette::Shadow},
    {"clMenuText", SystemColour::MenuText, QPalette::Active, QPalette::WindowText},
    {"clWindowText", SystemColour::WindowText, QPalette::Active, QPalette::WindowText},
    {"clCaptionText", SystemColour::CaptionText, QPalette::Active, QPalette::HighlightedText},
    {"clActiveBorder", SystemColour::ActiveBorder, QPalette::Active, QPalette::Window},
    {"clInactiveBorder", SystemColour::InactiveBorder, QPalette::Inactive, QPalette::Window},
    {"clAppWorkSpace", SystemColour::AppWorkSpace, QPalette::Active, QPalette::Dark},
    {"clHighlight", SystemColour::Highlight, QPalette::Active, QPalette::Highlight},
    {"clHighlightText", SystemColour::HighlightText, QPalette::Active, QPalette::HighlightedText},
    {"clBtnFace", SystemColour::ButtonFace, QPalette::Active, QPalette::Button},
    {"clBtnShadow", SystemColour::ButtonShadow, QPalette::Active, QPalette::Dark},
    {"clGrayText", SystemColour::GrayText, QPalette::Disabled, QPalette::WindowText},
    {"clBtnText", SystemColour::ButtonText, QPalette::Active, QPalette::ButtonText},
    {"clInactiveCaptionText", SystemColour::InactiveCaptionText, QPalette::Inactive, QPalette::WindowText},
    {"clBtnHighlight", SystemColour::ButtonHighlight, QPalette::Active, QPalette::Light},
    {"cl3DDkShadow", SystemColour::DarkShadow3D, QPalette::Active, QPalette::Shadow},
    {"cl3DLight", SystemColour::Light3D, QPalette::Active, QPalette::Midlight},
    {"clInfoText", SystemColour::InfoText, QPalette::Active, QPalette::ToolTipText},
    {"clInfoBk", SystemColour::InfoBackground, QPalette::Active, QPalette::ToolTipBase},
    {"clHotLight", SystemColour::HotLight, QPalette::Active, QPalette::Link},
    {"clGradientActiveCaption", SystemColour::GradientActiveCaption, QPalette::Active, QPalette::Highlight},
    {"clGradientInactiveCaption", SystemColour::GradientInactiveCaption, QPalette::Inactive, QPalette::Mid},
    {"clMenuHighlight", SystemColour::MenuHighlight, QPalette::Active, QPalette::Highlight},
    {"clMenuBar", SystemColour::MenuBar, QPalette::Active, QPalette::Window},
}};

struct NamedCharset {
    const char *name;
    int value;
};

// Searched by name only, so two spellings may share a number, as both Korean names do with 129.
constexpr std::array<NamedCharset, 20> kCharsets = {{
    {"ANSI_CHARSET", kAnsiCharset},
    {"DEFAULT_CHARSET", kDefaultCharset},
    {"SYMBOL_CHARSET", kSymbolCharset},
    {"MAC_CHARSET", 77},
    {"SHIFTJIS_CHARSET", 128},
    {"HANGEUL_CHARSET", 129},
    {"HANGUL_CHARSET", 129},
    {"JOHAB_CHARSET", 130},
    {"GB2312_CHARSET", 134},
    {"CHINESEBIG5_CHARSET", 136},
    {"GREEK_CHARSET", 161},
    {"TURKISH_CHARSET", 162},
    {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},
    {"ARABIC_CHARSET", 178},
    {"BALTIC_CHARSET", 186},
    {"RUSSIAN_CHARSET", kRussianCharset},
    {"THAI_CHARSET", 222},
    {"EASTEUROPE_CHARSET", kEastEuropeCharset},
    {"OEM_CHARSET", kOemCharset},
}};

bool sameName(QStringView text, const char *name) {
    return text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// A null result also tells parseFontColour that a number isn't a scheme colour, for instance 25,
// which the enumeration skips. The pointer refers to the constant table and stays valid.
const SchemeColour *schemeColour(SystemColour colour) {
    for (const SchemeColour &entry : kSchemeColours)
        if (entry.colour == colour)
            return &entry;
    return nullptr;
}

// Inclusive limit, tested on the 64-bit number before it is narrowed to int.
constexpr int kLargestPointSize = 0xFFFF;

} // namespace

// Dropping the alpha byte keeps the defaulted operator== a comparison of colour alone: 0x000080
// and 0xFF000080 both store 0x000080.
FontColour FontColour::fromRgb(QRgb rgb) {
    FontColour c;
    c.m_isSystem = false;
    c.m_value = rgb & 0xFFFFFFu;
    return c;
}

FontColour FontColour::fromSystem(SystemColour colour) {
    FontColour c;
    c.m_isSystem = true;
    c.m_value = static_cast<unsigned>(colour);
    return c;
}

QColor FontColour::resolve(const QPalette &palette) const {
    if (!m_isSystem)
        return QColor(rgb());
    // The row picks the colour group too, so clGrayText takes the disabled text colour even when
    // the widget using it is enabled.
    if (const SchemeColour *entry = schemeColour(system()))
        return palette.color(entry->group, entry->role);
    return palette.color(QPalette::Active, QPalette::WindowText);
}

// A QFont sized in pixels reports a point size of -1, hence the second branch. Adding 48, half of
// 96, rounds to the nearest point: 13 pixels give (936 + 48) / 96 = 10. If neither size is
// positive, the FontSpec default of 8 stays.
FontSpec FontSpec::fromQFont(const QFont &font, FontColour colour, int charset) {
    FontSpec value;
    value.face = font.family();
    if (font.pointSize() > 0)
        value.pointSize = font.pointSize();
    else if (font.pixelSize() > 0)
        value.pointSize = qMax(1, (font.pixelSize() * 72 + 48) / 96);
    value.bold = font.bold();
    value.italic = font.italic();
    value.underline = font.underline();
    value.strikeOut = font.strikeOut();
    value.pitch = font.fixedPitch() ? FontPitch::Fixed : FontPitch::Default;
    value.colour = colour;
    value.charset = charset;
    return value;
}

// Every setter is called even for a false value, because QFont marks an attribute as its own only
// once it is set; skipping the false ones would let a parent's bold or italic through. An empty
// face is the exception and leaves the application's default family. Variable pitch comes back
// from fromQFont as Default.
QFont FontSpec::toQFont() const {
    QFont font;
    if (!face.isEmpty())
        font.setFamily(face);
    font.setPointSize(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    font.setFixedPitch(pitch == FontPitch::Fixed);
    return font;
}

// The result is 64 bits wide so that each caller can apply its own range before narrowing. "-12"
// gives -12 and "$1F" gives 31, while "5pt", "+" and a lone "$" give nothing.
std::optional<qint64> parseDescriptionInteger(QStringView text) {
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    qint64 value = 0;
    if (text.front() == u'$') {
        const QStringView digits = text.sliced(1);
        // The hexadecimal form takes no sign, but toLongLong would accept one, so "$-5" has to be
        // refused here.
        if (digits.isEmpty() || digits.front() == u'+' || digits.front() == u'-')
            return std::nullopt;
        value = digits.toLongLong(&ok, 16);
    } else {
        // Only an optional sign and decimal digits: toLongLong alone would also accept blanks and "0x".
        const QStringView digits = (text.front() == u'+' || text.front() == u'-') ? text.sliced(1) : text;
        if (digits.isEmpty())
            return std::nullopt;
        for (const QChar c : digits)
            if (c < u'0' || c > u'9')
                return std::nullopt;
        // Converts the text with its sign, not the bare digits, so the lowest 64-bit value is
        // still readable. A number too large for 64 bits clears ok.
        value = text.toLongLong(&ok, 10);
    }
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<FontColour> parseFontColour(QStringView text) {
    for (const NamedColour &entry : kNamedColours)
        if (sameName(text, entry.name))
            return FontColour::fromRgb(entry.rgb);
    for (const SchemeColour &entry : kSchemeColours)
        if (sameName(text, entry.name))
            return FontColour::fromSystem(entry.colour);

    // The range spans signed and unsigned 32-bit numbers, since the same colour may be written
    // either way: -16777211 and $FF000005 both become 0xFF000005 after the cast and select
    // SystemColour::Window.
    const std::optional<qint64> number = parseDescriptionInteger(text);
    if (!number || *number < std::numeric_limits<qint32>::min() ||
        *number > std::numeric_limits<quint32>::max())
        return std::nullopt;
    const auto value = static_cast<quint32>(*number);
    if ((value >> 24) == 0xFF) {
        const auto colour = static_cast<SystemColour>(value & 0xFF);
        // Without this test an unlisted low byte, as in $FF000019, would become a SystemColour
        // value that has no enumerator.
        if (!schemeColour(colour))
            return std::nullopt;
        return FontColour::fromSystem(colour);
    }
    // Lowest byte red, then green, then blue; anything above is ignored.
    return FontColour::fromRgb(qRgb(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF));
}

std::optional<int> parseFontCharset(QStringView text) {
    for (const NamedCharset &entry : kCharsets)
        if (sameName(text, entry.name))
            return entry.value;
    const std::optional<qint64> number = parseDescriptionInteger(text);
    if (!number || *number < 0 || *number > 255)
        return std::nullopt;
    return static_cast<int>(*number);
}

void applyFontDescription(FontSpec &font, QStringView description) {
    QList<QStringView> fields;
    qsizetype start = 0;
    // Running one step past the last character lets the end of the text close the final field, so
    // an empty description still yields one empty field. Collecting stops at six. The fields are
    // views into the description and own no text.
    for (qsizetype i = 0; i <= description.size() && fields.size() < 6; ++i) {
        if (i == description.size() || description[i] == u',' || description[i] == u';') {
            fields.append(description.sliced(start, i - start).trimmed());
            start = i + 1;
        }
    }

    if (fields.size() > 0 && !fields[0].isEmpty())
        font.face = fields[0].toString();

    // From here on, the number of fields shows which attributes the description mentions:
    // "Tahoma,10" has two, so style, pitch, colour and character set keep their values.
    if (fields.size() > 1) {
        const std::optional<qint64> size = parseDescriptionInteger(fields[1]);
        if (size && *size > 0 && *size <= kLargestPointSize)
            font.pointSize = static_cast<int>(*size);
    }

    if (fields.size() > 2) {
        // Clearing comes first because the letters can only switch styles on: "bi" on an
        // underlined font gives bold italic without underline. Unknown letters are skipped.
        font.bold = font.italic = font.underline = font.strikeOut = false;
        for (const QChar c : fields[2]) {
            switch (c.toUpper().unicode()) {
            case u'B':
                font.bold = true;
                break;
            case u'I':
                font.italic = true;
                break;
            case u'U':
                font.underline = true;
                break;
            case u'S':
                font.strikeOut = true;
                break;
            default:
                break;
            }
        }
    }

    if (fields.size() > 3) {
        // The range check keeps the cast within the three FontPitch values; an empty field gives
        // no number and changes nothing.
        const std::optional<qint64> pitch = parseDescriptionInteger(fields[3]);
        if (pitch && *pitch >= 0 && *pitch <= 2)
            font.pitch = static_cast<FontPitch>(*pitch);
    }

    if (fields.size() > 4 && !fields[4].isEmpty()) {
        const std::optional<FontColour> colour = parseFontColour(fields[4]);
        // Fields already applied aren't rolled back: "Arial,9,B,0,clNope,204" sets face, size,
        // bold and pitch, then leaves colour and character set alone.
        if (!colour)
            return;
        font.colour = *colour;
    }

    if (fields.size() > 5 && !fields[5].isEmpty()) {
        if (const std::optional<int> charset = parseFontCharset(fields[5]))
            font.charset = *charset;
    }
}
