// Search inside articles, below the window: what the query finds and in which order (several words, word
// prefixes, folding, the other direction, headwords), that typed text cannot reach the full-text syntax or
// SQL, the article index that build and import write and keep in step through --append and --replace, what
// verify says of an index out of step and of a store made before articles were indexed, and
// `sorbek-tool lookup --fulltext` as scripts run it.
#include "store/building/storecheck.h"
#include "store/core/fulltext.h"
#include "store/core/storedtext.h"
#include "tests/support/storefixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <random>

namespace {

namespace ft = store::fulltext;

// acr_wt_ru (tj-ru): codes 1..n in this order.
const Entries kRu = {
    {"китоб", "сущ.\\n1. книга\\n2. письмо\\n\\tкитоби дарсӣ — учебник"}, // 1
    {"дарсӣ", "учебный\\nкитоби дарсӣ — учебник"},                        // 2
    {"ҷавоб", "ответ\\nҷавоб додан — отвечать"},                          // 3
    {"мактаб", "школа"},                                                  // 4
    {"арча", "ель, Ёлка"},                                                // 5
    {"дарё", "река\\nбольшая вода"},                                      // 6
    {"обҳо", "вода, воды, водная гладь морей и рек"},                     // 7
    {"об", "вода"},                                                       // 8
    {"қалам", "каранда́ш «Қалам»"},                                        // 9
};
// acr_wt_tj (ru-tj).
const Entries kTj = {{"учебник", "китоби дарсӣ"}, {"вода", "об"}, {"школа", "мактаб"}};

QString text(const std::u16string &s) {
    return QString(reinterpret_cast<const QChar *>(s.data()), qsizetype(s.size()));
}
std::u16string u16(const QString &s) {
    return std::u16string(reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size()));
}

QStringList headwords(const ft::Result &result) {
    QStringList out;
    for (const ft::Hit &hit : result.hits)
        out << text(hit.headword);
    return out;
}

ft::Result search(StoreFixture &fx, store::DictTable table, const QString &query, size_t limit = 50) {
    store::SqlDatabase db = fx.openRaw();
    return ft::Search(db.core(), table).find(u16(query), limit);
}

QStringList problemsOf(StoreFixture &fx) {
    store::SqlDatabase db = fx.openRaw();
    return store::checkStore(db).problems;
}

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run tool(const QStringList &args) {
    QProcess p;
    p.start(QStringLiteral(SORBEK_TOOL), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

Run lookup(StoreFixture &fx, const QStringList &args) {
    return tool(QStringList{"lookup", "--store", fx.dbfPath(), "--key-file", fx.keyFile()} + args);
}

Run import(StoreFixture &fx, const QStringList &args) {
    return tool(QStringList{"import", "--out", fx.dbfPath(), "--key-file", fx.keyFile()} + args);
}

// Enough entries holding "вода" for it to be one of the table's frequent words, and for a search to stop
// counting: codes 1..n-3 hold it on their second line after 0–6 other words, the last three on their
// first line, the shortest article last.
Entries manyEntries(int n) {
    Entries entries;
    for (int code = 1; code <= n - 3; ++code) {
        QByteArray article = "начало\\nвода";
        for (int k = 0; k < (n - 3 - code) % 7; ++k)
            article += " слово";
        if (code % 100 == 0)
            article += " водопад";
        entries.append({"слово" + QByteArray::number(code), article});
    }
    entries.append(qMakePair(QByteArray("третье"), QByteArray("вода раз два")));
    entries.append(qMakePair(QByteArray("второе"), QByteArray("вода раз")));
    entries.append(qMakePair(QByteArray("первое"), QByteArray("вода")));
    return entries;
}

QList<qint64> codes(const ft::Result &result) {
    QList<qint64> out;
    for (const ft::Hit &hit : result.hits)
        out << hit.code;
    return out;
}

// Makes the store one written before articles were indexed.
void dropIndexes(StoreFixture &fx) {
    for (store::DictTable table : {store::DictTable::TajikRussian, store::DictTable::RussianTajik})
        fx.exec(QByteArray("DROP TABLE ") + ft::indexTable(table));
}

// An --append import into a store with no usable index writes the index whole: verify finds nothing and
// the new entry is found beside the old ones.
void appendingReindexes(StoreFixture &fx) {
    const QString extra = fx.dir() + "extra.tsv";
    StoreFixture::writeTsv(extra, {{"нав", "новый учебник"}});
    const Run appended = import(fx, {"--tj-ru", extra, "--append"});
    QVERIFY2(appended.exitCode == 0, appended.err.constData());
    QCOMPARE(problemsOf(fx), QStringList());
    QCOMPARE(headwords(search(fx, store::DictTable::TajikRussian, "учебник")),
             (QStringList{"нав", "дарсӣ", "китоб"}));
}

} // namespace

class TestFullText : public QObject {
    Q_OBJECT
private slots:
    void finds_data();
    void finds();
    void ranking();
    void matchedLineAndEmphasis();
    void typedTextCannotReachTheSyntax_data();
    void typedTextCannotReachTheSyntax();
    void matchExpressionQuotesEveryWord();
    void storeWithoutIndex();
    void verifyFindsIndexOutOfStep_data();
    void verifyFindsIndexOutOfStep();
    void appendAndReplaceKeepIndexInStep();
    void lookupCommand();
    void manyMatches_data();
    void manyMatches();
    void indexLeavesNoFreePages();
    void storeWithoutFrequentList();
    void articleColumns_data();
    void articleColumns();
    void storedColumnsAsDecoded();
};

void TestFullText::finds_data() {
    QTest::addColumn<int>("direction"); // 0 tj-ru, 1 ru-tj
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected"); // in rank order
    QTest::newRow("one word, two articles") << 0 << "учебник" << QStringList{"дарсӣ", "китоб"};
    QTest::newRow("several words, all required") << 0 << "учебник письмо" << QStringList{"китоб"};
    QTest::newRow("words in any order") << 0 << "письмо учебник" << QStringList{"китоб"};
    QTest::newRow("a word prefix") << 0 << "учеб" << QStringList{"дарсӣ", "китоб"};
    QTest::newRow("a prefix, not a middle") << 0 << "чебник" << QStringList{};
    QTest::newRow("capitals") << 0 << "УЧЕБНИК Письмо" << QStringList{"китоб"};
    QTest::newRow("folded Tajik letters") << 0 << "чавоб додан" << QStringList{"ҷавоб"};
    QTest::newRow("Tajik letters as typed") << 0 << "ҷавоб" << QStringList{"ҷавоб"};
    QTest::newRow("Tajik capital folded") << 0 << "калам" << QStringList{"қалам"};
    QTest::newRow("е finds ё") << 0 << "елка" << QStringList{"арча"};
    QTest::newRow("ё finds ё in capitals") << 0 << "ЁЛКА" << QStringList{"арча"};
    QTest::newRow("stress mark inside a word") << 0 << "карандаш" << QStringList{"қалам"};
    QTest::newRow("word in guillemets") << 0 << "Қалам" << QStringList{"қалам"};
    QTest::newRow("only in a headword") << 0 << "мактаб" << QStringList{};
    QTest::newRow("only in the other direction") << 0 << "об" << QStringList{};
    QTest::newRow("the other direction") << 1 << "мактаб" << QStringList{"школа"};
    QTest::newRow("the other direction, folded") << 1 << "дарси" << QStringList{"учебник"};
    QTest::newRow("one word missing") << 0 << "учебник школа" << QStringList{};
    QTest::newRow("no word at all") << 0 << " — " << QStringList{};
}

void TestFullText::finds() {
    QFETCH(int, direction);
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    StoreFixture fx(kRu, kTj);
    const ft::Result result =
        search(fx, direction == 0 ? store::DictTable::TajikRussian : store::DictTable::RussianTajik, query);
    QVERIFY(!result.noIndex);
    QCOMPARE(headwords(result), expected);
    QCOMPARE(result.matches, qint64(expected.size()));
}

void TestFullText::ranking() {
    StoreFixture fx(kRu, kTj);
    // "вода": об and обҳо on their first line (the shorter article first), дарё on its second.
    QCOMPARE(headwords(search(fx, store::DictTable::TajikRussian, "вода")),
             (QStringList{"об", "обҳо", "дарё"}));
    // The limit keeps the best and still counts them all.
    const ft::Result two = search(fx, store::DictTable::TajikRussian, "вода", 2);
    QCOMPARE(headwords(two), (QStringList{"об", "обҳо"}));
    QCOMPARE(two.matches, qint64(3));
    // "китоби": дарсӣ on its second line, китоб on its fourth (the lines after the third rank together).
    QCOMPARE(headwords(search(fx, store::DictTable::TajikRussian, "китоби")),
             (QStringList{"дарсӣ", "китоб"}));
}

void TestFullText::matchedLineAndEmphasis() {
    StoreFixture fx(kRu, kTj);
    const ft::Result result = search(fx, store::DictTable::TajikRussian, "китоби учеб");
    QCOMPARE(result.hits.size(), size_t(2));
    // The line that holds both words, without the tab that indents it.
    const ft::Hit &kitob = result.hits[1];
    QCOMPARE(text(kitob.headword), QStringLiteral("китоб"));
    QCOMPARE(kitob.lineIndex, 3);
    QCOMPARE(text(kitob.line), QStringLiteral("китоби дарсӣ — учебник"));
    QCOMPARE(kitob.emphasis, (std::vector<ft::Span>{{0, 6}, {15, 7}}));
    // A line that holds one word only is shown when no line holds both.
    const ft::Result one = search(fx, store::DictTable::TajikRussian, "отвечать ответ");
    QCOMPARE(one.hits.size(), size_t(1));
    QCOMPARE(text(one.hits[0].line), QStringLiteral("ответ"));
    QCOMPARE(one.hits[0].emphasis, (std::vector<ft::Span>{{0, 5}}));
    // Folding and the stress mark inside the emphasised word.
    const ft::Result pencil = search(fx, store::DictTable::TajikRussian, "карандаш калам");
    QCOMPARE(pencil.hits.size(), size_t(1));
    QCOMPARE(text(pencil.hits[0].line), QStringLiteral("каранда́ш «Қалам»"));
    QCOMPARE(pencil.hits[0].emphasis, (std::vector<ft::Span>{{0, 9}, {11, 5}}));
}

void TestFullText::typedTextCannotReachTheSyntax_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    // Each would mean something else to the full-text syntax or to SQL; here signs only part words.
    QTest::newRow("double quote after") << "учебник\"" << QStringList{"дарсӣ", "китоб"};
    QTest::newRow("double quote before") << "\"учебник" << QStringList{"дарсӣ", "китоб"};
    QTest::newRow("star") << "учеб*" << QStringList{"дарсӣ", "китоб"};
    QTest::newRow("star alone") << "*" << QStringList{};
    QTest::newRow("OR is a word") << "учебник OR школа" << QStringList{};
    QTest::newRow("NEAR is a word") << "школа NEAR ответ" << QStringList{};
    QTest::newRow("NOT is a word") << "учебник NOT письмо" << QStringList{};
    QTest::newRow("minus does not exclude") << "учебник -письмо" << QStringList{"китоб"};
    QTest::newRow("leading minus") << "-школа" << QStringList{"мактаб"};
    QTest::newRow("parentheses") << "(школа)" << QStringList{"мактаб"};
    QTest::newRow("unbalanced parenthesis") << "школа)" << QStringList{"мактаб"};
    QTest::newRow("column filter") << "line1:школа" << QStringList{};
    QTest::newRow("caret") << "^школа" << QStringList{"мактаб"};
    QTest::newRow("SQL") << "школа'; DROP TABLE acr_wt_ru; --" << QStringList{};
    QTest::newRow("single quote") << "'школа'" << QStringList{"мактаб"};
}

void TestFullText::typedTextCannotReachTheSyntax() {
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    StoreFixture fx(kRu, kTj);
    QCOMPARE(headwords(search(fx, store::DictTable::TajikRussian, query)), expected);
    // The store is as it was.
    QCOMPARE(problemsOf(fx), QStringList());
}

void TestFullText::matchExpressionQuotesEveryWord() {
    const std::vector<std::u16string> words = ft::queryWords(u"Ҷавоб \"OR\" (NEAR*) -x:y ^z ҷавоб");
    QCOMPARE(words.size(), size_t(6));
    QCOMPARE(QString::fromStdString(ft::matchExpression(words)),
             QStringLiteral("\"чавоб*\" \"or*\" \"near*\" \"x*\" \"y*\" \"z*\""));
}

void TestFullText::storeWithoutIndex() {
    StoreFixture fx(kRu, kTj);
    dropIndexes(fx);
    const ft::Result result = search(fx, store::DictTable::TajikRussian, "учебник");
    QVERIFY(result.noIndex);
    QVERIFY(result.hits.empty());
    // verify names it for each table, and it is the only thing wrong.
    const QStringList problems = problemsOf(fx);
    QCOMPARE(problems.size(), 2);
    for (const QString &problem : problems)
        QVERIFY2(problem.contains("no article index"), qPrintable(problem));
    // The lookup says so on its own exit status; the headword search still works, the store unchanged.
    const Run r = lookup(fx, {"--fulltext", "учебник"});
    QCOMPARE(r.exitCode, 4);
    QVERIFY2(r.err.contains("no article index"), r.err.constData());
    QCOMPARE(lookup(fx, {"китоб"}).exitCode, 0);
    QCOMPARE(problemsOf(fx).size(), 2);
    // Importing again into the old store gives it its index.
    appendingReindexes(fx);
}

void TestFullText::verifyFindsIndexOutOfStep_data() {
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QString>("expected");
    QTest::newRow("article changed") << QByteArray(
                                            "UPDATE acr_wt_ru SET text = CAST('совсем другой текст' AS BLOB) "
                                            "WHERE code = 4")
                                     << "other words";
    QTest::newRow("article changed, as many words")
        << QByteArray("UPDATE acr_wt_ru SET text = CAST('шкала' AS BLOB) WHERE code = 4")
        << "indexed words differ";
    QTest::newRow("row added") << QByteArray("INSERT INTO acr_wt_ru (wrd, text) VALUES "
                                             "(CAST('нав' AS BLOB), CAST('новый' AS BLOB))")
                               << "not indexed";
    QTest::newRow("row removed") << QByteArray("DELETE FROM acr_wt_tj WHERE code = 2") << "no article";
    QTest::newRow("index row removed")
        << QByteArray("DELETE FROM acr_wt_ru_fts_docsize WHERE docid % 4294967296 = 3") << "not indexed";
    QTest::newRow("index row out of rank")
        << QByteArray(
               "UPDATE acr_wt_ru_fts_docsize SET docid = docid + 4294967296 WHERE docid % 4294967296 = 3")
        << "other words";
    QTest::newRow("index row twice")
        << QByteArray(
               "INSERT INTO acr_wt_ru_fts_docsize SELECT docid + 4294967296, size FROM acr_wt_ru_fts_docsize "
               "WHERE docid % 4294967296 = 3")
        << "with no article";
    // The index holds "вода" as a word like any other; listed as frequent, a search would look for it
    // behind the mark, where it is not.
    QTest::newRow("word listed as frequent, indexed as not")
        << QByteArray("INSERT INTO acr_wt_ru_fts_frequent (word) VALUES ('вода')") << "indexed words differ";
}

void TestFullText::verifyFindsIndexOutOfStep() {
    QFETCH(QByteArray, change);
    QFETCH(QString, expected);
    StoreFixture fx(kRu, kTj);
    QCOMPARE(problemsOf(fx), QStringList());
    fx.exec(change);
    const QStringList problems = problemsOf(fx);
    QVERIFY2(problems.filter("article index").filter(expected).size() == 1, qPrintable(problems.join('\n')));
    QVERIFY2(problems.filter("import the store again").size() == 1, qPrintable(problems.join('\n')));
}

void TestFullText::appendAndReplaceKeepIndexInStep() {
    StoreFixture fx(kRu, kTj);
    const QString added = fx.dir() + "added.tsv";
    StoreFixture::writeTsv(added, {{"нав", "новый учебник\\nновая книга"}});
    Run r = import(fx, {"--tj-ru", added, "--append"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(problemsOf(fx), QStringList());
    QCOMPARE(headwords(search(fx, store::DictTable::TajikRussian, "учебник")),
             (QStringList{"нав", "дарсӣ", "китоб"}));
    QCOMPARE(headwords(search(fx, store::DictTable::TajikRussian, "новая книга")), QStringList{"нав"});

    const QString replacing = fx.dir() + "replacing.tsv";
    StoreFixture::writeTsv(replacing, {{"сабақ", "урок\\nучебник для урока"}});
    r = import(fx, {"--tj-ru", replacing, "--replace"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(problemsOf(fx), QStringList());
    QCOMPARE(headwords(search(fx, store::DictTable::TajikRussian, "учебник")), QStringList{"сабақ"});
    QCOMPARE(headwords(search(fx, store::DictTable::TajikRussian, "новая")), QStringList{});
    // The table without sources is carried over with its index.
    QCOMPARE(headwords(search(fx, store::DictTable::RussianTajik, "мактаб")), QStringList{"школа"});
}

void TestFullText::lookupCommand() {
    StoreFixture fx(kRu, kTj);
    Run r = lookup(fx, {"--fulltext", "китоби", "учеб"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QString::fromUtf8(r.out),
             QStringLiteral("дарсӣ\tкитоби дарсӣ — учебник\nкитоб\tкитоби дарсӣ — учебник\n"));
    r = lookup(fx, {"-f", "--limit", "1", "--json", "вода"});
    QCOMPARE(r.exitCode, 0);
    const QJsonArray array = QJsonDocument::fromJson(r.out).array();
    QCOMPARE(array.size(), 1);
    const QJsonObject first = array[0].toObject();
    QCOMPARE(first["headword"].toString(), QStringLiteral("об"));
    QCOMPARE(first["line"].toString(), QStringLiteral("вода"));
    QCOMPARE(first["article"].toString(), QStringLiteral("вода"));
    QCOMPARE(first["code"].toInt(), 8);
    r = lookup(fx, {"--fulltext", "--direction", "ru-tj", "чавоб"});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QByteArray());
    r = lookup(fx, {"--fulltext", "--json", "нетакогослова"});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QByteArray("[]\n"));
    // Usage: no words, no letters, and the headword options.
    QCOMPARE(lookup(fx, {"--fulltext"}).exitCode, 2);
    QCOMPARE(lookup(fx, {"--fulltext", "--", "*", "-"}).exitCode, 2);
    QCOMPARE(lookup(fx, {"--fulltext", "--exact", "вода"}).exitCode, 2);
    QCOMPARE(lookup(fx, {"--fulltext", "--limit", "0", "вода"}).exitCode, 2);
}

void TestFullText::manyMatches_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QList<qint64>>("expected"); // codes, best first
    QTest::addColumn<qint64>("matches");
    QTest::addColumn<bool>("more");
    constexpr int n = 1103;
    // The shortest articles on their first line, then the second line's shortest (no word after "вода":
    // codes 1, 8, 15, …), lowest code first. "нач вода": no line holds both, so the first line, which
    // holds one, places them all.
    QTest::newRow("frequent word") << "вода" << 5 << QList<qint64>{n, n - 1, n - 2, 1, 8} << qint64(1000)
                                   << true;
    QTest::newRow("prefix of a frequent word")
        << "вод" << 4 << QList<qint64>{n, n - 1, n - 2, 1} << qint64(1000) << true;
    QTest::newRow("two frequent words, one a prefix")
        << "нач ВОДА" << 3 << QList<qint64>{1, 8, 15} << qint64(1000) << true;
    // Below the limit of counting every match is counted. "водопад" (every hundredth code, one word more)
    // is no frequent word: ranked by length, 400 and 1100 with two words besides it.
    QTest::newRow("prefix of a frequent and of a rare word")
        << "водоп" << 3 << QList<qint64>{400, 1100, 700} << qint64(11) << false;
    QTest::newRow("a rare word, then a frequent one looked for in its articles")
        << "водоп нач" << 3 << QList<qint64>{400, 1100, 700} << qint64(11) << false;
    QTest::newRow("a frequent and a rare word")
        << "вода раз" << 5 << QList<qint64>{n - 1, n - 2} << qint64(2) << false;
    QTest::newRow("limit above the count of the best line")
        << "вода два" << 5 << QList<qint64>{n - 2} << qint64(1) << false;
}

void TestFullText::manyMatches() {
    QFETCH(QString, query);
    QFETCH(int, limit);
    QFETCH(QList<qint64>, expected);
    QFETCH(qint64, matches);
    QFETCH(bool, more);
    static const StoreFixture fx(manyEntries(1103), kTj);
    store::SqlDatabase db = fx.openRaw();
    const ft::Result result =
        ft::Search(db.core(), store::DictTable::TajikRussian).find(u16(query), size_t(limit));
    QCOMPARE(codes(result), expected);
    QCOMPARE(result.matches, matches);
    QCOMPARE(result.moreMatches, more);
    // The frequent words really are held apart, so the search above went through them.
    store::SqlStatement listed = db.prepare("SELECT word FROM acr_wt_ru_fts_frequent ORDER BY word");
    QStringList frequent;
    while (listed.step())
        frequent << QString::fromUtf8(listed.bytes(0));
    QCOMPARE(frequent, (QStringList{"вода", "начало", "слово"}));
    QCOMPARE(problemsOf(const_cast<StoreFixture &>(fx)), QStringList());
}

void TestFullText::indexLeavesNoFreePages() {
    StoreFixture fx(manyEntries(1103), kTj);
    store::SqlDatabase db = fx.openRaw();
    store::SqlStatement free = db.prepare("PRAGMA freelist_count");
    QVERIFY(free.step());
    QCOMPARE(free.int64(0), qint64(0));
}

void TestFullText::storeWithoutFrequentList() {
    // A store whose index lacks its list of frequent words (as written before the list existed) has no
    // usable index: it is searched as one without, and the next import writes it whole.
    StoreFixture fx(kRu, kTj);
    fx.exec("DROP TABLE acr_wt_ru_fts_frequent");
    QVERIFY(search(fx, store::DictTable::TajikRussian, "учебник").noIndex);
    QVERIFY(!search(fx, store::DictTable::RussianTajik, "мактаб").noIndex);
    const QStringList problems = problemsOf(fx);
    QVERIFY2(problems.size() == 1 && problems[0].contains("no article index"),
             qPrintable(problems.join('\n')));
    appendingReindexes(fx);
}

namespace {
QString joinedColumns(const ft::IndexColumns &columns) {
    QStringList parts;
    for (const std::string &column : columns)
        parts << QString::fromStdString(column);
    return parts.join(u'|');
}
} // namespace

// What the index holds of an article, column by column, both from the stored bytes in one pass and the long
// way over the decoded text.
void TestFullText::articleColumns_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("columns");
    QTest::newRow("lines and folding")
        << QByteArray("Китоб — book\nҚалам, ручка") << "китоб book|калам ручка||";
    QTest::newRow("stress marks dropped") << QByteArray("вода\xCC\x81 ВОДА") << "вода вода|||";
    QTest::newRow("CR, LF, CR LF, blank lines") << QByteArray("a\r\n\r\nb\rc\nd\ne") << "a||b|c d e";
    QTest::newRow("signs part words") << QByteArray("«Ёлка»№5 x—y") << "елка 5 x y|||";
    QTest::newRow("U+FFFF parts words") << QByteArray("a\xEF\xBF\xBF"
                                                      "b")
                                        << "a b|||";
    QTest::newRow("U+0130 becomes two units") << QByteArray("\xC4\xB0STANBUL") << "istanbul|||";
    QTest::newRow("a pair of surrogates") << QByteArray("\xED\xA0\x81\xED\xB0\x80x") << "\U00010428x|||";
    QTest::newRow("not UTF-8 by the store's rule") << QByteArray("abc \xFF def") << "|||";
    QTest::newRow("cut inside a sequence") << QByteArray("abc \xD0") << "|||";
    QTest::newRow("empty") << QByteArray() << "|||";
}

void TestFullText::articleColumns() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, columns);
    const std::string_view bytes(stored.constData(), size_t(stored.size()));
    QCOMPARE(joinedColumns(ft::indexColumnsOfStored(bytes)), columns);
    QCOMPARE(joinedColumns(ft::indexColumns(store::decodeStoredText(bytes))), columns);
}

// Random articles of the units that matter to the one-pass folding (letters of both cases, Tajik letters,
// stress marks, signs, line ends, and the units it leaves to the long way) give what the long way gives.
void TestFullText::storedColumnsAsDecoded() {
    std::u16string pool = u"aZ9 ,.-\r\n\t\u00A0\u00AB\u00BB\u2014\u2116\u0301\u0300\u0345АяЁёҚқӮӯҶҷӢӣҲҳҒғ"
                          u"\u0130\u03A3\u03C2\u1E9E\uFB00\uFF21\uFFFF\uFEFF\u00DF";
    pool += {char16_t(0xD801), char16_t(0xDC00)}; // surrogates, in pairs and alone
    std::mt19937 random(20261218);
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 20000; ++round) {
        std::u16string text;
        for (int n = length(random); n > 0; --n)
            text += pool[pick(random)];
        std::string stored = store::encodeStoredKey(text, text.size() * 3, false);
        if (round % 10 == 0 && !stored.empty())
            stored[random() % stored.size()] = char(random() & 0xFF); // now and then a byte out of place
        const ft::IndexColumns expected = ft::indexColumns(store::decodeStoredText(stored));
        if (ft::indexColumnsOfStored(stored) != expected)
            QFAIL(qPrintable(QStringLiteral("columns differ for %1")
                                 .arg(QString::fromLatin1(QByteArray::fromStdString(stored).toHex(' ')))));
    }
}

QTEST_GUILESS_MAIN(TestFullText)
#include "test_fulltext.moc"
