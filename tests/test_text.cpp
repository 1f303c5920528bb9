// The Qt-free text rules against Qt itself: every code point for case and blanks, seeded random strings and
// byte strings. The INI reader by rows that state what each file holds, and seeded random files on which its
// UTF-16 and UTF-8 faces must agree. A random failure names its input in hex; the seeds are fixed, so it
// reproduces.
#include "settings/inivalues.h"
#include "text/unicodecase.h"
#include "text/utf8.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

namespace {

QString toQt(std::u16string_view s) {
    return QString(reinterpret_cast<const QChar *>(s.data()), qsizetype(s.size()));
}

std::u16string toStd(const QString &s) {
    return s.toStdU16String();
}

std::string_view toStd(const QByteArray &b) {
    return {b.constData(), std::size_t(b.size())};
}

QByteArray fromStd(const std::string &s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

QString unitsHex(const QString &s) {
    QStringList units;
    for (QChar c : s)
        units << QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return QLatin1Char('[') + units.join(QLatin1Char(' ')) + QLatin1Char(']');
}

QString bytesHex(const QByteArray &b) {
    return QLatin1Char('[') + QString::fromLatin1(b.toHex(' ').toUpper()) + QLatin1Char(']');
}

// A string of one code point; a surrogate code point is the lone unit.
QString oneCodePoint(char32_t cp) {
    if (cp < 0x10000)
        return QString(QChar(char16_t(cp)));
    const QChar pair[] = {QChar(QChar::highSurrogate(cp)), QChar(QChar::lowSurrogate(cp))};
    return QString(pair, 2);
}

// Whether Qt decodes these bytes without replacing any. Sound without knowing Qt's rules: a well-formed
// sequence re-encodes to its own bytes and a replaced byte re-encodes as the three of U+FFFD, so the round
// trip gives the input back (less the leading byte order mark Qt drops) exactly when nothing was replaced.
bool qtDecodesCleanly(const QByteArray &bytes) {
    const QByteArray expected = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    return QString::fromUtf8(bytes).toUtf8() == expected;
}

// The same question put to Qt's converter, a second route to the answer.
bool qtDecoderFindsNoError(const QByteArray &bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    return !decoder.hasError();
}

struct Query {
    QString section;
    QString key;
};

// The reader asked in UTF-16, the names taken unit for unit: a lone surrogate or a leading U+FEFF in a name
// reaches the reader as it is.
QString value16(const IniValues &values, const QString &section, const QString &key) {
    return toQt(values.value(toStd(section), toStd(key)));
}

bool contains16(const IniValues &values, const QString &section, const QString &key) {
    return values.contains(toStd(section), toStd(key));
}

// Empty when the reader's UTF-8 face agrees with its UTF-16 face on every query whose names survive the trip
// through UTF-8 unchanged, else what differs. The others cannot be asked in UTF-8 at all.
QString facesDiffer(const IniValues &values, const QList<Query> &queries) {
    for (const Query &q : queries) {
        const bool contains = contains16(values, q.section, q.key);
        const QString value = value16(values, q.section, q.key);
        const QByteArray section8 = q.section.toUtf8();
        const QByteArray key8 = q.key.toUtf8();
        if (QString::fromUtf8(section8) != q.section || QString::fromUtf8(key8) != q.key)
            continue;
        const std::string value8 = values.value(toStd(section8), toStd(key8));
        const bool contains8 = values.contains(toStd(section8), toStd(key8));
        if (contains8 != contains || fromStd(value8) != value.toUtf8())
            return QStringLiteral("UTF-8 face reads %1 (%2), UTF-16 face %3 (%4) for section %5 key %6")
                .arg(bytesHex(fromStd(value8)),
                     contains8 ? QStringLiteral("present") : QStringLiteral("absent"),
                     bytesHex(value.toUtf8()),
                     contains ? QStringLiteral("present") : QStringLiteral("absent"), unitsHex(q.section),
                     unitsHex(q.key));
    }
    return {};
}

// --- Seeded random material. ---

using Random = std::mt19937;

std::size_t pick(Random &random, std::size_t n) {
    return std::size_t(random() % n);
}

// Characters the dictionary meets and the ones that trip case and blank rules: ASCII, Russian and Tajik
// Cyrillic, Greek with both sigmas, Turkish dotted and dotless i, German sharp s, Kelvin and Ohm signs,
// Unicode blanks and non-blanks that look like them, astral letters with case, and lone surrogates.
const std::vector<char32_t> &interestingCodePoints() {
    static const std::vector<char32_t> pool = [] {
        std::vector<char32_t> cps;
        for (char32_t c = 0x20; c < 0x7F; ++c)
            cps.push_back(c);
        for (char32_t c = 0x410; c <= 0x44F; ++c)
            cps.push_back(c);
        for (char32_t c :
             {0x401,   0x451,   0x4EE,   0x4EF,   0x4B6,    0x4B7,  0x49A,  0x49B,  0x4E2,  0x4E3,  0x4B2,
              0x4B3,   0x492,   0x493,   0x391,   0x3A3,    0x3C3,  0x3C2,  0x3A9,  0x3C9,  0x390,  0x130,
              0x131,   0x49,    0x69,    0xDF,    0x1E9E,   0x212A, 0x2126, 0x1C4,  0x1C5,  0x1C6,  0x10400,
              0x10428, 0x1E900, 0x1E922, 0x1F600, 0x10FFFF, 0xFFFD, 0xFEFF, 0x9,    0xA,    0xB,    0xC,
              0xD,     0x1C,    0x1F,    0x85,    0xA0,     0x1680, 0x2000, 0x2009, 0x200A, 0x200B, 0x2028,
              0x2029,  0x202F,  0x205F,  0x3000,  0x180E,   0x0,    0xD800, 0xDBFF, 0xDC00, 0xDFFF})
            cps.push_back(c);
        return cps;
    }();
    return pool;
}

QString randomString(Random &random, std::size_t maxLength) {
    const auto &pool = interestingCodePoints();
    QString s;
    const std::size_t length = pick(random, maxLength + 1);
    for (std::size_t i = 0; i < length; ++i) {
        // One character in eight from anywhere in the code space, to reach blocks the pool leaves out.
        const char32_t cp =
            pick(random, 8) == 0 ? char32_t(pick(random, 0x110000)) : pool[pick(random, pool.size())];
        s += oneCodePoint(cp);
    }
    return s;
}

QByteArray bytesOf(std::initializer_list<unsigned> values) {
    QByteArray b;
    for (unsigned v : values)
        b += char(v);
    return b;
}

QByteArray utf8Of(char32_t cp) {
    QByteArray b;
    if (cp < 0x80) {
        b += char(cp);
    } else if (cp < 0x800) {
        b += char(0xC0 | (cp >> 6));
        b += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        b += char(0xE0 | (cp >> 12));
        b += char(0x80 | ((cp >> 6) & 0x3F));
        b += char(0x80 | (cp & 0x3F));
    } else {
        b += char(0xF0 | (cp >> 18));
        b += char(0x80 | ((cp >> 12) & 0x3F));
        b += char(0x80 | ((cp >> 6) & 0x3F));
        b += char(0x80 | (cp & 0x3F));
    }
    return b;
}

// Any code point from U+0080 on but the surrogates.
char32_t randomScalar(Random &random) {
    const auto cp = char32_t(0x80 + pick(random, 0x110000 - 0x80 - 0x800));
    return cp < 0xD800 ? cp : cp + 0x800;
}

// Byte strings made of pieces, most of them broken: good sequences, sequences cut short, stray
// continuation bytes, overlong forms, encoded surrogates, code points past U+10FFFF, bytes that never lead.
QByteArray randomBytes(Random &random) {
    QByteArray b;
    if (pick(random, 6) == 0)
        b += "\xEF\xBB\xBF";
    const std::size_t pieces = pick(random, 9);
    for (std::size_t i = 0; i < pieces; ++i) {
        switch (pick(random, 10)) {
        case 0:
            b += char(0x20 + pick(random, 0x5F));
            break;
        case 1:
            b += utf8Of(interestingCodePoints()[pick(random, interestingCodePoints().size())]);
            break;
        case 2:
            b += utf8Of(randomScalar(random));
            break;
        case 3: { // a good sequence cut short
            const QByteArray whole = utf8Of(randomScalar(random));
            b += whole.left(qsizetype(1 + pick(random, std::size_t(whole.size() - 1))));
            break;
        }
        case 4:
            b += char(0x80 + pick(random, 0x40));
            break;
        case 5: { // overlong: a small code point spelt long
            const char32_t cp = char32_t(pick(random, 0x800));
            if (pick(random, 2))
                b += bytesOf({0xC0 | (cp >> 6 & 0x1), 0x80 | (cp & 0x3F)});
            else
                b += bytesOf({0xE0, 0x80 | (cp >> 6), 0x80 | (cp & 0x3F)});
            break;
        }
        case 6: // an encoded surrogate
            b += utf8Of(char32_t(0xD800 + pick(random, 0x800)));
            break;
        case 7: // past U+10FFFF, or F4 with a continuation of any size
            b += bytesOf({unsigned(0xF4 + pick(random, 4)), unsigned(0x80 + pick(random, 0x40)),
                          unsigned(0x80 + pick(random, 0x40)), unsigned(0x80 + pick(random, 0x40))});
            break;
        case 8:
            b += char(0xF5 + pick(random, 11));
            break;
        default:
            b += char(pick(random, 256));
            break;
        }
    }
    return b;
}

// Names that fold alike and unlike: case, Tajik and Russian letters, final sigma, dotted I, sharp s, Kelvin.
const QStringList kSectionNames = {QStringLiteral("PATHES"),   QStringLiteral("pathes"),
                                   QStringLiteral("Store"),    QStringLiteral("ҶАВОБ"),
                                   QStringLiteral("ҷавоб"),    QStringLiteral("ΣΟΦΙΑΣ"),
                                   QStringLiteral("σοφιας"),   QStringLiteral("σοφιασ"),
                                   QStringLiteral("İSTANBUL"), QStringLiteral("istanbul"),
                                   QStringLiteral("STRASSE"),  QStringLiteral("straße"),
                                   QStringLiteral("\u212Aey"), QStringLiteral("key"),
                                   QStringLiteral("a b"),      QString(),
                                   QStringLiteral("𐐀"),        QStringLiteral("𐐨")};
const QStringList kKeyNames = {
    QStringLiteral("DBF_PATH"), QStringLiteral("dbf_path"), QStringLiteral("Dbf_Path"),
    QStringLiteral("KEY_FILE"), QStringLiteral("ҚОИДА"),    QStringLiteral("қоида"),
    QStringLiteral("ӢӮҒҲ"),     QStringLiteral("ӣӯғҳ"),     QStringLiteral("ΌΝΟΜΑ"),
    QStringLiteral("İ"),        QStringLiteral("i̇"),        QStringLiteral("ß"),
    QStringLiteral("SS"),       QStringLiteral("x y"),      QStringLiteral("𐐀𐐨"),
    QStringLiteral("k")};
// Blanks Qt trims and look-alikes it keeps.
const QStringList kPads = {QString(),
                           QStringLiteral(" "),
                           QStringLiteral("\t"),
                           QStringLiteral("\u00A0"),
                           QStringLiteral("\u3000"),
                           QStringLiteral("\u2009"),
                           QStringLiteral("\u0085"),
                           QStringLiteral("\u200B"),
                           QStringLiteral("\uFEFF"),
                           QStringLiteral("\f\v")};

QString randomCase(Random &random, const QString &s) {
    switch (pick(random, 3)) {
    case 0:
        return s.toUpper();
    case 1:
        return s.toLower();
    default:
        return s;
    }
}

QString pad(Random &random) {
    return kPads[qsizetype(pick(random, std::size_t(kPads.size())))];
}

template <typename T> const T &oneOf(Random &random, const QList<T> &list) {
    return list[qsizetype(pick(random, std::size_t(list.size())))];
}

QByteArray randomIniLine(Random &random) {
    static const QStringList values = {QStringLiteral("/data/"),
                                       QStringLiteral("\"/q d/\""),
                                       QStringLiteral("'x'"),
                                       QStringLiteral("\"unbalanced'"),
                                       QStringLiteral("\""),
                                       QStringLiteral("''"),
                                       QStringLiteral("\"\""),
                                       QStringLiteral("a=b"),
                                       QStringLiteral("[not]"),
                                       QStringLiteral("#kept"),
                                       QStringLiteral("C:\\a,b\\"),
                                       QStringLiteral("словарь"),
                                       QStringLiteral("\" in \"quotes\" \""),
                                       QString()};
    QString line;
    switch (pick(random, 8)) {
    case 0:
    case 1:
        line = pad(random) + QLatin1Char('[') + pad(random) +
               randomCase(random, oneOf(random, kSectionNames)) + pad(random) + QLatin1Char(']') +
               (pick(random, 4) == 0 ? QStringLiteral(" junk]") : QString());
        break;
    case 2:
        line = oneOf(random, QStringList{QStringLiteral("[unclosed"), QStringLiteral("[]"),
                                         QStringLiteral("[ ]"), QStringLiteral("]["),
                                         QStringLiteral("; [PATHES]"), QStringLiteral("#DBF_PATH=/c/"),
                                         QStringLiteral("=novalue"), QStringLiteral("junk"), QString()});
        break;
    default:
        line = pad(random) + randomCase(random, oneOf(random, kKeyNames)) + pad(random) + QLatin1Char('=') +
               pad(random) + oneOf(random, values) + pad(random);
        break;
    }
    QByteArray bytes = line.toUtf8();
    if (pick(random, 8) == 0) // a bad byte somewhere in the line
        bytes.insert(qsizetype(pick(random, std::size_t(bytes.size()) + 1)),
                     oneOf(random, QList<QByteArray>{"\xFF", "\xC0", "\x80", "\xE2\x82", "\xED\xA0\x80"}));
    static const QList<QByteArray> ends = {"\n", "\r\n", "\r", "\n\r", "\r\r\n"};
    return bytes + oneOf(random, ends);
}

QByteArray randomIni(Random &random) {
    QByteArray text;
    for (std::size_t boms = pick(random, 6); boms > 0 && boms <= 2; --boms)
        text += "\xEF\xBB\xBF";
    const std::size_t lines = pick(random, 14);
    for (std::size_t i = 0; i < lines; ++i)
        text += randomIniLine(random);
    if (pick(random, 3) == 0) // no line end after the last line
        text.chop(1);
    return text;
}

QList<Query> randomQueries(Random &random) {
    QList<Query> queries;
    for (int i = 0; i < 12; ++i)
        queries << Query{pad(random) + randomCase(random, oneOf(random, kSectionNames)) + pad(random),
                         pad(random) + randomCase(random, oneOf(random, kKeyNames)) + pad(random)};
    return queries;
}

QByteArray hexBytes(const char *hex) {
    return QByteArray::fromHex(hex);
}

QString hexUnits(const char *hex) {
    QString s;
    for (const QString &unit : QString::fromLatin1(hex).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        s += QChar(char16_t(unit.toUInt(nullptr, 16)));
    return s;
}

} // namespace

class TestText : public QObject {
    Q_OBJECT
private slots:
    void everyCodePoint();
    void isSpaceBeyondUnicode();
    void caseSurrogates_data();
    void caseSurrogates();
    void caseRandomStrings();
    void utf8Cases_data();
    void utf8Cases();
    void utf8ShortStrings();
    void utf8RandomBytes();
    void utf16Cases_data();
    void utf16Cases();
    void iniCases_data();
    void iniCases();
    void iniRandom();
    void iniLoad_data();
    void iniLoad();
};

void TestText::everyCodePoint() {
    int failures = 0;
    QString firstFailure;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        const QString one = oneCodePoint(cp);
        const std::u16string units = toStd(one);
        const QString withLow = one + QChar(0xDC00);
        QString what;
        if (toQt(text::toLower(units)) != one.toLower())
            what = QStringLiteral("toLower gives %1, Qt %2")
                       .arg(unitsHex(toQt(text::toLower(units))), unitsHex(one.toLower()));
        else if (toQt(text::toCaseFolded(units)) != one.toCaseFolded())
            what = QStringLiteral("toCaseFolded gives %1, Qt %2")
                       .arg(unitsHex(toQt(text::toCaseFolded(units))), unitsHex(one.toCaseFolded()));
        // A lone surrogate after the first code point that changes becomes U+FFFD, so this shows whether
        // the code point starts Qt's converting exactly when it changes.
        else if (toQt(text::toLower(toStd(withLow))) != withLow.toLower())
            what = QStringLiteral("toLower, followed by a lone low surrogate, gives %1, Qt %2")
                       .arg(unitsHex(toQt(text::toLower(toStd(withLow)))), unitsHex(withLow.toLower()));
        else if (toQt(text::toCaseFolded(toStd(withLow))) != withLow.toCaseFolded())
            what = QStringLiteral("toCaseFolded, followed by a lone low surrogate, gives %1, Qt %2")
                       .arg(unitsHex(toQt(text::toCaseFolded(toStd(withLow)))),
                            unitsHex(withLow.toCaseFolded()));
        else if (text::isSpace(cp) != QChar::isSpace(cp))
            what = QStringLiteral("isSpace gives %1").arg(text::isSpace(cp));
        else if (fromStd(text::utf16ToUtf8(units)) != one.toUtf8())
            what = QStringLiteral("utf16ToUtf8 gives %1, Qt %2")
                       .arg(bytesHex(fromStd(text::utf16ToUtf8(units))), bytesHex(one.toUtf8()));
        else if (toQt(text::utf8ToUtf16(toStd(utf8Of(cp)))) != QString::fromUtf8(utf8Of(cp)))
            what = QStringLiteral("utf8ToUtf16 gives %1, Qt %2")
                       .arg(unitsHex(toQt(text::utf8ToUtf16(toStd(utf8Of(cp))))),
                            unitsHex(QString::fromUtf8(utf8Of(cp))));
        else if (text::isValidUtf8(toStd(utf8Of(cp))) != qtDecodesCleanly(utf8Of(cp)))
            what = QStringLiteral("isValidUtf8 gives %1").arg(text::isValidUtf8(toStd(utf8Of(cp))));
        if (!what.isEmpty() && failures++ == 0)
            firstFailure = QStringLiteral("U+%1: ").arg(uint(cp), 4, 16, QLatin1Char('0')).toUpper() + what;
    }
    QVERIFY2(failures == 0,
             qPrintable(
                 QStringLiteral("%1 code points differ from Qt; first %2").arg(failures).arg(firstFailure)));
}

void TestText::isSpaceBeyondUnicode() {
    for (char32_t cp : {char32_t(0x110000), char32_t(0x110020), char32_t(0x7FFFFFFF), char32_t(0xFFFFFFFF)})
        QCOMPARE(text::isSpace(cp), QChar::isSpace(cp));
}

void TestText::caseSurrogates_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("folded");
    QTest::newRow("lone high before the first change kept")
        << hexUnits("DBFF 005A") << hexUnits("DBFF 007A") << hexUnits("DBFF 007A");
    QTest::newRow("lone high after the first change replaced")
        << hexUnits("0041 DBFF 005A") << hexUnits("0061 FFFD 007A") << hexUnits("0061 FFFD 007A");
    QTest::newRow("lone low after the first change replaced")
        << hexUnits("0041 DC00") << hexUnits("0061 FFFD") << hexUnits("0061 FFFD");
    QTest::newRow("high surrogates that end the string kept")
        << hexUnits("0041 D800 D800") << hexUnits("0061 D800 D800") << hexUnits("0061 D800 D800");
    QTest::newRow("nothing changes, every unit kept")
        << hexUnits("0061 DC00 D800 0062") << hexUnits("0061 DC00 D800 0062")
        << hexUnits("0061 DC00 D800 0062");
    QTest::newRow("astral capital") << hexUnits("D801 DC00") << hexUnits("D801 DC28")
                                    << hexUnits("D801 DC28");
    QTest::newRow("dotted capital I grows when lowered, folds to itself")
        << hexUnits("0130 0041 DC00") << hexUnits("0069 0307 0061 FFFD") << hexUnits("0130 0061 FFFD");
}

void TestText::caseSurrogates() {
    QFETCH(QString, input);
    QFETCH(QString, lower);
    QFETCH(QString, folded);
    QCOMPARE(unitsHex(input.toLower()), unitsHex(lower)); // what Qt does, as the row claims
    QCOMPARE(unitsHex(input.toCaseFolded()), unitsHex(folded));
    QCOMPARE(unitsHex(toQt(text::toLower(toStd(input)))), unitsHex(input.toLower()));
    QCOMPARE(unitsHex(toQt(text::toCaseFolded(toStd(input)))), unitsHex(input.toCaseFolded()));
}

void TestText::caseRandomStrings() {
    Random random(20240611);
    for (int i = 0; i < 5000; ++i) {
        const QString s = randomString(random, 40);
        const std::u16string units = toStd(s);
        const QString input = QStringLiteral("input %1 (string %2)").arg(unitsHex(s)).arg(i);
        QVERIFY2(toQt(text::toLower(units)) == s.toLower(), qPrintable(QStringLiteral("toLower, ") + input));
        QVERIFY2(toQt(text::toCaseFolded(units)) == s.toCaseFolded(),
                 qPrintable(QStringLiteral("toCaseFolded, ") + input));
        // The settings reader folded temporaries, which Qt converts in place by another route.
        QVERIFY2(toQt(text::toCaseFolded(units)) == QString(s).toCaseFolded(),
                 qPrintable(QStringLiteral("toCaseFolded of a temporary, ") + input));
        QVERIFY2(toQt(text::trimmed(units)) == s.trimmed(), qPrintable(QStringLiteral("trimmed, ") + input));
        // Appending leaves what is already there alone; text of ASCII alone takes a way of its own.
        QString ascii = s;
        for (QChar &c : ascii)
            c = QChar(char16_t(c.unicode() & 0x7F));
        for (const QString &sample : {s, ascii}) {
            std::u16string appended = u"Key\n";
            text::appendCaseFolded(appended, toStd(sample));
            QVERIFY2(toQt(appended) == QStringLiteral("Key\n") + sample.toCaseFolded(),
                     qPrintable(QStringLiteral("appendCaseFolded, ") + unitsHex(sample)));
            QVERIFY2(toQt(text::toLower(toStd(sample))) == sample.toLower(),
                     qPrintable(QStringLiteral("toLower, ") + unitsHex(sample)));
        }
        QVERIFY2(fromStd(text::utf16ToUtf8(units)) == s.toUtf8(),
                 qPrintable(QStringLiteral("utf16ToUtf8, ") + input));
    }
}

void TestText::utf8Cases_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("replacements"); // U+FFFD in Qt's result that the input did not spell
    QTest::newRow("empty") << hexBytes("") << true << 0;
    QTest::newRow("nul byte kept") << hexBytes("61 00 62") << true << 0;
    QTest::newRow("tajik word") << QByteArray("\xD2\xB7\xD0\xB0\xD0\xB2\xD0\xBE\xD0\xB1") << true << 0;
    QTest::newRow("smallest two-byte") << hexBytes("C2 80") << true << 0;
    QTest::newRow("smallest three-byte") << hexBytes("E0 A0 80") << true << 0;
    QTest::newRow("smallest four-byte") << hexBytes("F0 90 80 80") << true << 0;
    QTest::newRow("last code point") << hexBytes("F4 8F BF BF") << true << 0;
    QTest::newRow("just below the surrogates") << hexBytes("ED 9F BF") << true << 0;
    QTest::newRow("just above the surrogates") << hexBytes("EE 80 80") << true << 0;
    QTest::newRow("noncharacter FFFE kept") << hexBytes("EF BF BE") << true << 0;
    QTest::newRow("noncharacter FDD0 kept") << hexBytes("EF B7 90") << true << 0;
    QTest::newRow("literal replacement character") << hexBytes("61 EF BF BD 62") << true << 0;
    QTest::newRow("leading BOM dropped") << hexBytes("EF BB BF 61") << true << 0;
    QTest::newRow("only the first of two BOMs dropped") << hexBytes("EF BB BF EF BB BF 61") << true << 0;
    QTest::newRow("BOM alone dropped") << hexBytes("EF BB BF") << true << 0;
    QTest::newRow("BOM after text kept") << hexBytes("61 EF BB BF") << true << 0;
    QTest::newRow("BOM cut short") << hexBytes("EF BB") << false << 2;
    QTest::newRow("stray continuation") << hexBytes("80") << false << 1;
    QTest::newRow("two stray continuations") << hexBytes("80 BF") << false << 2;
    QTest::newRow("overlong two-byte nul") << hexBytes("C0 80") << false << 2;
    QTest::newRow("overlong two-byte C1") << hexBytes("C1 BF") << false << 2;
    QTest::newRow("overlong three-byte") << hexBytes("E0 80 80") << false << 3;
    QTest::newRow("overlong three-byte top") << hexBytes("E0 9F BF") << false << 3;
    QTest::newRow("overlong four-byte") << hexBytes("F0 8F BF BF") << false << 4;
    QTest::newRow("encoded high surrogate") << hexBytes("ED A0 80") << false << 3;
    QTest::newRow("encoded low surrogate") << hexBytes("ED BF BF") << false << 3;
    QTest::newRow("surrogate pair spelt as two") << hexBytes("ED A0 BD ED B8 80") << false << 6;
    QTest::newRow("past U+10FFFF") << hexBytes("F4 90 80 80") << false << 4;
    QTest::newRow("F5 never leads") << hexBytes("F5 80 80 80") << false << 4;
    QTest::newRow("five-byte form") << hexBytes("F8 88 80 80 80") << false << 5;
    QTest::newRow("FE and FF") << hexBytes("FE FF") << false << 2;
    QTest::newRow("two-byte cut at the end") << hexBytes("61 C3") << false << 1;
    QTest::newRow("three-byte cut at the end") << hexBytes("E2 82") << false << 2;
    QTest::newRow("four-byte cut at the end") << hexBytes("F0 9F 98") << false << 3;
    QTest::newRow("three-byte cut before ASCII") << hexBytes("E2 82 61") << false << 2;
    QTest::newRow("four-byte cut before a good one") << hexBytes("F0 9F E2 82 AC") << false << 2;
    QTest::newRow("lead then a good sequence") << hexBytes("C3 C3 A9") << false << 1;
    QTest::newRow("cut surrogate at the end") << hexBytes("ED A0") << false << 2;
    QTest::newRow("cp1251 word") << hexBytes("E4 EE EC") << false << 3;
}

void TestText::utf8Cases() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(int, replacements);
    const QString qt = QString::fromUtf8(bytes);
    // The row's claims about Qt, checked first: if Qt changes, the row says how.
    QCOMPARE(qtDecodesCleanly(bytes), valid);
    QCOMPARE(qtDecoderFindsNoError(bytes), valid);
    QCOMPARE(qt.count(QChar::ReplacementCharacter) - bytes.count("\xEF\xBF\xBD"), replacements);
    QCOMPARE(unitsHex(toQt(text::utf8ToUtf16(toStd(bytes)))), unitsHex(qt));
    QCOMPARE(text::isValidUtf8(toStd(bytes)), valid);
}

void TestText::utf8ShortStrings() {
    // Every string of one or two bytes, and every string of up to four bytes drawn from the bytes where
    // the rules change (ASCII, each continuation range, each kind of lead, the BOM's own bytes).
    std::vector<QByteArray> inputs;
    for (int a = 0; a < 256; ++a) {
        inputs.push_back(QByteArray(1, char(a)));
        for (int b = 0; b < 256; ++b)
            inputs.push_back(bytesOf({unsigned(a), unsigned(b)}));
    }
    const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBB,
                                   0xBD, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xED,
                                   0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
    for (unsigned char a : edges)
        for (unsigned char b : edges)
            for (unsigned char c : edges) {
                inputs.push_back(bytesOf({a, b, c}));
                for (unsigned char d : edges)
                    inputs.push_back(bytesOf({a, b, c, d}));
            }
    for (const QByteArray &bytes : inputs) {
        const QString qt = QString::fromUtf8(bytes);
        const QString ours = toQt(text::utf8ToUtf16(toStd(bytes)));
        QVERIFY2(ours == qt, qPrintable(QStringLiteral("input %1: ours %2, Qt %3")
                                            .arg(bytesHex(bytes), unitsHex(ours), unitsHex(qt))));
        QVERIFY2(text::isValidUtf8(toStd(bytes)) == qtDecodesCleanly(bytes),
                 qPrintable(QStringLiteral("validity of ") + bytesHex(bytes)));
    }
}

void TestText::utf8RandomBytes() {
    Random random(7100551);
    int invalid = 0;
    for (int i = 0; i < 20000; ++i) {
        const QByteArray bytes = randomBytes(random);
        const QString qt = QString::fromUtf8(bytes);
        const QString ours = toQt(text::utf8ToUtf16(toStd(bytes)));
        QVERIFY2(ours == qt, qPrintable(QStringLiteral("input %1 (string %2): ours %3, Qt %4")
                                            .arg(bytesHex(bytes))
                                            .arg(i)
                                            .arg(unitsHex(ours), unitsHex(qt))));
        const bool valid = qtDecodesCleanly(bytes);
        QVERIFY2(valid == qtDecoderFindsNoError(bytes),
                 qPrintable(QStringLiteral("Qt's two routes disagree on ") + bytesHex(bytes)));
        QVERIFY2(text::isValidUtf8(toStd(bytes)) == valid,
                 qPrintable(QStringLiteral("validity of ") + bytesHex(bytes)));
        invalid += valid ? 0 : 1;
    }
    // The generator is meant to lean toward broken input without forgetting good input.
    QVERIFY2(invalid > 10000 && invalid < 19000, qPrintable(QString::number(invalid)));
}

void TestText::utf16Cases_data() {
    QTest::addColumn<QString>("units");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("lone high surrogate") << hexUnits("D800") << QByteArray("?");
    QTest::newRow("lone low surrogate") << hexUnits("DFFF") << QByteArray("?");
    QTest::newRow("high surrogate at the end") << hexUnits("0061 DBFF") << QByteArray("a?");
    QTest::newRow("high surrogate before ASCII") << hexUnits("D800 0061") << QByteArray("?a");
    QTest::newRow("low before high") << hexUnits("DC00 D800") << QByteArray("??");
    QTest::newRow("high, then a pair") << hexUnits("D800 D800 DC00") << hexBytes("3F F0 90 80 80");
    QTest::newRow("pair, then a lone low") << hexUnits("D83D DE00 DE00") << hexBytes("F0 9F 98 80 3F");
    QTest::newRow("last code point") << hexUnits("DBFF DFFF") << hexBytes("F4 8F BF BF");
    QTest::newRow("leading U+FEFF kept") << hexUnits("FEFF 0061") << hexBytes("EF BB BF 61");
    QTest::newRow("nul kept") << hexUnits("0000") << hexBytes("00");
    QTest::newRow("tajik letters") << QStringLiteral("ӯҷқӣҳғ") << QStringLiteral("ӯҷқӣҳғ").toUtf8();
}

void TestText::utf16Cases() {
    QFETCH(QString, units);
    QFETCH(QByteArray, expected);
    QCOMPARE(bytesHex(units.toUtf8()), bytesHex(expected)); // what Qt does, as the row claims
    QCOMPARE(bytesHex(fromStd(text::utf16ToUtf8(toStd(units)))), bytesHex(units.toUtf8()));
}

// clang-format off
void TestText::iniCases_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QByteArray("[PATHES]\nDBF_PATH=/data/\n") << "PATHES" << "DBF_PATH" << true << QStringLiteral("/data/");
    QTest::newRow("names fold") << QByteArray("[pathes]\ndbf_path=/d/\n") << "PATHES" << "DBF_PATH" << true << QStringLiteral("/d/");
    QTest::newRow("tajik names fold") << QByteArray("[ҶАВОБ]\nҚОИДА=1\n") << "ҷавоб" << "қоида" << true << QStringLiteral("1");
    QTest::newRow("sigma forms fold alike") << QByteArray("[ΣΟΦΙΑΣ]\nk=1\n") << "σοφιας" << "K" << true << QStringLiteral("1");
    QTest::newRow("dotted I does not fold to i") << QByteArray("[İ]\nk=1\n") << "i" << "k" << false << QString();
    QTest::newRow("sharp s does not fold to ss") << QByteArray("[STRASSE]\nk=1\n") << "straße" << "k" << false << QString();
    QTest::newRow("Kelvin sign folds to k") << QByteArray("[S]\n\xE2\x84\xAA=1\n") << "s" << "k" << true << QStringLiteral("1");
    QTest::newRow("astral capital folds") << QByteArray("[\xF0\x90\x90\x80]\nk=1\n") << "\U00010428" << "k" << true << QStringLiteral("1");
    QTest::newRow("blanks around everything")
        << QByteArray(" [ PATHES ] \n\t DBF_PATH \t=  /d/  \r\n") << "PATHES" << "DBF_PATH" << true << QStringLiteral("/d/");
    QTest::newRow("no-break and ideographic spaces trimmed")
        << QByteArray("[S]\n\xC2\xA0k\xE3\x80\x80=\xE2\x80\x89v\xC2\x85\n") << "s" << "k" << true << QStringLiteral("v");
    QTest::newRow("zero-width space is not a blank") << QByteArray("[S]\n\xE2\x80\x8Bk=v\n") << "s" << "k" << false << QString();
    QTest::newRow("double quotes removed once") << QByteArray("[S]\nk=\"\"v\"\"\n") << "s" << "k" << true << QStringLiteral("\"v\"");
    QTest::newRow("single quotes removed") << QByteArray("[S]\nk=' v '\n") << "s" << "k" << true << QStringLiteral(" v ");
    QTest::newRow("unmatched quotes kept") << QByteArray("[S]\nk=\"v'\n") << "s" << "k" << true << QStringLiteral("\"v'");
    QTest::newRow("lone quote kept") << QByteArray("[S]\nk=\"\n") << "s" << "k" << true << QStringLiteral("\"");
    QTest::newRow("value with = and ]") << QByteArray("[S]\nk=a=b]\n") << "s" << "k" << true << QStringLiteral("a=b]");
    QTest::newRow("section up to the first ]") << QByteArray("[a]b]\nk=1\n") << "a" << "k" << true << QStringLiteral("1");
    QTest::newRow("empty section name") << QByteArray("[]\nk=1\n") << "" << "k" << true << QStringLiteral("1");
    QTest::newRow("unclosed section keeps the last") << QByteArray("[A]\n[B\nk=1\n") << "a" << "k" << true << QStringLiteral("1");
    QTest::newRow("keys before any section") << QByteArray("k=1\n[A]\nk=2\n") << "" << "k" << true << QStringLiteral("1");
    QTest::newRow("first of repeated keys") << QByteArray("[S]\nk=1\nK=2\n[s]\nk=3\n") << "s" << "k" << true << QStringLiteral("1");
    QTest::newRow("comments") << QByteArray(";k=1\n  #k=2\n[S]\n; [T]\nk=3\n") << "s" << "k" << true << QStringLiteral("3");
    QTest::newRow("line without = and empty key") << QByteArray("[S]\njunk\n=x\n  =y\nk=3\n") << "s" << "k" << true << QStringLiteral("3");
    QTest::newRow("CR line ends") << QByteArray("[S]\rk=v\r") << "s" << "k" << true << QStringLiteral("v");
    QTest::newRow("LF CR makes an empty line") << QByteArray("[S]\n\rk=v\n\r") << "s" << "k" << true << QStringLiteral("v");
    QTest::newRow("CR CR LF") << QByteArray("[S]\r\r\nk=v") << "s" << "k" << true << QStringLiteral("v");
    QTest::newRow("form feed and vertical tab are blanks") << QByteArray("[S]\n\fk\v=v\n") << "s" << "k" << true << QStringLiteral("v");
    QTest::newRow("NEL is a blank, not a line end") << QByteArray("[S]\nk=a\xC2\x85" "b\n") << "s" << "k" << true << hexUnits("0061 0085 0062");
    QTest::newRow("line separator is no line end") << QByteArray("[S]\nk=a\xE2\x80\xA8k2=b\n") << "s" << "k" << true << hexUnits("0061 2028 006B 0032 003D 0062");
    QTest::newRow("BOM skipped") << QByteArray("\xEF\xBB\xBF[S]\nk=v\n") << "s" << "k" << true << QStringLiteral("v");
    QTest::newRow("two BOMs skipped") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[S]\nk=v\n") << "s" << "k" << true << QStringLiteral("v");
    QTest::newRow("three BOMs: the third stays")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF[S]\nk=v\n") << "s" << "k" << false << QString();
    QTest::newRow("BOM inside a value kept") << QByteArray("[S]\nk=\xEF\xBB\xBFv\n") << "s" << "k" << true << hexUnits("FEFF 0076");
    QTest::newRow("bad bytes read as U+FFFD")
        << QByteArray("[S\xFF]\nk\xC0=v\xE2\x82\n") << "s\uFFFD" << "k\uFFFD" << true << hexUnits("0076 FFFD FFFD");
    QTest::newRow("cp1251 text")
        << QByteArray("[\xCF\xC0\xD2\xC5\xD1]\nk=\xE4\xEE\xEC\n") << "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD" << "k" << true << hexUnits("FFFD FFFD FFFD");
    QTest::newRow("nul inside a value") << QByteArray("[S]\nk=a\0b\n", 9) << "s" << "k" << true << hexUnits("0061 0000 0062");
    QTest::newRow("name asked with a leading U+FEFF") << QByteArray("[S]\nk=v\n") << hexUnits("FEFF 0053") << "k" << false << QString();
    QTest::newRow("name asked with a lone surrogate") << QByteArray("[a?]\nk=v\n") << hexUnits("0061 D800") << "k" << false << QString();
    QTest::newRow("name asked with padding") << QByteArray("[S]\nk=v\n") << "\u3000s\t" << " K\u00A0" << true << QStringLiteral("v");
    QTest::newRow("empty file") << QByteArray() << "" << "" << false << QString();
}
// clang-format on

void TestText::iniCases() {
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, found);
    QFETCH(QString, value);
    const IniValues values = IniValues::parse(toStd(content));
    QCOMPARE(contains16(values, section, key), found);
    QCOMPARE(unitsHex(value16(values, section, key)), unitsHex(value));
    const QString difference = facesDiffer(values, {Query{section, key}});
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestText::iniRandom() {
    // Seeded random files: the faces of the reader agree on every query, and nothing in them upsets it.
    Random random(1987);
    for (int i = 0; i < 3000; ++i) {
        const QByteArray content = randomIni(random);
        const QString difference = facesDiffer(IniValues::parse(toStd(content)), randomQueries(random));
        QVERIFY2(difference.isEmpty(),
                 qPrintable(
                     QStringLiteral("file %1 (text %2): %3").arg(bytesHex(content)).arg(i).arg(difference)));
    }
}

void TestText::iniLoad_data() {
    QTest::addColumn<QString>("fileName"); // "": the folder itself; "<none>": no file at all
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected"); // the value of [S] k: where the 1 MiB limit cuts the file
    const QByteArray head = "[S]\n";
    const qsizetype limit = 1 << 20;
    const QByteArray filler = "; " + QByteArray(limit, 'x');
    QTest::newRow("no file") << "<none>" << QByteArray() << "";
    QTest::newRow("a folder") << "" << QByteArray() << "";
    QTest::newRow("empty file") << "dezodadi.ini" << QByteArray() << "";
    QTest::newRow("small file") << "dezodadi.ini" << QByteArray("\xEF\xBB\xBF[S]\r\nk = \"v\"\r\n") << "v";
    QTest::newRow("cyrillic file name") << "настройки.ini" << QByteArray("[S]\nk=v\n") << "v";
    // The comment line is sized so that the 1 MiB limit falls where each row says.
    QTest::newRow("line ends at 1 MiB, the next is cut off")
        << "dezodadi.ini" << head + filler.left(limit - head.size() - 8) + "\nk=abcd\nk2=late\n"
        << "abcd";
    QTest::newRow("value cut at 1 MiB")
        << "dezodadi.ini" << head + filler.left(limit - head.size() - 5) + "\nk=abcdef\n"
        << "ab";
    QTest::newRow("letter cut at 1 MiB")
        << "dezodadi.ini" << head + filler.left(limit - head.size() - 6) + "\nk=\xD0\xB4\xD0\xBE\n"
        << "д\uFFFD";
    QTest::newRow("key past 1 MiB") << "dezodadi.ini" << head + filler + "\nk=v\n"
                                    << "";
}

void TestText::iniLoad() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.path();
    if (fileName == QLatin1String("<none>")) {
        path = dir.filePath(QStringLiteral("missing.ini"));
    } else if (!fileName.isEmpty()) {
        path = dir.filePath(fileName);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    const IniValues values = IniValues::load(QFile::encodeName(path).toStdString());
    QCOMPARE(unitsHex(value16(values, QStringLiteral("S"), QStringLiteral("k"))), unitsHex(expected));
    QCOMPARE(contains16(values, QStringLiteral("S"), QStringLiteral("k")), !expected.isEmpty());
    // Past the limit, or not there at all.
    QVERIFY(!contains16(values, QStringLiteral("s"), QStringLiteral("k2")));
    const QList<Query> queries = {{QStringLiteral("S"), QStringLiteral("k")},
                                  {QStringLiteral("s"), QStringLiteral("k2")}};
    const QString difference = facesDiffer(values, queries);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

QTEST_GUILESS_MAIN(TestText)
#include "test_text.moc"
