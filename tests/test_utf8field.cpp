// Reading and writing the UTF-8 bytes of the store's text columns.
#include "store/file/utf8field.h"

#include <QTest>

using store::FieldText;

// Each slot ending in _data fills a table for the test of the same name, and Qt Test runs that
// test once per row. The rows pair raw stored bytes with the text expected from them, or, for
// keys, a text with the bytes it must become.
class TestUtf8Field : public QObject {
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void characterValue_data();
    void characterValue();
    void nullAndEmpty();
    void encodeKey_data();
    void encodeKey();
    void faithful_data();
    void faithful();
};

// One bad sequence empties the whole result; the good letters around it are not kept. QCOMPARE
// takes a null and an empty QString as equal, so these rows do not tell which of the two comes
// back.
void TestUtf8Field::decode_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ascii") << QByteArray("abc") << QStringLiteral("abc");
    QTest::newRow("cyrillic two bytes per letter")
        << QByteArray("\xD0\xB4\xD0\xBE\xD0\xBC") << QStringLiteral("дом");
    QTest::newRow("every tajik letter") << QByteArray("\xD2\x93\xD2\x9B\xD2\xB3\xD2\xB7\xD3\xA3\xD3\xAF\xD2"
                                                      "\x92\xD2\x9A\xD2\xB2\xD2\xB6\xD3\xA2\xD3\xAE")
                                        << QStringLiteral("ғқҳҷӣӯҒҚҲҶӢӮ");
    QTest::newRow("three-byte sequence") << QByteArray("a\xE2\x80\x94z") << QStringLiteral("a—z");
    QTest::newRow("cp1251 word reads empty") << QByteArray("\xE4\xEE\xEC") << QString();
    // The three letters are valid, but the lone lead byte after them costs the whole value: the
    // result is empty, not "abc".
    QTest::newRow("invalid byte at the very end") << QByteArray("abc\xD0") << QString();
    QTest::newRow("ends inside a three-byte sequence") << QByteArray("\xE2\x80") << QString();
    // 0x41 is no continuation byte (those run from 0x80 to 0xBF), so the valid letters on both
    // sides are lost as well.
    QTest::newRow("bad continuation in the middle") << QByteArray("\xD0\xB4\xD0\x41\xD0\xBC") << QString();
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestUtf8Field::decode() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(store::decodeStoredUtf8(bytes), expected);
}

void TestUtf8Field::characterValue_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("trailing blanks dropped, leading kept")
        << QByteArray("  kit   ") << QStringLiteral("  kit");
    // The length is passed because the constructor would otherwise stop at the zero byte and the
    // tail would never reach the reader: 3 + 1 + 4 = 8.
    QTest::newRow("value ends at a zero byte") << QByteArray("kit\0tail", 8) << QStringLiteral("kit");
    // Fixes the order of steps: cut at the zero byte first, then drop the blanks. Trimming first
    // would find "x" at the end and leave "kit  ".
    QTest::newRow("blanks before the zero byte go too") << QByteArray("kit  \0x", 7) << QStringLiteral("kit");
    QTest::newRow("tajik headword") << QByteArray("\xD2\xB7\xD0\xB0\xD0\xB2\xD0\xBE\xD0\xB1 ")
                                    << QStringLiteral("ҷавоб");
}

void TestUtf8Field::characterValue() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, expected);
    const FieldText text = store::readCharacterField(stored);
    QVERIFY(text.has_value());
    QCOMPARE(*text, expected);
}

void TestUtf8Field::nullAndEmpty() {
    QVERIFY(!store::readCharacterField(std::nullopt).has_value());
    QVERIFY(!store::readMemoField(std::nullopt).has_value());
    // An empty memo counts as null, exactly like a missing one; an empty headword does not.
    QVERIFY(!store::readMemoField(QByteArray()).has_value());
    // Headwords and memos part here: the same empty bytes are a value in one and null in the
    // other.
    QVERIFY(store::readCharacterField(QByteArray()).has_value());
    // An invalid value is empty text, not null.
    const FieldText invalid = store::readMemoField(QByteArray("\xE4\xEE\xEC"));
    QVERIFY(invalid.has_value());
    QVERIFY(invalid->isEmpty());
    // A memo longer than any field size is read whole.
    const QByteArray longArticle = QByteArray("\xD0\xB0").repeated(5000);
    // 10000 bytes come back as 5000 letters, since size() counts UTF-16 units and each of these
    // letters takes two bytes.
    QCOMPARE(store::readMemoField(longArticle)->size(), 5000);
}

void TestUtf8Field::encodeKey_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("tajik letters two bytes each")
        << QStringLiteral("ҷӯ") << true << QByteArray("\xD2\xB7\xD3\xAF");
    QTest::newRow("partial key drops trailing blanks")
        << QStringLiteral("kit  ") << true << QByteArray("kit");
    QTest::newRow("whole key keeps them") << QStringLiteral("kit  ") << false << QByteArray("kit  ");
    QTest::newRow("leading blanks count") << QStringLiteral(" kit") << true << QByteArray(" kit");
    // 76 letters make 152 bytes; the limit of 150 leaves 75 whole letters.
    QTest::newRow("76 cyrillic letters cut to 150 bytes")
        << QString(76, QChar(0x0430)) << true << QByteArray("\xD0\xB0").repeated(75);
    // The limit counts bytes, not letters: 149 + 2 = 151, so the last letter keeps only its first
    // byte, D0.
    QTest::newRow("cut may split a letter")
        << (QString(149, QLatin1Char('a')) + QChar(0x0430)) << true << (QByteArray(149, 'a') + "\xD0");
    // Blanks are trimmed after the cut: of 148 + 2 + 1 = 151 bytes the "b" falls away, and the two
    // blanks now at the end go too.
    QTest::newRow("blanks exposed by the cut are dropped")
        << (QString(148, QLatin1Char('a')) + QStringLiteral("  b")) << true << QByteArray(148, 'a');
    QTest::newRow("a surrogate unit is three bytes")
        << QString(QChar(0xD83D)) << true << QByteArray("\xED\xA0\xBD");
}

void TestUtf8Field::encodeKey() {
    QFETCH(QString, text);
    QFETCH(bool, partial);
    QFETCH(QByteArray, expected);
    QCOMPARE(store::encodeFieldKey(text, store::kHeadwordFieldSize, partial), expected);
}

// This check is stricter than decoding. The row beyond the BMP is valid UTF-8 and is still
// refused.
void TestUtf8Field::faithful_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::newRow("tajik text") << QByteArray("\xD2\xB7\xD0\xB0\xD0\xB2") << true;
    QTest::newRow("cp1251") << QByteArray("\xE4\xEE\xEC") << false;
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << false;
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
    QTest::newRow("beyond the BMP") << QByteArray("\xF0\x9F\x98\x80") << false;
    QTest::newRow("truncated") << QByteArray("\xE2\x80") << false;
}

void TestUtf8Field::faithful() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QCOMPARE(store::isFaithfulUtf8(bytes), ok);
    // Whatever the builder accepts, the reader gives back exactly.
    if (ok)
        QCOMPARE(store::decodeStoredUtf8(bytes), QString::fromUtf8(bytes));
}

QTEST_GUILESS_MAIN(TestUtf8Field)
#include "test_utf8field.moc"
