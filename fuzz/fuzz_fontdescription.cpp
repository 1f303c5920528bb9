// Font descriptions of the language files on arbitrary text: applying one to a default font and to a fully
// set one, turning the result into a QFont and a colour, and the single-field parsers on the whole text.
// First byte: 0 the rest is Windows-1251 as in a language file, else UTF-16 in host order.
#include "fuzz/fuzzinput.h"
#include "lang/cp1251.h"
#include "lang/fontdescription.h"

#include <QFont>
#include <QPalette>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::silenceQtWarnings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString description =
        data[0] == 0
            ? decodeCp1251(bytes)
            : QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);

    FontSpec set;
    set.face = QStringLiteral("Tahoma");
    set.pointSize = 12;
    set.bold = set.italic = set.underline = set.strikeOut = true;
    set.pitch = FontPitch::Fixed;
    set.colour = FontColour::fromRgb(qRgb(1, 2, 3));
    set.charset = kRussianCharset;

    const QPalette palette(Qt::black, Qt::white);
    for (FontSpec font : {FontSpec{}, set}) {
        applyFontDescription(font, description);
        fuzz::check(font.pointSize > 0 && font.pointSize <= 0xFFFF, "point size stays usable");
        fuzz::check(font.charset >= 0 && font.charset <= 255, "character set is a byte");
        fuzz::check(int(font.pitch) >= 0 && int(font.pitch) <= 2, "pitch is one of three");
        const QFont qfont = font.toQFont();
        fuzz::check(qfont.pointSize() == font.pointSize, "QFont takes the size");
        fuzz::check(font.colour.resolve(palette).isValid(), "colour resolves");

        // A description is read the same way twice: applying it again changes nothing.
        FontSpec again = font;
        applyFontDescription(again, description);
        fuzz::check(again == font, "applying twice is applying once");
    }

    if (const std::optional<FontColour> colour = parseFontColour(description))
        fuzz::check(colour->resolve(palette).isValid(), "parsed colour resolves");
    if (const std::optional<int> charset = parseFontCharset(description))
        fuzz::check(*charset >= 0 && *charset <= 255, "parsed character set is a byte");
    (void)parseDescriptionInteger(description);
    return 0;
}
