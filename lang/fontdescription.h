#pragma once
// Font descriptions of the language files ("Tahoma,8,,0,clWindowText,RUSSIAN_CHARSET") and the font value
// they describe. Parsing never fails loudly: unreadable fields leave the attribute as it was.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRgb>
#include <QString>
#include <QStringView>

#include <optional>

// Windows character-set numbers. Qt chooses glyphs per character, so the set is only carried along.
inline constexpr int kAnsiCharset = 0;
inline constexpr int kDefaultCharset = 1;
inline constexpr int kSymbolCharset = 2;
inline constexpr int kRussianCharset = 204;
inline constexpr int kEastEuropeCharset = 238;
inline constexpr int kOemCharset = 255;

enum class FontPitch { Default = 0, Variable = 1, Fixed = 2 };

// The colours of the desktop scheme that a description may name, numbered as Windows numbers them
// (a numeric colour with high byte 0xFF selects one of these by its low byte).
enum class SystemColour {
    ScrollBar = 0,
    Background = 1,
    ActiveCaption = 2,
    InactiveCaption = 3,
    Menu = 4,
    Window = 5,
    WindowFrame = 6,
    MenuText = 7,
    WindowText = 8,
    CaptionText = 9,
    ActiveBorder = 10,
    InactiveBorder = 11,
    AppWorkSpace = 12,
    Highlight = 13,
    HighlightText = 14,
    ButtonFace = 15,
    ButtonShadow = 16,
    GrayText = 17,
    ButtonText = 18,
    InactiveCaptionText = 19,
    ButtonHighlight = 20,
    DarkShadow3D = 21,
    Light3D = 22,
    InfoText = 23,
    InfoBackground = 24,
    HotLight = 26,
    GradientActiveCaption = 27,
    GradientInactiveCaption = 28,
    MenuHighlight = 29,
    MenuBar = 30,
};

// A text colour: either a fixed RGB value or a colour of the desktop scheme, resolved against a palette
// only when it is used, so that "window text" follows the current style.
class FontColour {
public:
    FontColour() = default; // the scheme's window-text colour
    static FontColour fromRgb(QRgb rgb);
    static FontColour fromSystem(SystemColour colour);

    bool isSystem() const { return m_isSystem; }
    SystemColour system() const { return static_cast<SystemColour>(m_value); }
    QRgb rgb() const { return qRgb(qRed(m_value), qGreen(m_value), qBlue(m_value)); }

    QColor resolve(const QPalette &palette) const;

    bool operator==(const FontColour &) const = default;

private:
    bool m_isSystem = true;
    unsigned m_value = static_cast<unsigned>(SystemColour::WindowText);
};

// Everything a description can set. Converts to QFont; colour and character set have no place in QFont
// and are kept here for whoever applies the font.
struct FontSpec {
    QString face;
    int pointSize = 8;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    FontPitch pitch = FontPitch::Default;
    FontColour colour;
    int charset = kDefaultCharset;

    // Takes face, size (pixel sizes converted at 96 dpi), style and pitch from a QFont. Qt has no
    // "variable pitch" request, so a font that does not ask for fixed pitch reads as Default.
    static FontSpec fromQFont(const QFont &font, FontColour colour = {}, int charset = kDefaultCharset);

    // A QFont that resolves every attribute held here (it inherits nothing from a parent widget).
    QFont toQFont() const;

    bool operator==(const FontSpec &) const = default;
};

// Applies up to six fields separated by "," or ";" (blanks trimmed; later fields ignored):
// face, size in points, style letters B I U S (present but empty = no style), pitch 0/1/2, colour,
// character set. Empty or missing fields change nothing; an unreadable size, pitch or character set
// leaves that attribute unchanged; an unreadable colour stops reading there, so neither it nor the
// character set is applied.
void applyFontDescription(FontSpec &font, QStringView description);

// The pieces, for callers that need one field alone. Names are matched without regard to letter case.
std::optional<FontColour> parseFontColour(QStringView text);     // clWindowText, clNavy, 8388608, $800000
std::optional<int> parseFontCharset(QStringView text);           // RUSSIAN_CHARSET or 0..255
std::optional<qint64> parseDescriptionInteger(QStringView text); // decimal with sign, or "$" + hex
