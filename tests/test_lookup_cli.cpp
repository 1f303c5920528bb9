// `sorbek-tool lookup` as scripts run it: what it prints and its exit code for each kind of search, the same
// answers from a stale word list (read from the table itself, the store left byte for byte as it was), JSON,
// bad usage, stores that cannot be opened (the key never shown), where the store is found, stores keyed by an
// earlier build, and help texts that the manual page keeps up with.
#define SQLITE_HAS_CODEC 1
#include "store/file/keyfile.h"
#include "tests/support/storefixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sqlite3.h>

namespace {

// acr_wt_ru (direction tj-ru) gets codes 1..n in this order.
const Entries kRu = {
    {"китоб", "книга"},          // 1
    {"китобхона", "библиотека"}, // 2
    {"об", "вода\\nжидкость"},   // 3
    {"об", "ещё одна статья"},   // 4: the same headword again
    {"Душанбе", "город"},        // 5
    {"душанбе", "понедельник"},  // 6
    {"обод", "благоустроенный"}, // 7
    {"ҳафта", "неделя"},         // 8
    {"-паст", "суффикс"},        // 9
};
// The ru-tj table holds "китоб" only as an article, never as a headword, so a search for that word
// must succeed in one direction and fail in the other.
const Entries kTj = {{"вода", "об"}, {"книга", "китоб"}};

// The tests tell apart exit codes 0 (found), 1 (nothing found), 2 (bad usage) and 3 (the store
// cannot be opened or read). The -1 lies outside these, so a crash cannot pass for an expected
// result.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Only the two variables that point at a store and its key are removed, so settings in the
// developer's shell cannot redirect a test. The rest, PATH included, is inherited.
QProcessEnvironment cleanEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("SORBEK_STORE"));
    env.remove(QStringLiteral("SORBEK_KEY_FILE"));
    return env;
}

// Runs the tool to its end and gathers what it left. A test that needs variables of its own starts
// from cleanEnvironment() and passes the changed copy.
Run tool(const QStringList &args, const QProcessEnvironment &env = cleanEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SORBEK_TOOL), args);
    p.waitForFinished(60000);
    // A process killed by a signal has no meaningful exit code, hence the look at exitStatus()
    // first. The two channels are not merged, which lets a test demand that one of them be empty.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// Puts the fixture's store and key ahead of the caller's arguments, so that a "--" or an option
// without its value in args still comes last. Inside the test class it must be called as ::lookup,
// because the member of the same name hides it.
Run lookup(const StoreFixture &fx, const QStringList &args) {
    return tool(QStringList{"lookup", "--store", fx.dbfPath(), "--key-file", fx.keyFile()} + args);
}

// The digest covers the whole content, so a single changed byte in the store makes the before and
// after values differ.
QByteArray fileHash(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Replaces what the file held; empty bytes leave an empty file. The content is flushed when f is
// destroyed on return. A failing QVERIFY here marks the running test as failed but returns only
// from this helper, not from the test that called it.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

// Qt Test runs initTestCase() first and then the other private slots; a slot X with a companion
// X_data is run once for each row that the companion adds. The two member stores are built once
// and shared, so a test that changes a store builds a StoreFixture of its own.
class TestLookupCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void lookup_data();
    void lookup();
    void json_data();
    void json();
    void suggestions_data();
    void suggestions();
    void jsonSuggestions_data();
    void jsonSuggestions();
    void storeBuiltBeforeFolding();
    void nearIndexOfAnotherVersion();
    void usage_data();
    void usage();
    void cannotOpen_data();
    void cannotOpen();
    void cannotReadAfterOpening_data();
    void cannotReadAfterOpening();
    void storeLocation_data();
    void storeLocation();
    void staleListIsReadFromTheTableAndNeverRebuilt();
    void earlierCipherSettingsStillOpen();
    void help_data();
    void help();
    void wordThatIsNotUtf8();
    void controlCharactersReachOnlyAPipe();
    void toolStartsWithoutQt();
    void storeCommandsRunFromTheToolsDirectory();
    void relativeSettingsPathsFromTheSettingsFile();

private:
    // Word lists current. Tests only read this store or copy its files, since a change would carry
    // over into later tests.
    std::unique_ptr<StoreFixture> m_fresh;
    std::unique_ptr<StoreFixture> m_stale;
};

// Both stores get identical rows, so lookup() and suggestions() can hold them to the same expected
// output.
void TestLookupCli::initTestCase() {
    m_fresh = std::make_unique<StoreFixture>(kRu, kTj, 1);
    // The same rows, with the word lists out of date: every search reads the tables themselves.
    m_stale = std::make_unique<StoreFixture>(kRu, kTj, 1);
    // There is no WHERE, so the lists of both directions are marked, and only the mark changes:
    // the lists themselves stay in place.
    m_stale->exec("UPDATE sorbek_lists SET valid = 0");
}

// The rows follow the order of the search: the word as typed, then in lower case, then with
// letters folded, where the first step that matches decides. Without --exact or --prefix the word
// is taken as a beginning and a single entry is printed.
void TestLookupCli::lookup_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("found: the headword, then its article")
        << QStringList{"китоб"} << 0 << QByteArray("китоб\nкнига\n");
    // "кит" begins both "китоб" and "китобхона"; the shorter one sorts first and is the only one
    // printed.
    QTest::newRow("a beginning moves to the first headword in list order")
        << QStringList{"кит"} << 0 << QByteArray("китоб\nкнига\n");
    QTest::newRow("an article of several lines")
        << QStringList{"обо"} << 0 << QByteArray("обод\nблагоустроенный\n");
    QTest::newRow("not found") << QStringList{"зебо"} << 1 << QByteArray();
    // No headword begins with "КИТОБХ" as typed; in lower case it begins "китобхона", but no
    // longer "китоб".
    QTest::newRow("capitalised word found by the lower-case retry")
        << QStringList{"КИТОБХ"} << 0 << QByteArray("китобхона\nбиблиотека\n");
    // "Душ" begins "Душанбе" (code 5) as typed, so the search stops there and never gets to
    // "душанбе" (code 6).
    QTest::newRow("case-exact match is taken before the lower-case retry")
        << QStringList{"Душ"} << 0 << QByteArray("Душанбе\nгород\n");
    // "ДУШ" begins neither spelling. The retry looks for "душ", which fits code 6 and not the
    // capitalised code 5.
    QTest::newRow("capitals with no case-exact match fall to lower case")
        << QStringList{"ДУШ"} << 0 << QByteArray("душанбе\nпонедельник\n");
    // Ҳ is not a letter of the Russian alphabet, so this fails if lower-casing covers only that
    // range.
    QTest::newRow("Tajik capitals in lower case") << QStringList{"ҲАФ"} << 0 << QByteArray("ҳафта\nнеделя\n");
    // Only the end of the word is trimmed; the next row shows that a blank in front stays part of
    // it and matches nothing.
    QTest::newRow("trailing blanks are dropped from the word")
        << QStringList{"китоб   "} << 0 << QByteArray("китоб\nкнига\n");
    QTest::newRow("leading blanks count") << QStringList{" китоб"} << 1 << QByteArray();
    // Codes 3 and 4 share this headword and the lower code wins. Its article is stored with a
    // backslash and an n, two characters, which are printed as a line break.
    QTest::newRow("a duplicated headword: the first by code")
        << QStringList{"об"} << 0 << QByteArray("об\nвода\nжидкость\n");
    // A blank line separates one entry from the next; there is none after the last.
    QTest::newRow("exact with duplicates: all of them, by code")
        << QStringList{"--exact", "об"} << 0 << QByteArray("об\nвода\nжидкость\n\nоб\nещё одна статья\n");
    QTest::newRow("exact leaves out longer headwords")
        << QStringList{"-e", "китоб"} << 0 << QByteArray("китоб\nкнига\n");
    QTest::newRow("exact does not take a beginning") << QStringList{"--exact", "кито"} << 1 << QByteArray();
    QTest::newRow("exact after the lower-case retry")
        << QStringList{"--exact", "ОБОД"} << 0 << QByteArray("обод\nблагоустроенный\n");
    QTest::newRow("exact with a limit")
        << QStringList{"--exact", "--limit", "1", "об"} << 0 << QByteArray("об\nвода\nжидкость\n");
    // The list has one line for each entry, not for each distinct headword, so codes 3 and 4 give
    // "об" twice.
    QTest::newRow("prefix list in list order")
        << QStringList{"--prefix", "об"} << 0 << QByteArray("об\nоб\nобод\n");
    QTest::newRow("prefix list cut by the limit")
        << QStringList{"-p", "-n", "2", "к"} << 0 << QByteArray("китоб\nкитобхона\n");
    // In plain text --prefix prints headwords alone; --articles brings back the form of headword
    // followed by article.
    QTest::newRow("prefix list with articles")
        << QStringList{"--prefix", "--articles", "китобх"} << 0 << QByteArray("китобхона\nбиблиотека\n");
    // With --prefix an empty word is allowed and matches every headword. List order here is that
    // of the UTF-8 bytes: "-" is 2D, "Д" is D0 94 and "д" is D0 B4, which puts the capitalised
    // "Душанбе" first of the two.
    QTest::newRow("prefix list of an empty beginning: the dictionary's start")
        << QStringList{"--prefix", "--limit", "3", ""} << 0 << QByteArray("-паст\nДушанбе\nдушанбе\n");
    QTest::newRow("prefix list from spaces alone lists as the empty beginning")
        << QStringList{"--prefix", "--limit", "3", "  "} << 0 << QByteArray("-паст\nДушанбе\nдушанбе\n");
    QTest::newRow("prefix list, nothing begins so") << QStringList{"--prefix", "я"} << 1 << QByteArray();
    // Without the "--" the word would be read as options, because it starts with a dash.
    QTest::newRow("a word that begins with a dash, after --")
        << QStringList{"--", "-па"} << 0 << QByteArray("-паст\nсуффикс\n");
    QTest::newRow("the other direction")
        << QStringList{"--direction", "ru-tj", "кни"} << 0 << QByteArray("книга\nкитоб\n");
    QTest::newRow("the other direction has its own headwords")
        << QStringList{"-d", "ru-tj", "китоб"} << 1 << QByteArray();
    QTest::newRow("direction named explicitly")
        << QStringList{"-d", "tj-ru", "ҳафта"} << 0 << QByteArray("ҳафта\nнеделя\n");
    // Neither "хафта" as typed nor its lower case begins a headword, so the third step compares
    // folded forms, in which ҳ and х are alike. The entry is printed in its stored spelling.
    QTest::newRow("folded: ҳ typed as х") << QStringList{"хафта"} << 0 << QByteArray("ҳафта\nнеделя\n");
    QTest::newRow("folded prefix list") << QStringList{"--prefix", "ха"} << 0 << QByteArray("ҳафта\n");
    // This needs both changes at once: "ХАФТА" to "хафта" by case, then to "ҳафта" by folding.
    QTest::newRow("folded exact, from capitals")
        << QStringList{"--exact", "ХАФТА"} << 0 << QByteArray("ҳафта\nнеделя\n");
    QTest::newRow("folded exact takes no beginning") << QStringList{"--exact", "хафт"} << 1 << QByteArray();
    // The same word as in the first folded row, which finds it; here the search ends after the
    // lower-case step.
    QTest::newRow("--no-fold: no third step") << QStringList{"--no-fold", "хафта"} << 1 << QByteArray();
}

// Runs each row on both stores. The answer may not depend on whether the word list is usable; only
// the notice on stderr may.
void TestLookupCli::lookup() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    for (StoreFixture *fx : {m_fresh.get(), m_stale.get()}) {
        const bool stale = fx == m_stale.get();
        const Run r = ::lookup(*fx, args);
        // The message names the store and carries stderr, since the row's name alone would not
        // tell which of the two runs failed.
        QVERIFY2(r.exitCode == exitCode, qPrintable(QStringLiteral("%1 store: exit %2, stderr: %3")
                                                        .arg(stale ? "stale" : "fresh")
                                                        .arg(r.exitCode)
                                                        .arg(QString::fromUtf8(r.err))));
        // Compared as QString so that a failure shows readable Cyrillic, not escaped bytes.
        QCOMPARE(QString::fromUtf8(r.out), QString::fromUtf8(out));
        // This works both ways: the stale store must say so, on a miss as well, and the fresh one
        // must not.
        QCOMPARE(r.err.contains("out of date"), stale);
    }
}

// The codes follow from the position in kRu, counted from 1, so inserting an entry in that table
// shifts the numbers expected here.
void TestLookupCli::json_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("headwords");
    QTest::addColumn<QStringList>("articles");
    QTest::addColumn<QList<int>>("codes");
    QTest::newRow("default: the one entry")
        << QStringList{"китоб"} << 0 << QStringList{"китоб"} << QStringList{"книга"} << QList<int>{1};
    // "Об" has no match as typed, so this goes through the lower-case retry to codes 3 and 4. The
    // stored backslash and n must arrive as a real line break inside the JSON string.
    QTest::newRow("exact duplicates, articles with line breaks")
        << QStringList{"--exact", "Об"} << 0 << QStringList{"об", "об"}
        << QStringList{"вода\nжидкость", "ещё одна статья"} << QList<int>{3, 4};
    // No --articles is given: unlike the plain listing, the JSON form includes them anyway.
    QTest::newRow("prefix list carries the articles too")
        << QStringList{"--prefix", "ки"} << 0 << QStringList{"китоб", "китобхона"}
        << QStringList{"книга", "библиотека"} << QList<int>{1, 2};
}

// Checks the form used when something was found: a bare array with one object for each entry. A
// miss has another form, which jsonSuggestions() covers.
void TestLookupCli::json() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QStringList, headwords);
    QFETCH(QStringList, articles);
    QFETCH(QList<int>, codes);
    const Run r = ::lookup(*m_fresh, QStringList{"--json"} + args);
    QCOMPARE(r.exitCode, exitCode);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString() + ": " + r.out));
    QVERIFY(doc.isArray());
    const QJsonArray array = doc.array();
    // Comparing the sizes first keeps the at(i) calls below within the expected lists.
    QCOMPARE(array.size(), headwords.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonObject o = array.at(i).toObject();
        // keys() returns the names sorted, so the expected list is alphabetical. Comparing the
        // whole list also rejects an additional key.
        QCOMPARE(o.keys(), (QStringList{"article", "code", "headword"}));
        // The types are checked separately because toString() and toInt() turn a value of the
        // wrong type into an empty string or 0 without any error.
        QVERIFY(o.value("headword").isString() && o.value("article").isString() &&
                o.value("code").isDouble());
        QCOMPARE(o.value("headword").toString(), headwords.at(i));
        QCOMPARE(o.value("article").toString(), articles.at(i));
        QCOMPARE(o.value("code").toInt(), codes.at(i));
    }
}

// Each word here finds nothing, and the offer is what the tool proposes instead: headwords whose
// folded form lies within two edits.
void TestLookupCli::suggestions_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("offer"); // the line on stderr; empty: none at all
    // Replacing а by о turns "китаб" into "китоб".
    QTest::newRow("one edit") << QStringList{"китаб"} << QByteArray("did you mean: китоб\n");
    // "обб" becomes "об" by dropping a letter, one edit, and "обод" by changing the last б to о
    // and adding д, two edits. "об" stands in the table as codes 3 and 4 but is named once.
    QTest::newRow("a headword that occurs twice is offered once")
        << QStringList{"обб"} << QByteArray("did you mean: об, обод\n");
    // --no-fold switches off the folded search, not the folded comparison: the two words fold to
    // the same form, so the headword is offered though it was not found.
    QTest::newRow("folded forms compared, even with --no-fold")
        << QStringList{"--no-fold", "хафта"} << QByteArray("did you mean: ҳафта\n");
    QTest::newRow("with --prefix too")
        << QStringList{"--prefix", "китаб"} << QByteArray("did you mean: китоб\n");
    QTest::newRow("the other direction's headwords")
        << QStringList{"-d", "ru-tj", "вада"} << QByteArray("did you mean: вода\n");
    QTest::newRow("nothing within two edits") << QStringList{"зебо"} << QByteArray();
}

// An offer is not an answer: the exit code stays 1 and stdout stays empty, so a script cannot take
// a suggestion for an entry.
void TestLookupCli::suggestions() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, offer);
    for (StoreFixture *fx : {m_fresh.get(), m_stale.get()}) {
        const Run r = ::lookup(*fx, args);
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        // The stale store also says its list is out of date; the offer is a line of its own.
        QByteArray err = r.err;
        // Drops everything up to and including the first line break, which is the notice about the
        // list. If no line break came, indexOf() gives -1 and mid(0) keeps the text whole.
        if (fx == m_stale.get())
            err = err.mid(err.indexOf('\n') + 1);
        // Equality, not contains(): with an empty offer, stderr must hold nothing more at all.
        QCOMPARE(err, offer);
    }
}

void TestLookupCli::jsonSuggestions_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("suggestions");
    QTest::newRow("suggestions") << "обб" << QStringList{"об", "обод"};
    QTest::newRow("nothing to suggest: an empty array") << "зебо" << QStringList{};
}

// On a miss the JSON is an object with an empty "entries" array and a "suggestions" array, where a
// hit gives a bare array. A reader of this output has to accept both forms.
void TestLookupCli::jsonSuggestions() {
    QFETCH(QString, word);
    QFETCH(QStringList, suggestions);
    const Run r = ::lookup(*m_fresh, {"--json", word});
    QCOMPARE(r.exitCode, 1);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
    QVERIFY2(error.error == QJsonParseError::NoError && doc.isObject(), r.out.constData());
    QCOMPARE(doc.object().keys(), (QStringList{"entries", "suggestions"}));
    QVERIFY(doc.object().value("entries").isArray() && doc.object().value("entries").toArray().isEmpty());
    QVERIFY(doc.object().value("suggestions").isArray());
    // The order counts too: for "обб" it is "об" and then "обод", as on stderr in suggestions().
    QCOMPARE(doc.object().value("suggestions").toVariant().toStringList(), suggestions);
    QVERIFY2(r.err.isEmpty(), r.err.constData()); // JSON carries them; stderr stays quiet
}

void TestLookupCli::nearIndexOfAnotherVersion() {
    // The folded keys are there but the index of near spellings is not one this program reads: the search
    // still folds, and stderr says why nothing is suggested rather than nothing at all.
    StoreFixture fx(kRu, kTj, 1);
    // Only rows with a negative key go, and only for the tj-ru table. The other rows of the index
    // remain, yet the tool must refuse to use it.
    fx.exec("DELETE FROM acr_wt_ru_near WHERE key < 0");
    // "хафтв" is one edit from the folded form of "ҳафта", so an intact index would have brought a
    // suggestion.
    const Run missed = ::lookup(fx, {"хафтв"});
    QCOMPARE(missed.exitCode, 1);
    QVERIFY(missed.out.isEmpty());
    QVERIFY2(
        missed.err.contains("index of near spellings of acr_wt_ru is missing or of an earlier version") &&
            !missed.err.contains("did you mean"),
        missed.err.constData());
    // The folded search does not depend on the index of near spellings and still finds the entry.
    QCOMPARE(::lookup(fx, {"хафта"}).out, QByteArray("ҳафта\nнеделя\n"));
    // Each table has its own index. The whole of stderr is compared, so no notice about acr_wt_ru
    // may appear when the other direction is searched.
    QCOMPARE(::lookup(fx, {"-d", "ru-tj", "вада"}).err, QByteArray("did you mean: вода\n"));
}

void TestLookupCli::storeBuiltBeforeFolding() {
    // A store written before the folded keys: said once on stderr, searched in two steps, nothing suggested,
    // and left as it was.
    StoreFixture old(kRu, kTj, 1);
    // Only the tj-ru table loses its keys, which lets the last check show that the other direction
    // keeps its suggestions.
    old.dropFoldedKeys("acr_wt_ru");
    const QByteArray before = fileHash(old.storePath());
    // The word that the folded step finds in an up-to-date store: here the search ends after two
    // steps and fails.
    const Run folded = ::lookup(old, {"хафта"});
    QCOMPARE(folded.exitCode, 1);
    QVERIFY(folded.out.isEmpty());
    QVERIFY2(folded.err.contains("built before letter folding") && !folded.err.contains("did you mean"),
             folded.err.constData());
    // "ҲАФ" needs only the lower-case step, which works without folded keys.
    const Run typed = ::lookup(old, {"ҲАФ"});
    QCOMPARE(typed.exitCode, 0);
    QCOMPARE(typed.out, QByteArray("ҳафта\nнеделя\n"));
    // The hash was taken before the first lookup, so this shows that neither the miss nor the hit
    // added the keys to the store.
    QCOMPARE(fileHash(old.storePath()), before);
    // The other table still has them.
    QCOMPARE(::lookup(old, {"-d", "ru-tj", "вада"}).err, QByteArray("did you mean: вода\n"));
}

// The message is a fragment to be found in stderr. Where the wording comes from option parsing,
// the row asks only for the option's name.
void TestLookupCli::usage_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("no word") << QStringList{} << "no WORD given";
    QTest::newRow("two words") << QStringList{"об", "китоб"} << "one WORD expected, 2 given";
    QTest::newRow("an empty word without --prefix") << QStringList{""} << "WORD is empty";
    // Trailing blanks are dropped before the test for emptiness, so one space counts as no word.
    // With --prefix the same input is valid and lists from the start of the dictionary.
    QTest::newRow("a word of one space, like the empty word") << QStringList{" "} << "WORD is empty";
    QTest::newRow("a word of spaces, exact") << QStringList{"--exact", "   "} << "WORD is empty";
    QTest::newRow("--exact with --prefix")
        << QStringList{"--exact", "--prefix", "об"} << "exclude each other";
    QTest::newRow("unknown direction")
        << QStringList{"--direction", "tj-en", "об"} << "--direction is tj-ru or ru-tj";
    // The smallest limit is 1; zero is refused and does not mean "no limit".
    QTest::newRow("limit zero") << QStringList{"--limit", "0", "об"} << "--limit";
    QTest::newRow("limit not a number") << QStringList{"--limit", "many", "об"} << "--limit";
    QTest::newRow("unknown option") << QStringList{"--frobnicate", "об"} << "frobnicate";
    QTest::newRow("option without its value") << QStringList{"об", "--limit"} << "limit";
}

// The store given is a good one, so exit code 2 can come only from the arguments. The error must
// also point the user to --help.
void TestLookupCli::usage() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Run r = ::lookup(*m_fresh, args);
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
    QVERIFY(r.err.contains("--help"));
}

void TestLookupCli::cannotOpen_data() {
    QTest::addColumn<QString>(
        "store"); // <fx>: the fixture's dictionary directory, <tmp>: a scratch directory
    QTest::addColumn<QString>("keyFile");       // <fx>: the fixture's key file
    QTest::addColumn<QByteArray>("keyContent"); // written to <tmp>/other.key when the key file is that
    // SQL to run on the fixture's store before the lookup, or the word "garbage" to put a file
    // that is no database into the scratch directory; empty for neither.
    QTest::addColumn<QByteArray>("plant");
    QTest::addColumn<QString>("message");
    // Given a directory, the tool adds the file name itself. The slash appears in this message but
    // not in those with <fx>, because the fixture's path already ends in one.
    QTest::newRow("no store in the directory")
        << "<tmp>/nowhere"
        << "<fx>" << QByteArray() << QByteArray()
        << "cannot open the store <tmp>/nowhere/sorbek.ADD: there is no such file";
    QTest::newRow("wrong key") << "<fx>"
                               << "<tmp>/other.key" << QByteArray("WrongPassword123\n") << QByteArray()
                               << "cannot open the store <fx>sorbek.ADD: wrong password or user name";
    QTest::newRow("key file missing") << "<fx>"
                                      << "<tmp>/missing.key" << QByteArray() << QByteArray()
                                      << "cannot read the key file <tmp>/missing.key";
    // The key is right and the database opens; the refusal comes from the user's row in the Users
    // table.
    QTest::newRow("user blocked")
        << "<fx>"
        << "<fx>" << QByteArray() << QByteArray("UPDATE Users SET blocked = 1")
        << "cannot open the store <fx>sorbek.ADD: access is blocked for user adsSys";
    // The message is the same as for a wrong key, so it does not reveal which of the two was at
    // fault.
    QTest::newRow("user missing") << "<fx>"
                                  << "<fx>" << QByteArray() << QByteArray("DELETE FROM Users")
                                  << "cannot open the store <fx>sorbek.ADD: wrong password or user name";
    // An encrypted store has no readable header, so a file of other content cannot be told from a
    // store under another key, and the message is that of a wrong key.
    QTest::newRow("not a store at all")
        << "<tmp>"
        << "<fx>" << QByteArray() << QByteArray("garbage")
        << "cannot open the store <tmp>/sorbek.ADD: wrong password or user name";
}

// Prepares the store and key file as the row says, then runs the lookup by tool() directly, since
// lookup() would always pass the fixture's own paths.
void TestLookupCli::cannotOpen() {
    QFETCH(QString, store);
    QFETCH(QString, keyFile);
    QFETCH(QByteArray, keyContent);
    QFETCH(QByteArray, plant);
    QFETCH(QString, message);
    // A fixture for each row, because some rows alter or empty the Users table.
    StoreFixture fx(kRu, kTj);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // Takes the string by value: replace() works in place, and the caller's text must stay as it
    // was.
    auto expand = [&](QString s) { return s.replace("<fx>", fx.dbfPath()).replace("<tmp>", tmp.path()); };
    store = expand(store);
    // For the key file "<fx>" stands for the file itself. expand() would turn it into the
    // dictionary directory, so this case is picked out first.
    keyFile = keyFile == "<fx>" ? fx.keyFile() : expand(keyFile);
    message = expand(message);
    if (!keyContent.isEmpty()) {
        writeFile(keyFile, keyContent);
        QVERIFY(QFile::setPermissions(keyFile, QFile::ReadOwner | QFile::WriteOwner));
    }
    // The garbage goes into the scratch directory, where the row's store path points; the
    // fixture's store is not touched.
    if (plant == "garbage")
        writeFile(tmp.path() + "/sorbek.ADD", QByteArray(8192, 'x'));
    else if (!plant.isEmpty())
        fx.exec(plant);

    const Run r = tool({"lookup", "--store", store, "--key-file", keyFile, "об"});
    QCOMPARE(r.exitCode, 3);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
    // Neither the store's password nor what the given key file holds ever reaches the output.
    const QByteArray password = fx.password();
    // Every byte array contains the empty one, so the check below says something about the output
    // only when there is a password to look for.
    QVERIFY(!password.isEmpty());
    QVERIFY(!r.err.contains(password) && !r.out.contains(password));
    // The line break at the end is trimmed off: with it, a key printed in the middle of a line
    // would go unnoticed.
    if (!keyContent.isEmpty())
        QVERIFY(!r.err.contains(keyContent.trimmed()));
}

void TestLookupCli::cannotReadAfterOpening_data() {
    // The store opens, keys and passes the user check; what the search then reads is gone or damaged.
    QTest::addColumn<QByteArray>("damage"); // SQL run on the store, or "page:<table>" to spoil its root page
    QTest::addColumn<QStringList>("args");
    QTest::newRow("dictionary table and its list dropped")
        << QByteArray("DROP TABLE acr_wt_ru_list; DROP TABLE acr_wt_ru") << QStringList{"об"};
    // The list is still marked as current, so the tool relies on it and must report the failure,
    // not answer from the table as it does for a stale list.
    QTest::newRow("word list dropped while marked current")
        << QByteArray("DROP TABLE acr_wt_tj_list") << QStringList{"--direction", "ru-tj", "вода"};
    QTest::newRow("the page of the dictionary table damaged")
        << QByteArray("page:acr_wt_ru") << QStringList{"об"};
}

// Exit code 3 is the same as for a store that cannot be opened; the words "cannot read" tell the
// two apart.
void TestLookupCli::cannotReadAfterOpening() {
    QFETCH(QByteArray, damage);
    QFETCH(QStringList, args);
    StoreFixture fx(kRu, kTj);
    if (damage.startsWith("page:")) {
        qint64 page = 0;
        qint64 pageSize = 0;
        {
            // The enclosing block destroys the statements and the connection before the file is
            // written to directly below, so the database is not open while its bytes change.
            store::SqlDatabase db = fx.openRaw();
            // sqlite_master records for each table the number of the page at which its tree
            // starts. mid(5) cuts off "page:" and leaves the table's name.
            store::SqlStatement root = db.prepare("SELECT rootpage FROM sqlite_master WHERE name = ?1");
            root.bindText(1, QString::fromLatin1(damage.mid(5)));
            QVERIFY(root.step());
            page = root.int64(0);
            store::SqlStatement size = db.prepare("PRAGMA page_size");
            QVERIFY(size.step());
            pageSize = size.int64(0);
        }
        // Page 1 holds the schema and is needed to open the store at all, so damaging it would
        // test the wrong failure.
        QVERIFY(page > 1 && pageSize > 0);
        QFile file(fx.storePath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Pages are numbered from 1, so page n starts at (n - 1) * pageSize. Page 5 of 4096 bytes
        // starts at 16384, and the write lands in its middle, at 18432. The other pages stay
        // intact, and the store still opens.
        QVERIFY(file.seek((page - 1) * pageSize + pageSize / 2));
        QCOMPARE(file.write(QByteArray(64, '\0')), qint64(64));
    } else {
        fx.exec(damage);
    }
    const Run r = tool(QStringList{"lookup", "--store", fx.dbfPath(), "--key-file", fx.keyFile()} + args);
    QCOMPARE(r.exitCode, 3);
    QVERIFY(r.out.isEmpty());
    // startsWith() also ensures that no other notice is printed ahead of the error.
    const QString expected = "sorbek-tool lookup: cannot read the store " + fx.storePath() + ": ";
    QVERIFY2(QString::fromUtf8(r.err).startsWith(expected), r.err.constData());
    QVERIFY(!r.err.contains(fx.password()));
}

void TestLookupCli::storeLocation_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("environment"); // NAME=value, <fx> and <dir> expanded
    QTest::addColumn<int>("exitCode");
    // No key file is named by option or variable, so the lookup succeeds only if the tool finds it
    // on its own.
    QTest::newRow("--store alone: the key file in the parent directory, as the builder puts it")
        << QStringList{"--store", "<fx>"} << QStringList{} << 0;
    QTest::newRow("--store naming the store file itself")
        << QStringList{"--store", "<fx>sorbek.ADD", "--key-file", "<key>"} << QStringList{} << 0;
    QTest::newRow("both from the environment")
        << QStringList{} << QStringList{"SORBEK_STORE=<fx>", "SORBEK_KEY_FILE=<key>"} << 0;
    // Both variables lead to paths that do not exist, so success proves that the options were
    // taken.
    QTest::newRow("options before the environment")
        << QStringList{"--store", "<fx>", "--key-file", "<key>"}
        << QStringList{"SORBEK_STORE=<dir>/elsewhere", "SORBEK_KEY_FILE=<dir>/none.key"} << 0;
    // The counterpart of the row above: without --store the variable decides, and the lookup fails
    // at the path it names.
    QTest::newRow("the environment's store is used")
        << QStringList{"--key-file", "<key>"} << QStringList{"SORBEK_STORE=<dir>/elsewhere"} << 3;
}

void TestLookupCli::storeLocation() {
    QFETCH(QStringList, args);
    QFETCH(QStringList, environment);
    QFETCH(int, exitCode);
    // The parent of the dictionary directory. canonicalFilePath() resolves the "..", so the path
    // can be compared with the one in the tool's message.
    const QString dir = QFileInfo(m_fresh->dbfPath() + "..").canonicalFilePath();
    auto expand = [&](QString s) {
        return s.replace("<fx>", m_fresh->dbfPath())
            .replace("<key>", m_fresh->keyFile())
            .replace("<dir>", dir);
    };
    QProcessEnvironment env = cleanEnvironment();
    // The name is the part before the first "=", the value is everything after it, so a path that
    // itself contains "=" stays whole.
    for (const QString &assignment : environment)
        env.insert(assignment.section('=', 0, 0), expand(assignment.section('=', 1)));
    QStringList full{"lookup"};
    for (const QString &a : args)
        full << expand(a);
    const Run r = tool(full + QStringList{"об"}, env);
    QVERIFY2(r.exitCode == exitCode, r.err.constData());
    // For the failing row the exit code is not enough: the message must name the store path taken
    // from the variable.
    if (exitCode == 0)
        QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("об\nвода\nжидкость\n"));
    else
        QVERIFY2(r.err.contains(QFile::encodeName(dir + "/elsewhere/sorbek.ADD")), r.err.constData());
}

// The same entry is read through a pipe, where its bytes must come out unchanged, and on a
// terminal, where control characters must be made visible.
void TestLookupCli::controlCharactersReachOnlyAPipe() {
    StoreFixture fx(kRu, kTj, 1);
    // An article that would retitle the terminal, clear it and ring its bell.
    const QByteArray article("\x1b]0;pwned\x07\x1b[2J\tok\rcr\xc2\x9b"
                             "31m");
    fx.insertRaw("acr_wt_ru", QByteArray("ҷанг"), article);
    const QStringList args{"--exact", "ҷанг"};

    const Run piped = ::lookup(fx, args);
    QVERIFY2(piped.exitCode == 0, piped.err.constData());
    // Scripts get the article exactly as stored, escape sequences included.
    QCOMPARE(piped.out, "ҷанг\n" + article + "\n");

    if (QStandardPaths::findExecutable("script").isEmpty())
        QSKIP("script (util-linux) runs the tool on a pseudo-terminal");
    QStringList command{
        QStringLiteral(SORBEK_TOOL), "lookup", "--store", fx.dbfPath(), "--key-file", fx.keyFile()};
    command += args;
    // script takes the command as one string for a shell, so each argument is quoted to keep it
    // whole when they are joined by spaces.
    for (QString &a : command)
        a = "'" + a + "'"; // no quote occurs in these
    QProcess p;
    p.setProcessEnvironment(cleanEnvironment());
    // -e makes script return the exit code of its command, so the check below is on the tool; -q
    // leaves out script's own messages, and the transcript goes to /dev/null.
    p.start("script", {"-qec", command.join(' '), "/dev/null"});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    // The pseudo-terminal turns each line break into a carriage return and line feed, which is
    // undone here. The article's own carriage return stands before a "c" and is not affected.
    const QByteArray shown = p.readAllStandardOutput().replace("\r\n", "\n");
    // The bytes C2 9B encode U+009B, a single character that some terminals read like ESC followed
    // by "[", so filtering out ESC alone would not do.
    QVERIFY2(!shown.contains('\x1b') && !shown.contains('\x07') && !shown.contains("\xc2\x9b"),
             shown.toHex(' ').constData());
    // A control byte is shown as "^" and the character 40 hex above it: 1B becomes ^[, 07 becomes
    // ^G and 0D becomes ^M. U+009B lies 80 hex above ESC and is shown as M-^[. The tab passes
    // unchanged.
    QVERIFY2(shown.contains("ҷанг\n^[]0;pwned^G^[[2J\tok^Mcr"
                            "M-^["
                            "31m\n"),
             shown.constData());
}

void TestLookupCli::staleListIsReadFromTheTableAndNeverRebuilt() {
    StoreFixture fx(kRu, kTj, 1);
    // Rows added behind the builder's back mark the list out of date; these also test the reading rule there.
    fx.insertRaw("acr_wt_ru", QByteArray("абрӯ   "), QByteArray("бровь"));           // trailing blanks
    fx.insertRaw("acr_wt_ru", QByteArray("\xE0\xE1\xF0\xEE"), QByteArray("cp1251")); // reads as empty
    fx.insertRaw("acr_wt_ru", std::nullopt, QByteArray("no headword"));              // null
    fx.insertRaw("acr_wt_ru", QByteArray("абрӯ"),
                 QByteArray("\xE1\xF0\xEE\xE2\xFC")); // article reads as empty
    // Taken after the inserts and before the first lookup. The list of files is kept as well, to
    // notice a journal or other file left beside the store.
    const QByteArray before = fileHash(fx.storePath());
    const QStringList filesBefore = QDir(fx.dbfPath()).entryList(QDir::Files | QDir::Hidden);

    struct Case {
        QStringList args;
        int exitCode;
        QByteArray out;
    };
    // The trailing blanks of the first added row are ignored, so "АБРӮ" matches both rows exactly,
    // by code. The second has an unreadable article and prints its headword with no line after it.
    const QList<Case> cases = {
        {{"абр"}, 0, "абрӯ\nбровь\n"},
        {{"--exact", "АБРӮ"}, 0, "абрӯ\nбровь\n\nабрӯ\n"},
        {{"--prefix", "а"}, 0, "абрӯ\nабрӯ\n"},
        // Null headwords match nothing; the cp1251 row sorts by its bytes, after every UTF-8 letter, and
        // shows empty.
        {{"--prefix", ""},
         0,
         "-паст\nДушанбе\nабрӯ\nабрӯ\nдушанбе\nкитоб\nкитобхона\nоб\nоб\nобод\nҳафта\n\n"},
        {{"об"}, 0, "об\nвода\nжидкость\n"},
    };
    for (const Case &c : cases) {
        const Run r = ::lookup(fx, c.args);
        QVERIFY2(r.exitCode == c.exitCode, qPrintable(c.args.join(' ') + ": " + QString::fromUtf8(r.err)));
        QCOMPARE(QString::fromUtf8(r.out), QString::fromUtf8(c.out));
        QVERIFY(r.err.contains("the word list of acr_wt_ru is out of date"));
    }
    // Checked before openRaw() below, so that only the lookups can account for a difference.
    QCOMPARE(fileHash(fx.storePath()), before);
    QCOMPARE(QDir(fx.dbfPath()).entryList(QDir::Files | QDir::Hidden), filesBefore);
    store::SqlDatabase db = fx.openRaw();
    store::SqlStatement q = db.prepare("SELECT valid FROM sorbek_lists WHERE name = 'acr_wt_ru'");
    QVERIFY(q.step());
    QCOMPARE(q.int64(0), 0); // still out of date: nobody rebuilt it
}

// Builds a store with the earlier key derivation settings, proves with SQLite alone that it is
// one, then puts it in place of the fixture's store and searches it.
void TestLookupCli::earlierCipherSettingsStillOpen() {
    StoreFixture fx(kRu, kTj, 1);
    const QString earlier = fx.dir() + "earlier.ADD";
    writeFile(
        earlier,
        QByteArray()); // an empty file is a new database to the engine, and this connection cannot create one
    {
        // The same store re-encrypted as builds before the cheaper key derivation wrote it.
        store::SqlDatabase db = fx.openRaw();
        // The settings have to precede the export, because they apply when the attached database
        // is first used with its key. sqlcipher_export() then copies the schema and rows into it,
        // and the DETACH closes the file.
        db.exec(QByteArray("ATTACH DATABASE '") + QFile::encodeName(earlier) + "' AS earlier KEY '" +
                fx.password() +
                "'; PRAGMA earlier.kdf_iter = 4000; PRAGMA earlier.cipher_page_size = 4096;"
                "SELECT sqlcipher_export('earlier'); DETACH DATABASE earlier;");
    }
    {
        // It really is a store of those settings: they open it as they always did.
        sqlite3 *raw = nullptr;
        // Plain SQLite calls are used here, so this check does not depend on the store classes,
        // which may try several settings by themselves.
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(earlier).constData(), &raw, SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        const QByteArray password = fx.password();
        // The key must be set before anything is read, and the settings after it but before the
        // first query.
        sqlite3_key(raw, password.constData(), int(password.size()));
        sqlite3_exec(raw, "PRAGMA kdf_iter = 4000; PRAGMA cipher_page_size = 4096;", nullptr, nullptr,
                     nullptr);
        // sqlite3_key() does not report a wrong key; only reading a page shows whether key and
        // settings fit. The connection is closed before the result is compared, because a failing
        // QCOMPARE returns at once.
        const int rc = sqlite3_exec(raw, "SELECT count(*) FROM acr_wt_ru", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        QCOMPARE(rc, SQLITE_OK);
    }
    // QFile::rename() does not replace an existing file, so the old store has to go first.
    QVERIFY(QFile::remove(fx.storePath()));
    QVERIFY(QFile::rename(earlier, fx.storePath()));
    const QByteArray before = fileHash(fx.storePath());
    const Run r = ::lookup(fx, {"--exact", "об"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("об\nвода\nжидкость\n\nоб\nещё одна статья\n"));
    QCOMPARE(fileHash(fx.storePath()), before); // opened as it is, not converted
    // A wrong key is still refused after both settings were tried.
    writeFile(fx.dir() + "other.key", "WrongPassword123\n");
    QVERIFY(QFile::setPermissions(fx.dir() + "other.key", QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(tool({"lookup", "--store", fx.dbfPath(), "--key-file", fx.dir() + "other.key", "об"}).exitCode,
             3);
}

void TestLookupCli::help_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("sections"); // of a help text written as a manual page
    // The headings shared by the help texts written as manual pages. The row for build has no
    // headings to check, but its options must still be in the manual page.
    const QStringList manual{"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS"};
    QTest::newRow("lookup") << "lookup" << manual + QStringList{"STORE AND KEY FILE", "EXAMPLES"};
    QTest::newRow("verify") << "verify" << manual + QStringList{"STORE AND KEY FILE", "EXAMPLES"};
    QTest::newRow("export") << "export" << manual + QStringList{"STORE AND KEY FILE"};
    QTest::newRow("import") << "import" << manual;
    QTest::newRow("build") << "build" << QStringList{};
}

void TestLookupCli::help() {
    QFETCH(QString, command);
    QFETCH(QStringList, sections);
    const Run r = tool({command, "--help"});
    QCOMPARE(r.exitCode, 0);
    const QString text = QString::fromUtf8(r.out);
    // A heading counts only as a line of its own, either the first line or one after a line break,
    // so the same word inside a sentence does not satisfy the check.
    for (const QString &section : sections)
        QVERIFY2(text.startsWith(section + "\n") || text.contains("\n" + section + "\n"),
                 qPrintable(section));
    // The manual page documents the subcommand and every option and variable its help text names.
    QFile manual(QStringLiteral(SORBEK_MANPAGE));
    QVERIFY(manual.open(QIODevice::ReadOnly));
    // Manual page source writes hyphens as "\-". With the backslashes removed, "\-\-limit" reads
    // "--limit" and can be compared with the help text.
    const QString page = QString::fromUtf8(manual.readAll()).remove('\\');
    QVERIFY(page.contains(".SS \"sorbek-tool " + command + "\""));
    QStringList named;
    for (const QRegularExpressionMatch &m :
         QRegularExpression("(--[a-z][a-z0-9-]*|SORBEK_[A-Z_]+)").globalMatch(text))
        named << m.captured(1);
    named.removeAll("--help");
    named.removeAll("--help-all"); // Qt's own, on the builder's
    // Without this, a pattern that matched nothing would leave the loop below empty and the test
    // would pass without checking any name.
    QVERIFY(!named.isEmpty());
    for (const QString &name : named)
        QVERIFY2(page.contains(name), qPrintable("the manual page lacks " + name));
    // The tool's own list of subcommands names it.
    QVERIFY(QString::fromUtf8(tool({"--help"}).out).contains("\n  " + command + " "));
}

void TestLookupCli::wordThatIsNotUtf8() {
    // Bytes that are no UTF-8 text cannot name a headword; they are refused, not searched as something else.
    QProcess p;
    p.setProcessEnvironment(cleanEnvironment());
    // A QProcess argument is text and cannot carry a stray byte, so the shell's printf makes it:
    // octal 377 is FF, which does not occur in UTF-8. The tool and the two paths arrive as $0, $1
    // and $2, and exec lets the tool's exit code come through as the shell's own.
    p.start(QStringLiteral("/bin/sh"),
            {"-c", "exec \"$0\" lookup --store \"$1\" --key-file \"$2\" \"$(printf 'ki\\377')\"",
             QStringLiteral(SORBEK_TOOL), m_fresh->dbfPath(), m_fresh->keyFile()});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(p.readAllStandardOutput().isEmpty());
    QVERIFY(p.readAllStandardError().contains("WORD is not UTF-8 text"));
}

void TestLookupCli::toolStartsWithoutQt() {
    // Loading Qt alone would cost a lookup several times what its work in the store does.
    QProcess ldd;
    // ldd may report "not a dynamic executable" on stderr, so both channels are read as one.
    ldd.setProcessChannelMode(QProcess::MergedChannels);
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(SORBEK_TOOL)});
    if (!ldd.waitForFinished(60000))
        QSKIP("ldd is not available");
    const QByteArray libraries = ldd.readAll();
    if (libraries.contains("not a dynamic executable"))
        return; // linked statically: nothing at all to load
    // Checked only after the static case, for which ldd ends with an error code of its own.
    QCOMPARE(ldd.exitCode(), 0);
    // ldd also lists libraries that are loaded through others, so an indirect dependency on Qt
    // fails here too.
    QVERIFY2(!libraries.contains("libQt"), libraries.constData());
    QVERIFY2(!libraries.contains("libicu"), libraries.constData());
}

void TestLookupCli::storeCommandsRunFromTheToolsDirectory() {
    // The subcommands on whole stores run in sorbek-tool-store from sorbek-tool's own directory, never from
    // the PATH: a copy of the tool alone says what is missing.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath("sorbek-tool");
    // QFile::copy() carries over the permissions, so the copy can be executed.
    QVERIFY(QFile::copy(QStringLiteral(SORBEK_TOOL), copy));
    QProcessEnvironment env = cleanEnvironment();
    // The real tool's directory is put first in the PATH, so a tool that searched there would look
    // in the very place where its helper can be expected.
    env.insert("PATH", QFileInfo(QStringLiteral(SORBEK_TOOL)).absolutePath() + ":" + env.value("PATH"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(copy, {"verify", "--store", m_fresh->dbfPath()});
    QVERIFY(p.waitForFinished(60000));
    // 126 is the shell's code for a command that could not be executed, which keeps this case
    // apart from the tool's codes 1 to 3.
    QCOMPARE(p.exitCode(), 126);
    QVERIFY(p.readAllStandardError().contains(QFile::encodeName(dir.filePath("sorbek-tool-store"))));
    // The lookup needs nothing beside the tool.
    p.start(copy, {"lookup", "--store", m_fresh->dbfPath(), "--key-file", m_fresh->keyFile(), "китоб"});
    // The same process object is started again after it has finished, still with the altered PATH.
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(p.readAllStandardOutput(), QByteArray("китоб\nкнига\n"));
}

void TestLookupCli::relativeSettingsPathsFromTheSettingsFile() {
    // An installation laid out as packaged: bin/sorbek-tool, and lib/sorbek/ holding dezodadi.ini whose
    // relative paths lead to the store and key beside it.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString programDir = root.path() + "/lib/sorbek/";
    QVERIFY(QDir().mkpath(root.path() + "/bin") && QDir().mkpath(programDir + "store/DBase"));
    QVERIFY(QFile::copy(QStringLiteral(SORBEK_TOOL), root.path() + "/bin/sorbek-tool"));
    // Copies are used, so the shared store and key stay where they are for the other tests.
    QVERIFY(QFile::copy(m_fresh->storePath(), programDir + "store/DBase/sorbek.ADD"));
    QVERIFY(QFile::copy(m_fresh->keyFile(), programDir + "store/sorbek.key"));
    QVERIFY(QFile::setPermissions(programDir + "store/sorbek.key", QFile::ReadOwner | QFile::WriteOwner));
    writeFile(programDir + "dezodadi.ini",
              "[PATHES]\nDBF_PATH=store/DBase/\n[STORE]\nKEY_FILE=store/sorbek.key\n");
    QTemporaryDir elsewhere; // the working directory, where nothing of the installation is
    QVERIFY(elsewhere.isValid());
    QProcess p;
    // Neither options nor variables name a store here, so the tool has to take both paths from the
    // settings file.
    p.setProcessEnvironment(cleanEnvironment());
    // Had the relative paths been resolved against the working directory, they would lead nowhere,
    // so success shows that they start from the directory of dezodadi.ini.
    p.setWorkingDirectory(elsewhere.path());
    p.start(root.path() + "/bin/sorbek-tool", {"lookup", "китоб"});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    QCOMPARE(p.readAllStandardOutput(), QByteArray("китоб\nкнига\n"));
}

// Supplies a main() with a QCoreApplication, so the tests run without a display. The .moc file is
// included because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestLookupCli)
#include "test_lookup_cli.moc"
