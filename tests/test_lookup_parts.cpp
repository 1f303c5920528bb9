// The pieces of the Qt-free lookup that can go wrong on their own: reading the command line as the Qt tools'
// parser did, and JSON output that any JSON reader (here Qt's) reads back to the very texts.
#include "tools/lookup/commandline.h"
#include "tools/lookup/lookupoutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <vector>

namespace {
// Checks the command-line parser and the three output formatters of the lookup with tables of
// inputs and exact expected results. Each parser row goes through outcome(), which turns the
// parsed options and words, or the error, into one string, so a single comparison covers the whole
// result. JSON is judged by reading it back with Qt, plain text and terminal escaping by comparing
// the output itself. The option table here is the tests' own; its last field says whether the
// option takes a value.
constexpr lookup::OptionDefinition kDefinitions[] = {
    {'e', "exact", false},
    {'j', "json", false},
    {'n', "limit", true},
    {'d', "direction", true},
};

// "name=value" for each option in name order, then the words; or "error: <reason>".
QString outcome(const QStringList &args) {
    // The strings must all be in place before any pointer to them is taken: a later push_back
    // could reallocate the vector and leave earlier pointers dangling, above all for short
    // strings, whose characters live inside the object.
    std::vector<std::string> storage;
    for (const QString &a : args)
        storage.push_back(a.toStdString());
    // Only the arguments themselves go in, with no program name in front, so the parser sees the
    // first argument at index 0.
    std::vector<char *> argv;
    for (std::string &s : storage)
        argv.push_back(s.data());
    std::string error;
    const auto parsed = lookup::parseArguments(kDefinitions, argv, &error);
    if (!parsed)
        return QStringLiteral("error: ") + QString::fromStdString(error);
    QStringList parts;
    // A flag has an empty value and prints as "exact=", just as "--direction=" prints as
    // "direction=".
    for (const auto &[name, value] : parsed->options)
        parts << QString::fromStdString(name + "=" + value);
    // The brackets keep an empty word visible, as "[]", and mark "-n" after "--" as a word rather
    // than an option.
    for (const std::string &w : parsed->words)
        parts << QStringLiteral("[%1]").arg(QString::fromStdString(w));
    return parts.join(' ');
}
} // namespace

// Qt Test calls the slot with the _data suffix first and then the test of the same name once per
// row, so the two names of a pair must stay in step.
class TestLookupParts : public QObject {
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
    void jsonReadsBack_data();
    void jsonReadsBack();
    void text();
    void terminalEscaping_data();
    void terminalEscaping();
};

void TestLookupParts::commandLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a word alone") << QStringList{"об"} << "[об]";
    QTest::newRow("long flag and long option with a separate value")
        << QStringList{"--exact", "--limit", "5", "об"} << "exact= limit=5 [об]";
    QTest::newRow("long option with =") << QStringList{"--limit=5", "об"} << "limit=5 [об]";
    QTest::newRow("an empty value after =") << QStringList{"--direction=", "об"} << "direction= [об]";
    QTest::newRow("short option with a separate value") << QStringList{"-n", "7", "об"} << "limit=7 [об]";
    QTest::newRow("short option with the value attached") << QStringList{"-n7", "об"} << "limit=7 [об]";
    QTest::newRow("grouped flags") << QStringList{"-ej", "об"} << "exact= json= [об]";
    // The letters are read one by one: e and j are flags, n takes a value, so the rest of the
    // argument, "3", becomes that value.
    QTest::newRow("grouped flags ending in an option with its value")
        << QStringList{"-ejn3", "об"} << "exact= json= limit=3 [об]";
    QTest::newRow("options after the word") << QStringList{"об", "-e"} << "exact= [об]";
    // Both spellings are stored under the long name, so the 2 from --limit replaces the 1 from -n.
    QTest::newRow("the last of a repeated option wins")
        << QStringList{"-n", "1", "--limit", "2", "об"} << "limit=2 [об]";
    // An option that needs a value takes the next argument without looking at it, so -e is
    // direction's value here and "exact" is not set.
    QTest::newRow("a value that looks like an option")
        << QStringList{"-d", "-e", "об"} << "direction=-e [об]";
    QTest::newRow("-- ends the options") << QStringList{"-e", "--", "-n", "--json"} << "exact= [-n] [--json]";
    QTest::newRow("a lone dash is a word") << QStringList{"-"} << "[-]";
    QTest::newRow("an empty word") << QStringList{""} << "[]";
    QTest::newRow("unknown long option")
        << QStringList{"--frobnicate", "об"} << "error: unknown option 'frobnicate'";
    // The valid e before it does not save the group: one unknown letter fails the whole parse, and
    // the message names that letter alone.
    QTest::newRow("unknown short option in a group")
        << QStringList{"-ex", "об"} << "error: unknown option 'x'";
    QTest::newRow("a flag given a value")
        << QStringList{"--exact=1", "об"} << "error: option 'exact' takes no value";
    // Here the message quotes the option as it was typed, dashes included, whereas the
    // unknown-option and takes-no-value messages give the bare name.
    QTest::newRow("long option missing its value")
        << QStringList{"об", "--limit"} << "error: missing value after '--limit'";
    QTest::newRow("short option missing its value")
        << QStringList{"об", "-n"} << "error: missing value after '-n'";
}

void TestLookupParts::commandLine() {
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    QCOMPARE(outcome(args), expected);
}

void TestLookupParts::jsonReadsBack_data() {
    QTest::addColumn<QString>("headword");
    QTest::addColumn<QString>("article");
    QTest::newRow("Tajik letters") << QStringLiteral("ҳафта") << QStringLiteral("неделя; ӯ ҷ қ ӣ ғ");
    QTest::newRow("quotes and backslashes") << QStringLiteral("\"a\\b\"") << QStringLiteral("c:\\dir\\\"x\"");
    QTest::newRow("line breaks and tabs") << QStringLiteral("x") << QStringLiteral("1.\tone\r\n2.\ttwo\n");
    // The space after \x1f is needed: a hex escape runs on through every hex digit, so a directly
    // following "e" would be read as part of it.
    QTest::newRow("every other control character")
        << QStringLiteral("x") << QString::fromUtf8("\x01\x02\x08\x0b\x0c\x1b\x1f end");
    QTest::newRow("DEL and characters beyond the BMP")
        << QStringLiteral("\x7f") << QString::fromUtf8("\xF0\x9F\x93\x96 \xF0\x90\x90\x80");
    // QString treats null and empty as equal in comparisons, so the null texts given here match
    // the empty ones read back.
    QTest::newRow("empty texts") << QString() << QString();
}

void TestLookupParts::jsonReadsBack() {
    QFETCH(QString, headword);
    QFETCH(QString, article);
    // The first entry's marked form starts with a control character and repeats the article, so it
    // has to be escaped like the other texts.
    const std::vector<lookup::FoundEntry> entries = {
        {headword.toStdString(), article.toStdString(), 42, "\x02[b]" + article.toStdString() + "[/b]"},
        {"второй", "", 9007199254740993, {}}, // beyond a double's exact integers: printed as a whole number
    };
    const std::string json = lookup::formatAsJson(entries);
    QVERIFY(json.ends_with("]\n"));
    QCOMPARE(std::count(json.begin(), json.end(), '\n'), 1); // one line, whatever the texts hold
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    const QJsonArray array = doc.array();
    QCOMPARE(array.size(), 2);
    QCOMPARE(array[0].toObject().value("headword").toString(), headword);
    QCOMPARE(array[0].toObject().value("article").toString(), article);
    QCOMPARE(array[0].toObject().value("code").toInteger(), 42);
    // The raw text is searched so that no reader's number type can blur the result:
    // 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992.
    QVERIFY(json.find("\"code\":9007199254740993") != std::string::npos);
    QCOMPARE(array[1].toObject().value("article").toString(), QString());
    // The marked form beside the plain text, only where there is one.
    QCOMPARE(array[0].toObject().value("markup").toString(), "\x02[b]" + article + "[/b]");
    QVERIFY(!array[1].toObject().contains("markup"));
    QCOMPARE(lookup::formatAsJson({}), std::string("[]\n"));
}

void TestLookupParts::text() {
    // With articles, a blank line stands between entries but not after the last; "жидкость" gets
    // the line break it lacks, while "ещё одна" keeps its own. Without articles each headword
    // takes one line, and the repeated "об" is printed twice.
    const std::vector<lookup::FoundEntry> entries = {
        {"об", "вода\nжидкость", 3, {}},
        {"об", "ещё одна\n", 4, {}}, // an article that ends in a line break gets no second one
        {"обод", "", 7, {}},         // nothing readable: the headword alone
        {"ҳафта", "неделя", 8, {}},
    };
    QCOMPARE(lookup::formatAsText(entries, true),
             std::string("об\nвода\nжидкость\n\nоб\nещё одна\n\nобод\n\nҳафта\nнеделя\n"));
    QCOMPARE(lookup::formatAsText(entries, false), std::string("об\nоб\nобод\nҳафта\n"));
    QCOMPARE(lookup::formatAsText({}, true), std::string());
}

void TestLookupParts::terminalEscaping_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("plain text and Cyrillic") << QByteArray("китоб book") << QByteArray("китоб book");
    QTest::newRow("tab and line feed kept") << QByteArray("a\tb\nc") << QByteArray("a\tb\nc");
    QTest::newRow("ESC sequence that retitles") << QByteArray("\x1b]0;x\x07") << QByteArray("^[]0;x^G");
    QTest::newRow("clear screen") << QByteArray("\x1b[2J\x1b[H") << QByteArray("^[[2J^[[H");
    QTest::newRow("carriage return") << QByteArray("ab\rcd") << QByteArray("ab^Mcd");
    // The length is given because the constructor would otherwise stop at the NUL and drop the
    // last two bytes.
    QTest::newRow("NUL and unit separator") << QByteArray("a\0b\x1f", 4) << QByteArray("a^@b^_");
    QTest::newRow("backspace, vertical tab, form feed") << QByteArray("\b\v\f") << QByteArray("^H^K^L");
    // A control character is shown as a caret and the character whose code differs in bit 0x40:
    // 0x1b gives "[" (0x5b), and DEL, 0x7f, gives "?" (0x3f).
    QTest::newRow("DEL") << QByteArray("a\x7f") << QByteArray("a^?");
    // The literal is split because "2" is a hex digit and would otherwise join the \x9b escape.
    // U+009B less 0x80 is 0x1b, hence "M-" followed by the "^[" of ESC.
    QTest::newRow("C1 CSI U+009B") << QByteArray("\xc2\x9b"
                                                 "2J")
                                   << QByteArray("M-^[2J");
    QTest::newRow("C1 bounds U+0080 and U+009F") << QByteArray("\xc2\x80\xc2\x9f") << QByteArray("M-^@M-^_");
    // These share the lead byte 0xC2 with the C1 controls, so the second byte has to decide: 0x80
    // to 0x9F is escaped, 0xA0 and above passes through.
    QTest::newRow("U+00A0 and U+00AB are not controls")
        << QByteArray("\xc2\xa0\xc2\xab") << QByteArray("\xc2\xa0\xc2\xab");
    // Carets are not escaped, so the output cannot be turned back into the stored bytes: a real
    // ESC between x and y would look the same.
    QTest::newRow("a caret stays as it is") << QByteArray("x^[y") << QByteArray("x^[y");
}

void TestLookupParts::terminalEscaping() {
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, shown);
    // The view carries an explicit size so that an embedded NUL reaches the function instead of
    // ending the text.
    const std::string out =
        lookup::escapeForTerminal(std::string_view(stored.constData(), size_t(stored.size())));
    QCOMPARE(QByteArray(out.data(), qsizetype(out.size())), shown);
}

QTEST_GUILESS_MAIN(TestLookupParts)
#include "test_lookup_parts.moc"
