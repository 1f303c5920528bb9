// Font descriptions: the six fields, their defaults and failures, and the font value they produce.

#include "lang/fontdescription.h"

#include <QGuiApplication>
#include <QTest>

// Lets QVariant hold the two types, which addColumn and QFETCH need for their columns. The
// declarations have to stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(FontSpec)
Q_DECLARE_METATYPE(FontColour)

char *toString(const FontColour &colour) {
    // QCOMPARE picks up this overload to print values that differ, and frees the returned array
    // itself. A system colour is shown by its number because it has no RGB value until a palette
    // resolves it.
    return QTest::toString(colour.isSystem()
                               ? QStringLiteral("system %1").arg(static_cast<int>(colour.system()))
                               : QColor(colour.rgb()).name());
}

char *toString(const FontSpec &f) {
    // Each arg() fills the lowest marker still open, so the calls must keep the order of the
    // markers. The four style letters run together: the text for base() begins "Palatino Linotype
    // 12pt B".
    return QTest::toString(QStringLiteral("%1 %2pt %3%4%5%6 pitch %7 colour %8 charset %9")
                               .arg(f.face)
                               .arg(f.pointSize)
                               .arg(f.bold ? "B" : "")
                               .arg(f.italic ? "I" : "")
                               .arg(f.underline ? "U" : "")
                               .arg(f.strikeOut ? "S" : "")
                               .arg(static_cast<int>(f.pitch))
                               .arg(f.colour.isSystem()
                                        ? QStringLiteral("system %1").arg(static_cast<int>(f.colour.system()))
                                        : QColor(f.colour.rgb()).name())
                               .arg(f.charset));
}

namespace {

// Differs from the charsets that the descriptions name, so a charset that was kept can be told
// from one that was set.
constexpr int kBalticCharset = 186;

// A base where every attribute differs from what the descriptions below set.
FontSpec base() {
    // describe() starts from this value and the expected results are built from it too. A field
    // that a description leaves alone must therefore still read 12 pt, fixed pitch, charset 186
    // and so on.
    FontSpec f;
    f.face = QStringLiteral("Palatino Linotype");
    f.pointSize = 12;
    f.bold = true;
    f.pitch = FontPitch::Fixed;
    f.colour = FontColour::fromRgb(qRgb(0x12, 0x34, 0x56));
    f.charset = kBalticCharset;
    return f;
}

} // namespace

class TestFontDescription : public QObject {
    Q_OBJECT

private slots:
    void describe_data();
    void describe();
    void colours_data();
    void colours();
    void charsets_data();
    void charsets();
    void systemColourResolvesAgainstPalette();
    void qfontRoundTrip_data();
    void qfontRoundTrip();
    void pixelSizedFontReadsAsPoints_data();
    void pixelSizedFontReadsAsPoints();
};

void TestFontDescription::describe_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<FontSpec>("expected");

    // One variable serves many rows. Each row stores a copy, so later changes affect later rows
    // only, and assigning base() again drops what earlier groups set.
    FontSpec f = base();
    f.face = QStringLiteral("Tahoma");
    f.pointSize = 8;
    f.bold = false;
    f.pitch = FontPitch::Default;
    f.colour = FontColour::fromSystem(SystemColour::WindowText);
    f.charset = kRussianCharset;
    // The style field is present but empty, which is why the expected font is not bold although
    // the base is.
    QTest::newRow("Tahoma default font: every field") << "Tahoma,8,,0,clWindowText,RUSSIAN_CHARSET" << f;

    f = base();
    f.face = QStringLiteral("Arial");
    f.pointSize = 10;
    f.bold = true;
    f.italic = true;
    QTest::newRow("Arial with ';': three fields, rest from base") << "Arial;10;BI" << f;

    f = base();
    QTest::newRow("empty description changes nothing") << "" << f;
    // The B is there to keep the bold of the base: a style field replaces the whole style, so
    // leaving it empty would change the font.
    QTest::newRow("empty face and size change nothing") << ",,B" << f;

    f = base();
    f.face = QStringLiteral("Arial");
    f.pointSize = 10;
    // Two fields and no second comma: the style was not given, so bold stays. With the comma in
    // the next row the style is given as empty, and bold goes.
    QTest::newRow("missing style field keeps style") << "Arial,10" << f;
    f.bold = false;
    QTest::newRow("present empty style clears style") << "Arial,10," << f;

    f = base();
    f.bold = true;
    f.underline = true;
    f.strikeOut = true;
    // s, U and b each switch on their style and x is skipped. Italic is not named and stays off.
    QTest::newRow("style letters in any order and case, others ignored") << ",,sUxb" << f;
    f = base();
    f.bold = false;
    f.italic = true;
    // The letters are the complete style and are not added to the old one, so "i" gives italic
    // without the bold of the base.
    QTest::newRow("style without B clears bold") << ",,i" << f;

    f = base();
    f.face = QStringLiteral("Courier New");
    f.pointSize = 9;
    f.bold = false;
    f.italic = true;
    f.pitch = FontPitch::Fixed;
    f.colour = FontColour::fromRgb(qRgb(0, 0, 0x80));
    f.charset = kRussianCharset;
    // Blanks are cut at the ends of a field, while the one inside "Courier New" stays. Pitch 2
    // means fixed and 204 is the Russian charset.
    QTest::newRow("blanks around fields trimmed") << "  Courier New , 9 , i , 2 , clNavy , 204 " << f;
    QTest::newRow("commas and semicolons mixed") << "Courier New;9,i;2,clNavy;204" << f;
    // The extra fields must not start a second round: face, size and style keep the values from
    // the first three.
    QTest::newRow("fields after the sixth ignored") << "Courier New,9,i,2,clNavy,204,Arial,20,B" << f;

    f = base();
    // The base size of 12 is the expected result for each size that cannot be used, zero and
    // negative ones included.
    QTest::newRow("size not a number keeps size") << ",big" << f;
    QTest::newRow("size zero keeps size") << ",0" << f;
    QTest::newRow("negative size keeps size") << ",-11" << f;
    // A fraction makes the whole field unreadable; it is not cut down to 8.
    QTest::newRow("size with fraction keeps size") << ",8.5" << f;
    f.pointSize = 16;
    // A dollar sign marks hexadecimal, so $10 is 1 * 16 + 0 = 16 points.
    QTest::newRow("size in hexadecimal") << ",$10" << f;

    f = base();
    QTest::newRow("pitch not a number keeps pitch") << ",,B,x" << f;
    // Pitches run from 0 to 2, and 3 is the first number past the end. The fixed pitch of the base
    // stays.
    QTest::newRow("pitch out of range keeps pitch") << ",,B,3" << f;
    f.pitch = FontPitch::Variable;
    QTest::newRow("pitch 1 variable") << ",,B,1" << f;
    f.pitch = FontPitch::Default;
    QTest::newRow("pitch 0 default") << ",,B,0" << f;

    f = base();
    f.face = QStringLiteral("Verdana");
    f.pointSize = 11;
    f.bold = false;
    f.underline = true;
    f.pitch = FontPitch::Variable;
    // Fields take effect from left to right. The bad fifth field keeps the base colour and ends
    // the reading, so the charset stays 186 although the sixth field is valid by itself.
    QTest::newRow("bad colour stops: earlier fields applied, charset not")
        << "Verdana,11,U,1,notacolour,RUSSIAN_CHARSET" << f;
    // The high byte FF announces a system colour, but its number, FE or 254, is not a known one.
    // That counts as a bad colour and the 204 after it is not applied.
    QTest::newRow("unknown system colour number stops") << "Verdana,11,U,1,$FF0000FE,204" << f;

    f = base();
    f.charset = kRussianCharset;
    // An empty colour is a field left out and not an error, so reading goes on to the charset.
    QTest::newRow("empty colour does not stop") << ",,B,,,RUSSIAN_CHARSET" << f;
    f = base();
    QTest::newRow("charset neither name nor number keeps charset") << ",,B,,,KOI8_CHARSET" << f;
    // 256 is the first number that does not fit the range 0 to 255.
    QTest::newRow("charset number above 255 keeps charset") << ",,B,,,256" << f;
    f.charset = kEastEuropeCharset;
    QTest::newRow("charset as number") << ",,B,,,238" << f;
    QTest::newRow("charset name in lower case") << ",,B,,,easteurope_charset" << f;
    // Zero is a real charset and must replace the 186 of the base, so it cannot double as a sign
    // for "not given".
    f.charset = kAnsiCharset;
    QTest::newRow("charset ANSI is zero") << ",,B,,,ANSI_CHARSET" << f;
}

void TestFontDescription::describe() {
    QFETCH(QString, description);
    QFETCH(FontSpec, expected);

    FontSpec font = base();
    applyFontDescription(font, description);
    // The whole value is compared, so a field changed by accident fails the row as surely as one
    // that was not set.
    QCOMPARE(font, expected);
}

// Where valid is false the colour column is a filler that colours() does not compare.
void TestFontDescription::colours_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<FontColour>("colour");

    QTest::newRow("clBlack") << "clBlack" << true << FontColour::fromRgb(qRgb(0, 0, 0));
    QTest::newRow("clMaroon is dark red") << "clMaroon" << true << FontColour::fromRgb(qRgb(0x80, 0, 0));
    QTest::newRow("clNavy is dark blue") << "clNavy" << true << FontColour::fromRgb(qRgb(0, 0, 0x80));
    QTest::newRow("clOlive") << "clOlive" << true << FontColour::fromRgb(qRgb(0x80, 0x80, 0));
    QTest::newRow("clTeal") << "clTeal" << true << FontColour::fromRgb(qRgb(0, 0x80, 0x80));
    QTest::newRow("clRed") << "clRed" << true << FontColour::fromRgb(qRgb(0xFF, 0, 0));
    QTest::newRow("clBlue") << "clBlue" << true << FontColour::fromRgb(qRgb(0, 0, 0xFF));
    QTest::newRow("clSkyBlue") << "clSkyBlue" << true << FontColour::fromRgb(qRgb(0xA6, 0xCA, 0xF0));
    QTest::newRow("name without regard to case") << "CLNAVY" << true << FontColour::fromRgb(qRgb(0, 0, 0x80));
    // The result stays a reference to the scheme and is not turned into RGB here;
    // systemColourResolvesAgainstPalette covers that later step.
    QTest::newRow("clWindowText is the scheme colour")
        << "clWindowText" << true << FontColour::fromSystem(SystemColour::WindowText);
    QTest::newRow("clBtnFace") << "clBtnFace" << true << FontColour::fromSystem(SystemColour::ButtonFace);
    // The bytes run opposite to qRgb: 255 is 0x0000FF, and its lowest byte is red.
    QTest::newRow("decimal: lowest byte red") << "255" << true << FontColour::fromRgb(qRgb(0xFF, 0, 0));
    // 8388608 is 0x800000, so the third byte is 0x80 and gives a blue of 128.
    QTest::newRow("decimal: third byte blue") << "8388608" << true << FontColour::fromRgb(qRgb(0, 0, 0x80));
    QTest::newRow("hexadecimal after $") << "$00FF00" << true << FontColour::fromRgb(qRgb(0, 0xFF, 0));
    QTest::newRow("hexadecimal in lower case") << "$0000ff" << true << FontColour::fromRgb(qRgb(0xFF, 0, 0));
    // As 32 bits, -16777208 is 0xFF000008: -16777216 is 0xFF000000, and 8 more gives system colour
    // 8, the window text.
    QTest::newRow("negative decimal names a scheme colour")
        << "-16777208" << true << FontColour::fromSystem(SystemColour::WindowText);
    // The same form written in hexadecimal; the low byte 0F is system colour 15, the button face.
    QTest::newRow("$FF high byte names a scheme colour")
        << "$FF00000F" << true << FontColour::fromSystem(SystemColour::ButtonFace);
    QTest::newRow("unknown name") << "clPink" << false << FontColour();
    QTest::newRow("0x prefix is not a number here") << "0xFF" << false << FontColour();
    QTest::newRow("$ alone") << "$" << false << FontColour();
    QTest::newRow("blank inside") << "25 5" << false << FontColour();
}

void TestFontDescription::colours() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(FontColour, colour);

    const std::optional<FontColour> parsed = parseFontColour(text);
    QCOMPARE(parsed.has_value(), valid);
    // Reading an empty optional is undefined, so the colour is compared only where one is
    // expected.
    if (valid)
        QCOMPARE(*parsed, colour);
}

void TestFontDescription::charsets_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("charset"); // -1: not readable

    QTest::newRow("RUSSIAN_CHARSET") << "RUSSIAN_CHARSET" << 204;
    QTest::newRow("DEFAULT_CHARSET") << "DEFAULT_CHARSET" << 1;
    QTest::newRow("ANSI_CHARSET") << "ANSI_CHARSET" << 0;
    QTest::newRow("EASTEUROPE_CHARSET") << "EASTEUROPE_CHARSET" << 238;
    QTest::newRow("GREEK_CHARSET") << "GREEK_CHARSET" << 161;
    // 255 is the top of the accepted range, so it must not be refused as too large.
    QTest::newRow("OEM_CHARSET") << "OEM_CHARSET" << 255;
    QTest::newRow("number") << "204" << 204;
    // CC is 12 * 16 + 12 = 204, the same number as in the row above.
    QTest::newRow("hexadecimal number") << "$CC" << 204;
    QTest::newRow("negative") << "-1" << -1;
    QTest::newRow("too large") << "300" << -1;
    QTest::newRow("unknown name") << "CYRILLIC" << -1;
}

void TestFontDescription::charsets() {
    QFETCH(QString, text);
    QFETCH(int, charset);
    // An unreadable charset becomes -1, the way the table writes it.
    QCOMPARE(parseFontCharset(text).value_or(-1), charset);
}

void TestFontDescription::systemColourResolvesAgainstPalette() {
    QPalette palette;
    // Each palette entry gets its own colour, so the result shows which one was read.
    palette.setColor(QPalette::Active, QPalette::WindowText, QColor(1, 2, 3));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(4, 5, 6));
    palette.setColor(QPalette::Active, QPalette::Button, QColor(7, 8, 9));
    QCOMPARE(FontColour::fromSystem(SystemColour::WindowText).resolve(palette), QColor(1, 2, 3));
    // Grey text has no palette role of its own here: it resolves to the window text of the
    // disabled group, while plain window text comes from the active group.
    QCOMPARE(FontColour::fromSystem(SystemColour::GrayText).resolve(palette), QColor(4, 5, 6));
    QCOMPARE(FontColour::fromSystem(SystemColour::ButtonFace).resolve(palette), QColor(7, 8, 9));
    // An RGB colour comes back unchanged whatever the palette holds.
    QCOMPARE(FontColour::fromRgb(qRgb(10, 20, 30)).resolve(palette), QColor(10, 20, 30));
}

void TestFontDescription::qfontRoundTrip_data() {
    QTest::addColumn<FontSpec>("description");

    FontSpec f;
    f.face = QStringLiteral("Tahoma");
    f.pointSize = 8;
    QTest::newRow("regular") << f;
    f.bold = f.italic = f.underline = f.strikeOut = true;
    f.pointSize = 24;
    QTest::newRow("every style") << f;
    // Starts afresh so that the styles and the 24 pt of the row before do not carry over. The size
    // is left at its default, which has to survive the trip as well.
    f = FontSpec();
    f.face = QStringLiteral("Courier New");
    f.pitch = FontPitch::Fixed;
    QTest::newRow("fixed pitch") << f;
}

void TestFontDescription::qfontRoundTrip() {
    QFETCH(FontSpec, description);
    const QFont font = description.toQFont();
    // QFont::family() gives the family that was asked for and not the one the system substitutes,
    // so the named fonts need not be installed.
    QCOMPARE(font.family(), description.face);
    QCOMPARE(font.pointSize(), description.pointSize);
    QCOMPARE(font.fixedPitch(), description.pitch == FontPitch::Fixed);
    // A QFont has no place for a text colour or a charset, so both are handed in again and only
    // the other fields are really read back.
    QCOMPARE(FontSpec::fromQFont(font, description.colour, description.charset), description);
}

void TestFontDescription::pixelSizedFontReadsAsPoints_data() {
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("points");
    // The numbers fit 96 dots per inch, where a pixel is 0.75 pt: 11 px is 8.25 and gives 8, 13 px
    // is 9.75 and gives 10. The result is rounded, not cut off.
    QTest::newRow("11 px is 8 pt") << 11 << 8;
    QTest::newRow("13 px is 10 pt") << 13 << 10;
    QTest::newRow("1 px is at least 1 pt") << 1 << 1;
}

void TestFontDescription::pixelSizedFontReadsAsPoints() {
    QFETCH(int, pixels);
    QFETCH(int, points);
    QFont font(QStringLiteral("MS Sans Serif"));
    // Once a pixel size is set, QFont::pointSize() returns -1, so the size in points has to be
    // worked out from the pixels.
    font.setPixelSize(pixels);
    QCOMPARE(FontSpec::fromQFont(font).pointSize, points);
}

// QFont and QPalette need a GUI application object, which this main function creates before the
// tests run.
QTEST_MAIN(TestFontDescription)
#include "test_fontdescription.moc"
