// The families the windows ask for by name draw Cyrillic and every Tajik letter once the substitutes are in.
#include "ui/common/fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QTest>

// Checks the font substitutes by asking Qt which family a request resolves to and then looking for
// the Tajik letters in that result. The substitutes go in once, in initTestCase, and stay in
// QFont's process-wide table, so the later slots depend on that first call. Two kinds of evidence
// are compared: what fonts::coversTajik says about a family name, and which characters a QRawFont
// loaded for it supports. Results depend on the fonts installed on the machine, so some cases skip
// when a family is absent.
class TestFonts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void requestedFamilyDrawsTajik_data();
    void requestedFamilyDrawsTajik();
    void serifStaysSerif();
    void repeatedInstallChangesNothing();
    void familyWithoutCyrillicIsNoCandidate();
    void coverageAsTheFontsThemselvesSay_data();
    void coverageAsTheFontsThemselvesSay();
};

void TestFonts::initTestCase() {
    fonts::installFontSubstitutes();
}

void TestFonts::requestedFamilyDrawsTajik_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::newRow("Palatino Linotype, word list") << QStringLiteral("Palatino Linotype") << 13 << false;
    QTest::newRow("Palatino Linotype, keyboard bold") << QStringLiteral("Palatino Linotype") << 18 << true;
    QTest::newRow("MS Sans Serif, window default") << QStringLiteral("MS Sans Serif") << 11 << false;
    QTest::newRow("Tahoma, bars") << QStringLiteral("Tahoma") << 11 << false;
}

void TestFonts::requestedFamilyDrawsTajik() {
    QFETCH(QString, family);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    // QFontInfo names the family the match ended in, while font.family() would only give back the
    // name asked for.
    const QString resolved = QFontInfo(font).family();
    QVERIFY2(fonts::coversTajik(resolved), qPrintable(family + QStringLiteral(" resolves to ") + resolved));

    // The face Qt actually draws with for this request has every letter itself, without falling back.
    font.setStyleStrategy(QFont::NoFontMerging);
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Cyrillic);
    QVERIFY(raw.isValid());
    const QString letters = fonts::tajikLetters();
    // An empty or shortened string would let the loop below pass without testing the letters, so
    // the count is pinned first.
    QCOMPARE(letters.size(), 12);
    for (const QChar letter : letters)
        QVERIFY2(raw.supportsCharacter(letter),
                 qPrintable(raw.familyName() + QStringLiteral(" lacks ") + letter));
}

void TestFonts::serifStaysSerif() {
    // The word list's face is a serif: its substitute must not fall through to a sans family.
    const QString resolved = QFontInfo(QFont(QStringLiteral("Palatino Linotype"))).family();
    QVERIFY2(!resolved.contains(QStringLiteral("Sans")), qPrintable(resolved));
    // Qt calls a family that several foundries install "Family [foundry]".
    const QString family = resolved.section(QStringLiteral(" ["), 0, 0);
    QVERIFY2(fonts::substituteCandidates(QStringLiteral("Palatino Linotype")).contains(family),
             qPrintable(resolved));
}

void TestFonts::repeatedInstallChangesNothing() {
    const QStringList before = QFont::substitutes(QStringLiteral("Palatino Linotype"));
    // initTestCase has already installed the substitutes, so this is the second call, and an
    // install that added its names again would lengthen the list.
    fonts::installFontSubstitutes();
    QCOMPARE(QFont::substitutes(QStringLiteral("Palatino Linotype")), before);
}

void TestFonts::familyWithoutCyrillicIsNoCandidate() {
    if (!QFontDatabase::hasFamily(QStringLiteral("TeX Gyre Pagella")))
        QSKIP("TeX Gyre Pagella is not installed");
    QVERIFY(!fonts::coversTajik(QStringLiteral("TeX Gyre Pagella")));
}

void TestFonts::coverageAsTheFontsThemselvesSay_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("expected");
    QTest::newRow("Cyrillic and Tajik") << QStringLiteral("DejaVu Sans") << true;
    QTest::newRow("Cyrillic without the Tajik letters") << QStringLiteral("DejaVu Sans Mono") << false;
    QTest::newRow("symbols only") << QStringLiteral("Standard Symbols PS") << false;
    QTest::newRow("not installed") << QStringLiteral("No Such Family Sorbek") << false;
}

// The answer comes from the font catalogue; the upright face Qt loads for the family must agree with it.
void TestFonts::coverageAsTheFontsThemselvesSay() {
    QFETCH(QString, family);
    QFETCH(bool, expected);
    const bool installed = QFontDatabase::hasFamily(family);
    // A missing family is skipped only where coverage is expected. Where the answer should be
    // false, absence is a valid case and coversTajik is still asked.
    if (!installed && expected)
        QSKIP(qPrintable(family + QStringLiteral(" is not installed")));
    QCOMPARE(fonts::coversTajik(family), expected);
    if (!installed)
        return;
    QFont font(family);
    font.setPixelSize(16);
    font.setStyleStrategy(QFont::NoFontMerging);
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Cyrillic);
    // Starting from isValid() makes a face that failed to load count as no coverage. The four
    // letters added below are ordinary Cyrillic, so a face with the Tajik ones alone would not
    // pass.
    bool all = raw.isValid();
    for (const QChar letter : fonts::tajikLetters() + QStringLiteral("ЖжЯя"))
        all = all && raw.supportsCharacter(letter);
    QCOMPARE(all, expected);
}

QTEST_MAIN(TestFonts)
#include "test_fonts.moc"
