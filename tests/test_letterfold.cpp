// Letter folding and the index of near spellings, as plain functions: the folding table, the edit distance,
// that two texts within two edits always share an index key (else a suggestion would be missed without a
// trace), and the postings' encoding.
#include "store/core/letterfold.h"
#include "store/core/suggestions.h"

#include <QTest>

#include <algorithm>
#include <map>
#include <random>

namespace {
std::u16string u16(const QString &s) {
    return std::u16string(reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size()));
}
QString qs(std::u16string_view s) {
    return QString(reinterpret_cast<const QChar *>(s.data()), qsizetype(s.size()));
}
// Whether the index offers the headword for the typed text: a key of the beginning in common and, for a
// headword longer than the indexed beginning, a key of the end too.
bool shareAKey(std::u16string_view typed, std::u16string_view headword) {
    const store::NearQuery asked = store::nearQueryKeys(typed);
    const std::vector<std::int64_t> held = store::nearKeys(headword);
    const auto meets = [&](const std::vector<std::int64_t> &keys) {
        return std::any_of(held.begin(), held.end(), [&](std::int64_t key) {
            return std::binary_search(keys.begin(), keys.end(), key);
        });
    };
    return meets(asked.beginning) && (headword.size() <= store::kNearPrefix || meets(asked.end));
}
} // namespace

class TestLetterFold : public QObject {
    Q_OBJECT
private slots:
    void folding_data();
    void folding();
    void storedHeadword_data();
    void storedHeadword();
    void editDistance_data();
    void editDistance();
    void nearSpellingsShareAKey();
    void farSpellingsRarelyMeet();
    void postings();
    void shortFormsFromPostings();
};

void TestLetterFold::folding_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("ӯ") << "хӯрдан"
                       << "хурдан";
    QTest::newRow("ҷ") << "ҷавоб"
                       << "чавоб";
    QTest::newRow("қ") << "қалам"
                       << "калам";
    QTest::newRow("ӣ") << "китобӣ"
                       << "китоби";
    QTest::newRow("ҳ") << "ҳафта"
                       << "хафта";
    QTest::newRow("ғ") << "ғалла"
                       << "галла";
    QTest::newRow("ё") << "ёлка"
                       << "елка";
    QTest::newRow("capitals of every folded letter") << "ӮҶҚӢҲҒЁ"
                                                     << "учкихге";
    QTest::newRow("mixed case and letters") << "ҶаВоБи ҚАЛАМ"
                                            << "чавоби калам";
    QTest::newRow("plain Russian: lower case only") << "Москва"
                                                    << "москва";
    QTest::newRow("Latin and digits kept") << "ABC-12"
                                           << "abc-12";
    QTest::newRow("empty") << ""
                           << "";
}

void TestLetterFold::folding() {
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(qs(store::foldLetters(u16(text))), folded);
}

void TestLetterFold::storedHeadword_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("folded");
    QTest::newRow("Tajik letters") << QByteArray("Ҷавоб") << QByteArray("чавоб");
    QTest::newRow("trailing blanks dropped as the reader drops them")
        << QByteArray("ҳа  ") << QByteArray("ха");
    QTest::newRow("cut at a zero byte") << QByteArray("ҳа\0ҷ", 6) << QByteArray("ха");
    QTest::newRow("not UTF-8 by the reading rule: nothing") << QByteArray("\xEA\xED\xE8") << QByteArray();
}

void TestLetterFold::storedHeadword() {
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, folded);
    QCOMPARE(QByteArray::fromStdString(
                 store::foldStoredHeadword(std::string_view(stored.constData(), size_t(stored.size())))),
             folded);
}

void TestLetterFold::editDistance_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("edits"); // with at most 2 asked for; 3 stands for "more"
    QTest::newRow("same") << "китоб"
                          << "китоб" << 0;
    QTest::newRow("one replaced") << "китаб"
                                  << "китоб" << 1;
    QTest::newRow("one left out") << "китб"
                                  << "китоб" << 1;
    QTest::newRow("one added") << "киттоб"
                               << "китоб" << 1;
    QTest::newRow("two replaced") << "кетаб"
                                  << "китоб" << 2;
    QTest::newRow("swapped letters are two edits") << "киотб"
                                                   << "китоб" << 2;
    QTest::newRow("three") << "кетабб"
                           << "китоб" << 3;
    QTest::newRow("lengths three apart") << "ки"
                                         << "китоб" << 3;
    QTest::newRow("empty and two letters") << ""
                                           << "об" << 2;
}

void TestLetterFold::editDistance() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, edits);
    QCOMPARE(store::editDistance(u16(a), u16(b), 2), edits);
    QCOMPARE(store::editDistance(u16(b), u16(a), 2), edits);
}

void TestLetterFold::nearSpellingsShareAKey() {
    // Every headword within two edits of a typed text must be reachable through the index: random words of
    // every length around the indexed beginning, each edited once or twice at random places.
    std::mt19937 random(20240611);
    const std::u16string letters = u"абвгдеклмнопрстухчшиоаеи";
    auto letter = [&] { return letters[random() % letters.size()]; };
    int pairs = 0;
    for (int round = 0; round < 20000; ++round) {
        std::u16string word;
        const size_t length = 1 + random() % 12;
        for (size_t i = 0; i < length; ++i)
            word += letter();
        std::u16string edited = word;
        const int edits = 1 + int(random() % 2);
        for (int e = 0; e < edits; ++e) {
            const size_t at = edited.empty() ? 0 : random() % (edited.size() + 1);
            switch (random() % 3) {
            case 0:
                edited.insert(edited.begin() + std::ptrdiff_t(at), letter());
                break;
            case 1:
                if (at < edited.size())
                    edited.erase(edited.begin() + std::ptrdiff_t(at));
                break;
            default:
                if (at < edited.size())
                    edited[at] = letter();
            }
        }
        if (edited.empty() || store::editDistance(edited, word, 2) > 2)
            continue;
        ++pairs;
        QVERIFY2(shareAKey(edited, word), qPrintable(qs(edited) + " / " + qs(word)));
        QVERIFY2(shareAKey(word, edited), qPrintable(qs(word) + " / " + qs(edited)));
    }
    QVERIFY(pairs > 15000);
}

void TestLetterFold::farSpellingsRarelyMeet() {
    // The index must also narrow the search: long words that differ from the beginning share no key.
    QVERIFY(!shareAKey(u"китобхона", u"мактабхона"));
    // A common beginning alone is not enough for long words: their ends must meet too.
    QVERIFY(!shareAKey(u"китобхона", u"китобфурӯш"));
    QVERIFY(!shareAKey(u"донишгоҳ", u"бозор"));
    QVERIFY(shareAKey(u"китобхона", u"китобхонаҳо"));
}

void TestLetterFold::postings() {
    const std::vector<store::NearPosting> postings = {
        {0, 3},     {1, 5, 0b00101, {0x3A, 0x42}},    {2, 1, 0b1, {0x3E, 0}},
        {300, 255}, {301, 6, 0b110000, {0xFF, 0x01}}, {5000000000, 7}};
    const std::string bytes = store::encodePostings(postings);
    const std::vector<store::NearPosting> back = store::decodePostings(bytes);
    QCOMPARE(back.size(), postings.size());
    for (size_t i = 0; i < back.size(); ++i) {
        QCOMPARE(back[i].position, postings[i].position);
        QCOMPARE(back[i].length, postings[i].length);
        QCOMPARE(back[i].omitted, postings[i].omitted);
        QCOMPARE(back[i].letters[0], postings[i].letters[0]);
        QCOMPARE(back[i].letters[1], postings[i].letters[1]);
    }
    // A short form's letters left out: two (all of a one- or two-letter form), within the form.
    QVERIFY(store::decodePostings(std::string("\x05\x04\x07\x30\x31\x32", 6)).empty());
    QVERIFY(store::decodePostings(std::string("\x05\x03\x11\x30\x31", 5)).empty());
    QVERIFY(store::decodePostings(std::string("\x05\x02\x01\x30", 4)).empty());
    QVERIFY(store::decodePostings(std::string("\x05\x04\x03\x30", 4)).empty());
    // Cut short, or positions that do not rise: not a row at all.
    QVERIFY(store::decodePostings(bytes.substr(0, bytes.size() - 1)).empty());
    QVERIFY(store::decodePostings(std::string("\x05\x03\x00\x03", 4)).empty());
    QVERIFY(store::decodePostings(std::string("\x80", 1)).empty());
}

void TestLetterFold::shortFormsFromPostings() {
    // Every key of every short headword, looked up by the headword itself and by a near spelling: the
    // posting with the string the lookup made the key from gives the headword's form back, letter for letter.
    const std::vector<std::u16string> words = {u"о",    u"об",     u"кит",   u"ааа",
                                               u"абаб", u"учкихг", u"китоб", u"ёлка"};
    for (const std::u16string &word : words) {
        for (const std::u16string &typed : {word, word + u"я", word.substr(1)}) {
            if (typed.empty())
                continue;
            const store::NearQuery asked = store::nearQueryKeys(typed);
            std::vector<std::int64_t> held = store::nearKeys(word);
            std::sort(held.begin(), held.end());
            // The index as the builder writes it, for this headword alone.
            std::map<std::int64_t, std::vector<store::NearPosting>> rows;
            store::forEachNearRow(
                1, [&](std::int64_t) { return std::u16string_view(word); },
                [&](std::int64_t key, std::string_view postings) {
                    if (key >= 0)
                        rows[key] = store::decodePostings(postings);
                });
            QCOMPARE(qsizetype(rows.size()), qsizetype(held.size()));
            int found = 0;
            for (size_t k = 0; k < asked.beginning.size(); ++k) {
                const auto row = rows.find(asked.beginning[k]);
                if (row == rows.end())
                    continue;
                QCOMPARE(qsizetype(row->second.size()), qsizetype(1));
                QCOMPARE(qs(store::formOf(row->second.front(), asked.kept[k])), qs(word));
                ++found;
            }
            QVERIFY2(found > 0, qPrintable(qs(typed) + " / " + qs(word)));
        }
    }
    // A posting that keeps no letters, or a string of the wrong length, gives no form.
    QVERIFY(store::formOf({0, 3}, u"к").empty());
    QVERIFY(store::formOf({0, 3, 0b011, {0x3A, 0x38}}, u"").empty());
    QCOMPARE(qs(store::formOf({0, 3, 0b011, {0x3A, 0x38}}, u"т")), QString("кит"));
    QCOMPARE(qs(store::formOf({0, 6, 0b100001, {0x43, 0x33}}, u"чких")), QString("учкихг"));
}

QTEST_GUILESS_MAIN(TestLetterFold)
#include "test_letterfold.moc"
