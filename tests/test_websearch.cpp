// The web search address: fixed prefix and suffix, the typed text carried whole and only in q.
#include "ui/main/websearch.h"

#include <QTest>
#include <QUrlQuery>

namespace {
const QString kHost = QStringLiteral("sorbek.example");
const QString kCx = QStringLiteral("partner-pub-123:abc");
// Same text as kHost but a separate argument: kHost becomes the address's host, while this one
// goes, escaped, into siteurl.
const QString kSite = QStringLiteral("sorbek.example");
} // namespace

// Qt Test runs each test slot once for every row of the slot with the same name plus _data, and
// QFETCH reads the columns by name and type.
class TestWebSearch : public QObject {
    Q_OBJECT
private slots:
    void addressForText_data();
    void addressForText();
    void textStaysInQ_data();
    void textStaysInQ();
    void siteAddressEndsInLoad_data();
    void siteAddressEndsInLoad();
    void hosts_data();
    void hosts();
};

void TestWebSearch::addressForText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encodedQ");
    // Even with no text the q key stays in the address, as "&q=" directly followed by "&sa=".
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("spaces kept, not trimmed") << QStringLiteral(" a b ") << QByteArray("%20a%20b%20");
    // Each letter is two UTF-8 bytes: U+04B7 gives D2 B7 and U+04EF gives D3 AF.
    QTest::newRow("Tajik letters as UTF-8") << QStringLiteral("ҷӯ") << QByteArray("%D2%B7%D3%AF");
    QTest::newRow("ampersand, equals, hash") << QStringLiteral("a&b=c#d") << QByteArray("a%26b%3Dc%23d");
    // A bare plus is commonly read as a space in a query, so it has to travel as %2B.
    QTest::newRow("plus") << QStringLiteral("+") << QByteArray("%2B");
}

void TestWebSearch::addressForText() {
    QFETCH(QString, text);
    QFETCH(QByteArray, encodedQ);
    const QUrl url = webSearchUrl(kHost, kCx, kSite, text);
    QVERIFY(url.isValid());
    // The encoded bytes are compared because decoding would hide differences in escaping. Colons
    // and slashes inside values are escaped, while the "#" before 897 stays bare so that it starts
    // the fragment.
    const QByteArray expected = "http://sorbek.example/index/googlesearch/0-9?cx=partner-pub-123%3Aabc"
                                "&cof=FORID%3A10&ie=utf-8&q=" +
                                encodedQ +
                                "&sa=%D0%9F%D0%BE%D0%B8%D1%81%D0%BA&siteurl=sorbek.example%2Fload#897";
    QCOMPARE(url.toEncoded(), expected);
}

void TestWebSearch::textStaysInQ_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("spaces") << QStringLiteral("  кит об  ");
    QTest::newRow("Tajik letters") << QStringLiteral("ӯҷқӣҳғ ӮҶҚӢҲҒ");
    QTest::newRow("query syntax") << QStringLiteral("a&b=c#d");
    QTest::newRow("plus") << QStringLiteral("+");
    // If the ampersands went out bare, this would add a second q, cx and siteurl, and the key list
    // compared below would grow from six entries to nine.
    QTest::newRow("a whole second query") << QStringLiteral("x&q=y&cx=evil&siteurl=evil.example%2Fload");
    // Each percent sign must itself be escaped, giving %2541%2526%25. One decoding then returns
    // the typed text instead of "A&%".
    QTest::newRow("percent escapes") << QStringLiteral("%41%26%");
    QTest::newRow("path and question marks") << QStringLiteral("../?/\\");
}

void TestWebSearch::textStaysInQ() {
    QFETCH(QString, text);
    const QUrl url = webSearchUrl(kHost, kCx, kSite, text);
    QVERIFY(url.isValid());
    QCOMPARE(url.host(), kHost);
    QCOMPARE(url.path(), QStringLiteral("/index/googlesearch/0-9"));
    QCOMPARE(url.fragment(), QStringLiteral("897"));
    // QUrlQuery splits at bare "&" and "=", so it shows where a receiver would see each parameter
    // begin and end.
    const QUrlQuery query(url);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    QStringList keys;
    for (const auto &item : items)
        keys.append(item.first);
    // Comparing the whole list catches extra, repeated and reordered keys. queryItemValue below
    // returns only the first match, so it would miss a repeat. The extra parentheses keep the
    // macro from splitting the list at its commas.
    QCOMPARE(keys, (QStringList{"cx", "cof", "ie", "q", "sa", "siteurl"}));
    QCOMPARE(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), text);
    QCOMPARE(query.queryItemValue(QStringLiteral("cx"), QUrl::FullyDecoded), kCx);
    QCOMPARE(query.queryItemValue(QStringLiteral("cof"), QUrl::FullyDecoded), QStringLiteral("FORID:10"));
    QCOMPARE(query.queryItemValue(QStringLiteral("ie"), QUrl::FullyDecoded), QStringLiteral("utf-8"));
    QCOMPARE(query.queryItemValue(QStringLiteral("sa"), QUrl::FullyDecoded), QStringLiteral("Поиск"));
    QCOMPARE(query.queryItemValue(QStringLiteral("siteurl"), QUrl::FullyDecoded),
             QStringLiteral("sorbek.example/load"));
}

void TestWebSearch::siteAddressEndsInLoad_data() {
    QTest::addColumn<QString>("site");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("bare host") << QStringLiteral("sorbek.example") << QByteArray("sorbek.example%2Fload");
    // The slash already there is reused, so no double slash appears before load.
    QTest::newRow("trailing slash") << QStringLiteral("sorbek.example/")
                                    << QByteArray("sorbek.example%2Fload");
    // The ending is not added twice.
    QTest::newRow("already ends in load")
        << QStringLiteral("sorbek.example/load") << QByteArray("sorbek.example%2Fload");
    QTest::newRow("with a path") << QStringLiteral("sorbek.example/tj")
                                 << QByteArray("sorbek.example%2Ftj%2Fload");
    QTest::newRow("query syntax escaped") << QStringLiteral("a&q=b") << QByteArray("a%26q%3Db%2Fload");
}

void TestWebSearch::siteAddressEndsInLoad() {
    QFETCH(QString, site);
    QFETCH(QByteArray, encoded);
    const QByteArray address = webSearchUrl(kHost, kCx, site, QStringLiteral("x")).toEncoded();
    // Matching the end of the address also shows that siteurl is the last parameter, followed
    // directly by the fragment.
    QVERIFY2(address.endsWith("&siteurl=" + encoded + "#897"), address.constData());
}

void TestWebSearch::hosts_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("expectedHost");
    // QUrl::port() returns -1 when the address names no port.
    QTest::addColumn<int>("port");
    QTest::newRow("plain") << QStringLiteral("sorbek.example") << true << QStringLiteral("sorbek.example")
                           << -1;
    QTest::newRow("with port") << QStringLiteral("localhost:8080") << true << QStringLiteral("localhost")
                               << 8080;
    QTest::newRow("international name, ASCII form")
        << QStringLiteral("сорбек.тҷ") << true << QStringLiteral("xn--90aipnke.xn--r1a8u") << -1;
    // Pasted into an address as plain text, this would bring its own path and query, and its "#"
    // would turn the real ones into a fragment. The result must be invalid.
    QTest::newRow("path smuggled in") << QStringLiteral("evil.example/x?cx=1#") << false << QString() << -1;
    // In an address, "a" would be read as a user name and evil.example as the host.
    QTest::newRow("user info smuggled in") << QStringLiteral("a@evil.example") << false << QString() << -1;
    QTest::newRow("space") << QStringLiteral("a b") << false << QString() << -1;
    QTest::newRow("empty") << QString() << false << QString() << -1;
}

void TestWebSearch::hosts() {
    QFETCH(QString, host);
    QFETCH(bool, valid);
    QFETCH(QString, expectedHost);
    QFETCH(int, port);
    const QUrl url = webSearchUrl(host, kCx, kSite, QStringLiteral("кит"));
    QCOMPARE(url.isValid(), valid);
    // Rows expected to be invalid stop here, so their host and port columns are only fillers.
    if (!valid)
        return;
    // The fully encoded form gives the xn-- spelling, which the international row expects.
    QCOMPARE(url.host(QUrl::FullyEncoded), expectedHost);
    QCOMPARE(url.port(), port);
    QCOMPARE(url.path(), QStringLiteral("/index/googlesearch/0-9"));
}

// No application object is created; these tests only build and inspect QUrl values.
QTEST_APPLESS_MAIN(TestWebSearch)
#include "test_websearch.moc"
