// Language files: Windows-1251 decoding, the key=value reader, lookups, and the two files we ship.

#include "lang/cp1251.h"
#include "lang/fontdescription.h"
#include "lang/translationtable.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns an empty array when the file can't be opened, just as for an empty file, so each caller
// checks a size or emptiness before relying on the bytes. The file is opened without text mode,
// which keeps CR LF pairs intact for the line-end checks.
QByteArray readBytes(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The macro has to expand to a string literal, because it is joined to "/lang/" at compile time.
QString fixture(const char *name) {
    return QStringLiteral(SORBEK_FIXTURES "/lang/") + QLatin1String(name);
}

QString shipped(const char *name) {
    return QStringLiteral(SORBEK_SHIPPED "/") + QLatin1String(name);
}

// The two fields are decoded differently: key is plain ASCII and goes through fromLatin1, while
// russian holds UTF-8 bytes and goes through fromUtf8. Cyrillic text in the key column would
// therefore turn into wrong letters.
struct DesignText {
    const char *key;
    const char *russian; // nullptr: no fixed design text, only presence is required
};

// Every text of the windows that the language files must cover, with the design text it replaces.
const DesignText kKeyTable[] = {
    {"Tfrmmain.Caption", "Словарь"},
    {"Tfrmmain.N2.Caption", "Сервис"},
    {"Tfrmmain.N4.Caption", "Перевести"},
    {"Tfrmmain.dxBarSubItem1.Caption", "Язык"},
    {"Tfrmmain.dxBarButton3.Caption", "Русский"},
    {"Tfrmmain.dxBarButton3.Hint", "Русский"},
    {"Tfrmmain.dxBarButton4.Caption", "English"},
    {"Tfrmmain.dxBarButton4.Hint", "English"},
    {"Tfrmmain.N3.Caption", "Справка"},
    {"Tfrmmain.N5.Caption", "О программе"},
    {"Tfrmmain.dxBarLargeButton2.Caption", "Перевести"},
    {"Tfrmmain.dxBTJKb.Caption", "Тадж..."},
    {"Tfrmmain.dxBTJKb.Hint", "Таджикская клавиатура"},
    {"Tfrmmain.dxBarLargeButton1.Caption", "Google"},
    {"Tfrmmain.dxBarLargeButton1.Hint", "Поиск в Google"},
    {"Tfrmmain.dxNaprPerev.Items.Text",
     "Русско-таджикский<BR>Таджикско-русский<BR>Russian-to-Tajik<BR>Tajik-to-Russian"},
    {"Tfrmmain.dxNaprPerev.Text", "Таджикско-русский"},
    {"Tfrmmain.dxNaprPerev.Caption", "New Item"},
    {"Tfrmmain.dxNaprPerev.Hint", "New Item"},
    {"Tfrmmain.dxDP.Caption", "Таджикская клавиатура"},
    {"Tfrmmain.dxBarManager1Bar1.Caption", "Main Menu"},
    {"Tfrmmain.dxbrManager1Bar.Caption", "trans"},
    {"Tfrmmain.dxBarManager1Bar2.Caption", "play"},
    {"Tfrmmain.dxBarManager1.Categories.Text", "Default<BR>Сервис<BR>Справка<BR>Menus"},
    {"TfrmAbout.Caption", "О программе..."},
    {"TfrmAbout.Label5.Caption", "СорбекTj"},
    {"TfrmAbout.Label6.Caption", "Версия:"},
    {"TfrmAbout.Label7.Caption", SORBEK_VERSION},
    {"TfrmAbout.Label8.Caption", "Сайт:"},
    {"TfrmAbout.Label9.Caption", "Техподдержка:"},
    {"TfrmAbout.Label10.Caption", "Разработчик:"},
    {"TfrmAbout.Label11.Caption", "Telegram"},
    {"TfrmAbout.Label1.Caption", nullptr},
    {"TfrmAbout.Button2.Caption", "Ок"},
    {"TCardFrm.Caption", "CardFrm"},
};

// Texts the program adds beyond the design: accessibility and the keyboard window's parts.
const char *const kAddedKeys[] = {
    "Tfrmmain.TEdit.AccessibleName",
    "Tfrmmain.TEdit.AccessibleDescription",
    "Tfrmmain.TntDBGrid1.AccessibleName",
    "Tfrmmain.dxNaprPerev.AccessibleName",
    "Tfrmmain.dxBarLargeButton2.AccessibleName",
    "Tfrmmain.dxBTJKb.AccessibleName",
    "Tfrmmain.dxBarLargeButton1.AccessibleName",
    "Tfrmmain.JvNavPanelButton1.AccessibleName",
    "Tfrmmain.JvNavPanelButton32.AccessibleName",
    "Tfrmmain.JvNavPanelButton4.AccessibleName",
    "Tfrmmain.JvNavPanelButton3.AccessibleName",
    "Tfrmmain.JvNavPanelButton27.AccessibleName",
    "Tfrmmain.JvNavPanelButton9.AccessibleName",
    "Tfrmmain.JvNavPanelButton8.AccessibleName",
    "Tfrmmain.JvNavPanelButton7.AccessibleName",
    "Tfrmmain.JvNavPanelButton6.AccessibleName",
    "Tfrmmain.JvNavPanelButton11.AccessibleName",
    "Tfrmmain.JvNavPanelButton21.AccessibleName",
    "TCardFrm.RV.AccessibleName",
    "TCardFrm.TntToolBar1.Caption",
};

} // namespace

// Qt Test runs the private slots in declaration order. A slot whose name ends in _data fills the
// rows for the slot of the same name, which then runs once per row and reads its row with QFETCH.
// Each test builds its own table, so no test depends on another having run.
class TestLangFile : public QObject {
    Q_OBJECT

private slots:
    void cp1251UpperHalfMatchesReferenceCodec();
    void cp1251LowerHalfIsAscii();
    void cp1251UnassignedByteIsReplacement();

    void parse_data();
    void parse();
    void lookupLineBreaks_data();
    void lookupLineBreaks();
    void noSizeLimit();

    void languageFilePath_data();
    void languageFilePath();
    void readFixtureFile();
    void readFailureLeavesTableEmpty_data();
    void readFailureLeavesTableEmpty();

    void shippedFilesAreCleanCp1251_data();
    void shippedFilesAreCleanCp1251();
    void shippedFilesHaveHeader_data();
    void shippedFilesHaveHeader();
    void shippedFilesCoverEveryKey_data();
    void shippedFilesCoverEveryKey();
    void shippedRussianRestoresDesignTexts();
    void shippedFilesHaveTheSameKeys();
    void shippedEnglishHasNoCyrillic();
    void shippedDirectionEntriesNameTheirDirection_data();
    void shippedDirectionEntriesNameTheirDirection();
};

// Compares by index, which works because every Windows-1251 byte stands for one UTF-16 unit. The
// 127 entries match the 128 byte values from 0x80 to 0xFF less 0x98, which has no letter assigned
// and is tested separately.
void TestLangFile::cp1251UpperHalfMatchesReferenceCodec() {
    const QByteArray bytes = readBytes(fixture("cp1251-upper.bin"));
    const QString expected = QString::fromUtf8(readBytes(fixture("cp1251-upper.utf8")));
    // Both sizes are checked before the loop: a fixture that couldn't be read gives zero bytes,
    // and the loop would then pass without comparing anything.
    QCOMPARE(bytes.size(), 127);
    QCOMPARE(expected.size(), 127);
    const QString decoded = decodeCp1251(bytes);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Where char is signed, a byte such as 0xC0 is negative; the cast keeps it in 0 to 255 so
        // that the failure message shows its real hex value.
        const auto byte = static_cast<unsigned char>(bytes[i]);
        QVERIFY2(decoded[i] == expected[i],
                 qPrintable(QStringLiteral("byte 0x%1 gave U+%2, expected U+%3")
                                .arg(byte, 2, 16)
                                .arg(decoded[i].unicode(), 4, 16, QLatin1Char('0'))
                                .arg(expected[i].unicode(), 4, 16, QLatin1Char('0'))));
    }
}

void TestLangFile::cp1251LowerHalfIsAscii() {
    QByteArray all;
    // The input is built byte by byte because it starts with a zero byte, which would end an
    // ordinary C string at once.
    for (int b = 0; b < 0x80; ++b)
        all.append(static_cast<char>(b));
    const QString decoded = decodeCp1251(all);
    QCOMPARE(decoded.size(), 0x80); // the zero byte is decoded too: ending the text is the reader's job
    for (int b = 0; b < 0x80; ++b)
        QCOMPARE(decoded[b].unicode(), static_cast<char16_t>(b));
}

void TestLangFile::cp1251UnassignedByteIsReplacement() {
    // The first check ties the single-byte function to the named constant, the second ties the
    // whole-array function to U+FFFD itself. Together they fix the constant's value and show that
    // the neighbouring letters survive.
    QCOMPARE(cp1251ToUnicode(0x98), kCp1251Unassigned);
    // The escape ends after 98 only because z is not a hex digit; a letter from a to f in its
    // place would be read as part of the escape.
    QCOMPARE(decodeCp1251("a\x98z"), QStringLiteral("a\uFFFDz"));
}

// Each row gives the raw file bytes, the key to look up, whether it must be found, and the text
// expected. The value column is ignored when found is false, so those rows leave it empty.
void TestLangFile::parse_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");

    QTest::newRow("plain entry") << QByteArray("Tfrmmain.Caption=Dictionary") << "Tfrmmain.Caption" << true
                                 << "Dictionary";
    QTest::newRow("blank before = stays in the key, exact key misses")
        << QByteArray("Tfrmmain.Caption =Dictionary") << "Tfrmmain.Caption" << false << "";
    // Uses the same bytes as the row before, so the pair shows that the entry exists and is merely
    // filed under the key with its blank.
    QTest::newRow("blank before = stays in the key, key with blank hits")
        << QByteArray("Tfrmmain.Caption =Dictionary") << "Tfrmmain.Caption " << true << "Dictionary";
    QTest::newRow("blank after = starts the value")
        << QByteArray("K= Dictionary") << "K" << true << " Dictionary";
    QTest::newRow("trailing blank kept") << QByteArray("K=v \r\n") << "K" << true << "v ";
    QTest::newRow("= inside the value") << QByteArray("K=a=b==c") << "K" << true << "a=b==c";
    QTest::newRow("key compared with letter case") << QByteArray("k=v") << "K" << false << "";
    QTest::newRow("duplicate: last wins") << QByteArray("K=one\r\nK=two\r\n") << "K" << true << "two";
    // Differs from skipping empty values: if K= were simply ignored, the earlier "one" would still
    // be found.
    QTest::newRow("duplicate: later empty value cancels")
        << QByteArray("K=one\r\nK=\r\n") << "K" << false << "";
    QTest::newRow("empty value is no entry") << QByteArray("K=\r\n") << "K" << false << "";
    QTest::newRow("line without = carries nothing") << QByteArray("K\r\nL=v") << "K" << false << "";
    QTest::newRow("line without = does not disturb the next") << QByteArray("K\r\nL=v") << "L" << true << "v";
    QTest::newRow("section line is just a line without =")
        << QByteArray("[Tfrmmain]\r\nK=v") << "K" << true << "v";
    QTest::newRow("; line is an ordinary entry") << QByteArray(";K=v") << ";K" << true << "v";
    // The three mark bytes are not stripped, so the first key is no longer plain K. The next two
    // rows use the same bytes to show where that entry went and that the damage ends with the
    // first line.
    QTest::newRow("UTF-8 BOM joins the first key")
        << QByteArray("\xEF\xBB\xBFK=v\r\nL=w") << "K" << false << "";
    QTest::newRow("UTF-8 BOM decoded as three letters")
        << QByteArray("\xEF\xBB\xBFK=v\r\nL=w") << QStringLiteral("\u043F\u00BB\u0457K") << true << "v";
    QTest::newRow("UTF-8 BOM spares the second line")
        << QByteArray("\xEF\xBB\xBFK=v\r\nL=w") << "L" << true << "w";
    // The explicit length 12 is needed because the array would otherwise stop at the zero byte and
    // the parser would never see it: four bytes for K=ab, one zero, two for cd, two for CR LF and
    // three for L=x. The count must follow any change to the literal.
    QTest::newRow("zero byte cuts the value") << QByteArray("K=ab\0cd\r\nL=x", 12) << "K" << true << "ab";
    QTest::newRow("zero byte ends the text") << QByteArray("K=ab\0cd\r\nL=x", 12) << "L" << false << "";
    QTest::newRow("LF alone ends a line") << QByteArray("A=1\nK=2\nB=3") << "K" << true << "2";
    QTest::newRow("CR alone ends a line") << QByteArray("A=1\rK=2\rB=3") << "K" << true << "2";
    // CR LF counts as one line end only in that order. Here LF ends A=1, CR ends an empty line
    // that carries nothing, and K=2 follows as a line of its own.
    QTest::newRow("LF CR is two line ends") << QByteArray("A=1\n\rK=2") << "K" << true << "2";
    QTest::newRow("mixed line ends") << QByteArray("A=1\r\nB=2\rK=3\nC=4\r\n") << "K" << true << "3";
    QTest::newRow("mixed line ends, value before CR")
        << QByteArray("A=1\r\nB=2\rK=3\nC=4\r\n") << "B" << true << "2";
    QTest::newRow("last line without line end") << QByteArray("A=1\r\nK=last") << "K" << true << "last";
    QTest::newRow("Windows-1251 value")
        << QByteArray("K=\xD1\xEB\xEE\xE2\xE0\xF0\xFC") << "K" << true << QStringLiteral("Словарь");
    // Keys are decoded in the same way as values, so a lookup needs the Unicode spelling and not
    // the file's bytes.
    QTest::newRow("Windows-1251 key")
        << QByteArray("\xCA\xEB\xFE\xF7=v") << QStringLiteral("Ключ") << true << "v";
    QTest::newRow("empty key is a key") << QByteArray("=v") << "" << true << "v";
    QTest::newRow("raw <BR> becomes a line break on lookup")
        << QByteArray("K=a<BR>b") << "K" << true << "a\r\nb";
}

// The optional is tested before the text, so a missing key and a found but wrong text fail at
// different checks.
void TestLangFile::parse() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, key);
    QFETCH(bool, found);
    QFETCH(QString, value);

    TranslationTable table;
    table.parse(bytes);
    const std::optional<QString> text = table.lookup(key);
    QCOMPARE(text.has_value(), found);
    if (found)
        QCOMPARE(*text, value);
}

// Every value here is plain ASCII, because the test turns it into file bytes with toLatin1 and the
// parser reads them as Windows-1251; the two encodings agree only in that range.
void TestLangFile::lookupLineBreaks_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("upper case") << "a<BR>b"
                                << "a\r\nb";
    QTest::newRow("lower case") << "a<br>b"
                                << "a\r\nb";
    QTest::newRow("mixed case") << "a<bR>b<Br>c"
                                << "a\r\nb\r\nc";
    QTest::newRow("trailing") << "a<br>"
                              << "a\r\n";
    QTest::newRow("two in a row") << "a<BR><br>b"
                                  << "a\r\n\r\nb";
    QTest::newRow("only a break") << "<BR>"
                                  << "\r\n";
    QTest::newRow("incomplete tag stays") << "a<BR b"
                                          << "a<BR b";
    // Only the four characters of the tag are replaced, so the outer < and > remain on either side
    // of the break.
    QTest::newRow("tag inside angle brackets") << "<<BR>>"
                                               << "<\r\n>";
}

// Checks the stored and the looked-up form of one entry: parsing must keep the tag exactly as
// written, and only lookup turns it into CR LF.
void TestLangFile::lookupLineBreaks() {
    QFETCH(QString, value);
    QFETCH(QString, text);

    TranslationTable table;
    table.parse(("K=" + value).toLatin1());
    QCOMPARE(table.rawValue(QStringLiteral("K")), value);
    QCOMPARE(table.lookup(QStringLiteral("K")).value_or(QString()), text);
}

// Covers many entries and one very long value in a single table. The first and last numbered keys
// are looked up to show that neither end was dropped.
void TestLangFile::noSizeLimit() {
    QByteArray bytes;
    for (int i = 0; i < 5000; ++i)
        bytes += "Key" + QByteArray::number(i) + "=Value" + QByteArray::number(i) + "\r\n";
    const QByteArray longValue(200000, 'x');
    // The long line comes last and has no line end, so its full 200000 characters also have to
    // survive the end of the input.
    bytes += "Long=" + longValue;

    TranslationTable table;
    table.parse(bytes);
    // 5000 numbered keys plus Long.
    QCOMPARE(table.size(), 5001);
    QCOMPARE(table.lookup(QStringLiteral("Key0")).value_or(QString()), QStringLiteral("Value0"));
    QCOMPARE(table.lookup(QStringLiteral("Key4999")).value_or(QString()), QStringLiteral("Value4999"));
    QCOMPARE(table.lookup(QStringLiteral("Long")).value_or(QString()).size(), longValue.size());
}

void TestLangFile::languageFilePath_data() {
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("path");

    QTest::newRow("trailing separator") << "/opt/sorbek/"
                                        << "/opt/sorbek/ENU.txt";
    QTest::newRow("no trailing separator") << "/opt/sorbek"
                                           << "/opt/sorbek/ENU.txt";
    // The rows run on every platform, so a trailing backslash has to count as a separator
    // everywhere; adding a slash after it would give C:\Sorbek\/ENU.txt.
    QTest::newRow("Windows separator kept") << "C:\\Sorbek\\"
                                            << "C:\\Sorbek\\ENU.txt";
    // No separator may be added here: "/ENU.txt" would point to the root directory instead of
    // being a relative path.
    QTest::newRow("empty directory") << ""
                                     << "ENU.txt";
}

void TestLangFile::languageFilePath() {
    QFETCH(QString, directory);
    QFETCH(QString, path);
    QCOMPARE(TranslationTable::languageFilePath(directory, QStringLiteral("ENU")), path);
}

void TestLangFile::readFixtureFile() {
    TranslationTable table;
    QVERIFY(table.readFile(fixture("sample.txt")));
    // The count also catches a line wrongly stored under a key that no lookup below asks for.
    QCOMPARE(table.size(), 3);
    QCOMPARE(table.lookup(QStringLiteral("Tfrmmain.Caption")).value_or(QString()), QStringLiteral("Словарь"));
    QCOMPARE(table.lookup(QStringLiteral("TfrmAbout.Label1.Caption")).value_or(QString()),
             QStringLiteral("Строка 1\r\nстрока 2"));
    QVERIFY(!table.contains(QStringLiteral("[not a section]")));
}

// The three rows fail in different ways: a name that doesn't exist, a path that exists but can't
// be read as a file, and no path at all.
void TestLangFile::readFailureLeavesTableEmpty_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("missing file") << fixture("switch/none.txt");
    QTest::newRow("a directory") << fixture("switch");
    QTest::newRow("empty path") << QString();
}

void TestLangFile::readFailureLeavesTableEmpty() {
    QFETCH(QString, path);
    TranslationTable table;
    // The table is filled first because a new one is empty anyway, and the last check would prove
    // nothing. A failed read must drop the old entries, not keep them.
    table.parse("Left=over");
    QVERIFY(!table.readFile(path));
    QVERIFY(table.isEmpty());
}

void TestLangFile::shippedFilesAreCleanCp1251_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("RUS.txt") << shipped("RUS.txt");
    QTest::newRow("ENU.txt") << shipped("ENU.txt");
}

void TestLangFile::shippedFilesAreCleanCp1251() {
    QFETCH(QString, path);
    const QByteArray bytes = readBytes(path);
    // Has to come first, since an empty array would pass each of the checks below.
    QVERIFY(!bytes.isEmpty());
    QVERIFY2(!bytes.contains('\0'), "a zero byte would cut the file short");
    QVERIFY2(!bytes.startsWith("\xEF\xBB\xBF"), "no byte-order mark");
    // Of all byte values only 0x98 decodes to the replacement character, so this finds a stray
    // byte that stands for no letter.
    QVERIFY(!decodeCp1251(bytes).contains(QChar(kCp1251Unassigned)));
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The two checks complement each other: this one rejects a CR without LF, the next an LF
        // without CR. The index tests come first so that a CR at the very end or an LF at the very
        // start fails without reading outside the array.
        if (bytes[i] == '\r')
            QVERIFY2(i + 1 < bytes.size() && bytes[i + 1] == '\n', "every line ends with CR LF");
        if (bytes[i] == '\n')
            QVERIFY2(i > 0 && bytes[i - 1] == '\r', "every line ends with CR LF");
    }
    // Splitting at LF leaves the CR on each line and an empty piece after the final line end. That
    // piece is allowed, but a blank line in the middle is a lone CR, has no = and fails.
    const QList<QByteArray> lines = bytes.split('\n');
    for (const QByteArray &line : lines)
        QVERIFY2(line.isEmpty() || line.contains('='), line.constData());
}

void TestLangFile::shippedFilesHaveHeader_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("languageId");
    QTest::newRow("RUS.txt") << shipped("RUS.txt") << "1049";
    QTest::newRow("ENU.txt") << shipped("ENU.txt") << "1033";
}

// Reads the file twice: as raw lines, since a table can't show that the header entries come first
// and in this order, and then through the table to check the font entry.
void TestLangFile::shippedFilesHaveHeader() {
    QFETCH(QString, path);
    QFETCH(QString, languageId);

    const QList<QByteArray> lines = readBytes(path).split('\n');
    const QList<QByteArray> header = {"!LanguageID=", "!LanguageName=", "!TranslationAuthor=",
                                      "!TranslationAuthorEmail=", "!TranslationDefaultFont="};
    // A failed QVERIFY leaves the test function, so the indexing below is reached only when there
    // are more lines than header entries.
    QVERIFY(lines.size() > header.size());
    for (qsizetype i = 0; i < header.size(); ++i)
        QVERIFY2(lines[i].startsWith(header[i]), header[i].constData());
    // Trimming removes the CR that splitting at LF leaves at the end of the line.
    QCOMPARE(lines[0].trimmed(), "!LanguageID=" + languageId.toLatin1());

    TranslationTable table;
    QVERIFY(table.readFile(path));
    FontSpec font;
    applyFontDescription(font, table.lookup(QStringLiteral("!TranslationDefaultFont")).value_or(QString()));
    QCOMPARE(font.face, QStringLiteral("Tahoma"));
    QCOMPARE(font.pointSize, 8);
    QCOMPARE(font.charset, kRussianCharset);
}

void TestLangFile::shippedFilesCoverEveryKey_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("RUS.txt") << shipped("RUS.txt");
    QTest::newRow("ENU.txt") << shipped("ENU.txt");
}

// An entry with an empty value counts as missing, so this requires some text for each key, not
// just a line with its name. Failures print the key concerned.
void TestLangFile::shippedFilesCoverEveryKey() {
    QFETCH(QString, path);
    TranslationTable table;
    QVERIFY(table.readFile(path));
    for (const DesignText &entry : kKeyTable)
        QVERIFY2(table.lookup(QString::fromLatin1(entry.key)).has_value(), entry.key);
    for (const char *key : kAddedKeys)
        QVERIFY2(table.lookup(QString::fromLatin1(key)).has_value(), key);
    // The same text is required in both languages, so translating this label in either file fails
    // the test.
    QCOMPARE(table.lookup(QStringLiteral("TfrmAbout.Label11.Caption")).value_or(QString()),
             QStringLiteral("Telegram"));
}

void TestLangFile::shippedRussianRestoresDesignTexts() {
    TranslationTable table;
    QVERIFY(table.readFile(shipped("RUS.txt")));
    for (const DesignText &entry : kKeyTable) {
        // Entries without a design text are still checked for presence by the coverage test.
        if (!entry.russian)
            continue;
        // Compares the raw value because the design texts in the table contain <BR> themselves;
        // lookup would turn those into CR LF and the comparison would fail. As one design text is
        // SORBEK_VERSION, the Russian file has to be updated whenever that macro changes.
        QCOMPARE(table.rawValue(QString::fromLatin1(entry.key)), QString::fromUtf8(entry.russian));
    }
}

// Complements the coverage test, which only knows the keys listed above: a key added to one file
// alone is caught here even if neither list mentions it.
void TestLangFile::shippedFilesHaveTheSameKeys() {
    TranslationTable russian;
    TranslationTable english;
    QVERIFY(russian.readFile(shipped("RUS.txt")));
    QVERIFY(english.readFile(shipped("ENU.txt")));
    QStringList russianKeys = russian.keys();
    QStringList englishKeys = english.keys();
    // Both lists are sorted so that the order of lines in the files, or of keys in the table,
    // makes no difference.
    russianKeys.sort();
    englishKeys.sort();
    QCOMPARE(englishKeys, russianKeys);
}

void TestLangFile::shippedEnglishHasNoCyrillic() {
    // Works on the whole decoded text rather than the table, so keys, header lines and overwritten
    // duplicates are searched as well.
    const QString text = decodeCp1251(readBytes(shipped("ENU.txt")));
    QVERIFY(!text.isEmpty());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // The message quotes up to 60 characters starting 30 before the letter: a hit at 100 shows
        // the text from 70, a hit at 10 starts at 0. qMax needs its type spelled out because 0 is
        // an int and i - 30 is a qsizetype.
        QVERIFY2(c < 0x0400 || c > 0x04FF, qPrintable(QStringLiteral("Cyrillic letter in: ") +
                                                      text.mid(qMax<qsizetype>(0, i - 30), 60)));
    }
}

// The order within each list matters: the entries are compared position by position, and the
// second one is also the text expected to be shown at start.
void TestLangFile::shippedDirectionEntriesNameTheirDirection_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("RUS.txt") << shipped("RUS.txt")
                             << QStringList{
                                    QStringLiteral("Русско-таджикский"), QStringLiteral("Таджикско-русский"),
                                    QStringLiteral("Russian-to-Tajik"), QStringLiteral("Tajik-to-Russian")};
    QTest::newRow("ENU.txt") << shipped("ENU.txt")
                             << QStringList{QStringLiteral("Russian-Tajik"), QStringLiteral("Tajik-Russian"),
                                            QStringLiteral("Russian-to-Tajik"),
                                            QStringLiteral("Tajik-to-Russian")};
}

void TestLangFile::shippedDirectionEntriesNameTheirDirection() {
    QFETCH(QString, path);
    QFETCH(QStringList, entries);

    TranslationTable table;
    QVERIFY(table.readFile(path));
    const QString items = table.lookup(QStringLiteral("Tfrmmain.dxNaprPerev.Items.Text")).value_or(QString());
    // lookup has already turned each <BR> into CR LF, so splitting there gives back the single
    // entries. A missing key gives one empty entry and fails the comparison.
    QCOMPARE(items.split(QStringLiteral("\r\n")), entries);
    // The shown text is the entry selected at start (1, Tajik to Russian).
    QCOMPARE(table.lookup(QStringLiteral("Tfrmmain.dxNaprPerev.Text")).value_or(QString()), entries[1]);
}

// The guiless main creates a core application only, so the tests run without a display. The moc
// file is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestLangFile)
#include "test_langfile.moc"
