/*
 * Checks an open store from end to end and gathers a report of two lists: lines that tell what was
 * found, and problems that name what is wrong. One Checker runs a fixed series of checks over the
 * database, and the order matters. The schema check compares the store with one made in memory and
 * records which tables have the expected columns, and later checks skip the tables it did not
 * accept. Each dictionary table is read whole and sorted into the word list it should have, which
 * is then compared with the stored list, its folded keys and its index of near spellings. The row
 * counts found on the way are used again when the records of sources are judged. A store error
 * ends just the check that met it.
 */
#include "store/building/storecheck.h"

#include "formats/sourceformat.h"
#include "store/building/fulltextindex.h"
#include "store/core/fulltext.h"
#include "store/core/letterfold.h"
#include "store/core/storedtext.h"
#include "store/core/suggestions.h"
#include "store/file/schema.h"
#include "store/file/sqlite.h"
#include "store/file/utf8field.h"
#include "store/file/wordindex.h"

#include <QDateTime>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

namespace store {

namespace {

// Caps the examples kept per finding, the codes named for one repeated headword and the integrity
// messages passed on, so a badly damaged store still gives a report of readable length.
constexpr size_t kExamples = 5;

// Rows found by one check: how many, and the first few codes (or positions) to name in the report.
struct Finding {
    qint64 count = 0;
    std::vector<QString> examples;
    // The count goes on rising after the examples are full, so the report stays exact while memory
    // stays bounded: seven bad rows leave count at 7 with the first five examples kept.
    void add(const QString &example) {
        if (examples.size() < kExamples)
            examples.push_back(example);
        ++count;
    }
    QString list() const {
        QString out = QStringList(examples.begin(), examples.end()).join(QStringLiteral(", "));
        // With a count of 7 and five examples kept this appends "and 2 more"; with five or fewer
        // nothing is appended.
        if (count > qint64(examples.size()))
            out += QStringLiteral(" and %1 more").arg(count - qint64(examples.size()));
        return out;
    }
};

// Stored bytes as a reader would recognise them: the text in quotes when it reads, else the bytes in hex.
QString shown(const QByteArray &bytes) {
    const QString text = decodeStoredUtf8(bytes);
    // An empty result from bytes that are not empty is how decodeStoredUtf8 shows that it could
    // not read them. Really empty bytes fall through and are shown as a pair of quotes. The hex
    // form stops after 24 bytes to keep the line short.
    if (text.isEmpty() && !bytes.isEmpty())
        return QStringLiteral("bytes %1").arg(QString::fromLatin1(bytes.left(24).toHex(' ')));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString code(qint64 value) {
    return QStringLiteral("code %1").arg(value);
}

// Picks the singular for exactly 1, so 0 gives "0 rows", 1 gives "1 row" and 2 gives "2 rows".
QString plural(qint64 n, const char *one, const char *many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

QString quoted(const QString &identifier) {
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

// A table's or index's columns as "name TYPE", or an index's column names.
QStringList columnsOf(SqlDatabase &db, const QString &type, const QString &name) {
    QStringList columns;
    const bool table = type == QLatin1String("table");
    SqlStatement q =
        db.prepare(QStringLiteral("PRAGMA %1(%2)")
                       .arg(table ? QLatin1String("table_info") : QLatin1String("index_info"), quoted(name))
                       .toUtf8());
    while (q.step()) {
        const QString column = QString::fromUtf8(q.bytes(table ? 1 : 2));
        columns << (table ? column + QLatin1Char(' ') + QString::fromUtf8(q.bytes(2)) : column);
    }
    return columns;
}

// One object as the schema comparison sees it. The table is the one the object belongs to, which
// for a table is itself. Columns are filled for tables and indexes and stay empty for other types,
// so a trigger is compared by its name and table, not by its body.
struct SchemaObject {
    QString type;
    QString table;
    QStringList columns;
};

// Every named object of a database but the engine's own, keyed by "type name".
std::map<QString, SchemaObject> schemaOf(SqlDatabase &db) {
    std::map<QString, SchemaObject> objects;
    std::vector<std::pair<QString, QString>>
        found; // read first: PRAGMA statements cannot run inside this scan
    {
        // The underscore is a wildcard in LIKE, so it is escaped to match only names that really
        // begin with "sqlite_", the prefix SQLite reserves for its own objects. Without the escape
        // a name such as "sqlitex" would be left out too.
        SqlStatement q = db.prepare("SELECT type, name, tbl_name FROM sqlite_master "
                                    "WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
        while (q.step()) {
            const QString type = QString::fromUtf8(q.bytes(0));
            const QString name = QString::fromUtf8(q.bytes(1));
            objects[type + QLatin1Char(' ') + name] = {type, QString::fromUtf8(q.bytes(2)), {}};
            found.emplace_back(type, name);
        }
    }
    // Runs after the scan's statement has been destroyed at the end of the block above. The key is
    // put together exactly as in the scan, so operator[] finds the entry made there and does not
    // add a new one.
    for (const auto &[type, name] : found)
        if (type == QLatin1String("table") || type == QLatin1String("index"))
            objects[type + QLatin1Char(' ') + name].columns = columnsOf(db, type, name);
    return objects;
}

// The schema our builder makes, made here in memory by the same code, so the check cannot drift from it.
std::map<QString, SchemaObject> expectedSchema() {
    // The scratch database lives only as long as this call; schemaOf copies what it reads into
    // strings, so the result stays valid afterwards. The word lists are rebuilt over empty tables
    // purely for the objects that this creates.
    SqlDatabase db = SqlDatabase::open(QStringLiteral(":memory:"), SqlDatabase::Mode::CreateNew);
    createSchema(db);
    for (DictTable table : {DictTable::TajikRussian, DictTable::RussianTajik})
        rebuildWordList(db, table, ListPlacement::InStore);
    return schemaOf(db);
}

// The optional sources table as the builder makes it.
SchemaObject expectedSourcesTable() {
    // Kept apart from expectedSchema because a store may lack this table: were it among the
    // expected objects, its absence would be reported as a fault.
    SqlDatabase db = SqlDatabase::open(QStringLiteral(":memory:"), SqlDatabase::Mode::CreateNew);
    createSourcesTable(db);
    return schemaOf(db).at(QStringLiteral("table ") + QLatin1String(kSourcesTable));
}

// A headword with its row's code. An empty optional stands for SQL null and is kept distinct from
// a headword of zero length, because the two are counted separately and sort differently.
struct Entry {
    std::optional<QByteArray> word;
    qint64 code;
};

// The word list's order: null first, then bytes (shorter first on a common beginning), then code.
bool entryLess(const Entry &a, const Entry &b) {
    // When just one of the two is null, the null one comes first. Past this test both are null or
    // both have a value, so checking a.word alone is enough before b.word is dereferenced. Two
    // nulls go straight to the comparison of codes.
    if (a.word.has_value() != b.word.has_value())
        return !a.word.has_value();
    if (a.word) {
        const QByteArray &x = *a.word;
        const QByteArray &y = *b.word;
        // memcmp compares bytes as unsigned values, so a byte 0xD0 sorts after 0x7A. Only the
        // common length is compared: "ab" and "abc" tie over two bytes, and the sizes 2 and 3 then
        // put "ab" first.
        const int c = std::memcmp(x.constData(), y.constData(), size_t(std::min(x.size(), y.size())));
        if (c != 0)
            return c < 0;
        if (x.size() != y.size())
            return x.size() < y.size();
    }
    return a.code < b.code;
}

// Holds the state the checks share: the report they add to, the tables the schema check accepted,
// and the rows counted in each dictionary table. It is meant for one run, as a second would append
// to the same report.
class Checker {
public:
    explicit Checker(SqlDatabase &db) : m_db(db) {}

    CheckReport run() {
        // The order is a dependency. The schema check fills m_usable, which the checks after it
        // consult, and the dictionary checks fill m_rows, which sources() compares with the
        // recorded counts. Each table gets its own guarded call, so damage in one does not keep
        // the other from being checked.
        guarded(QStringLiteral("integrity"), [this] { integrity(); });
        guarded(QStringLiteral("schema"), [this] { schema(); });
        for (DictTable table : {DictTable::TajikRussian, DictTable::RussianTajik})
            guarded(QLatin1String(tableName(table)), [this, table] { dictionary(table); });
        for (DictTable table : {DictTable::TajikRussian, DictTable::RussianTajik})
            guarded(QLatin1String(fulltext::indexTable(table)), [this, table] { articleIndex(table); });
        guarded(QStringLiteral("Users"), [this] { users(); });
        guarded(QStringLiteral("Setups"), [this] { setups(); });
        guarded(QLatin1String(kSourcesTable), [this] { sources(); });
        return m_report;
    }

private:
    // Runs one check and turns a StoreError into a line and a problem; other exceptions pass
    // through to the caller. What the check had added before failing stays in the report. If the
    // schema check is the one that fails, tables it had not reached are not in m_usable, so later
    // checks treat them as unusable.
    template <typename F> void guarded(const QString &what, F check) {
        try {
            check();
        } catch (const StoreError &e) {
            // A damaged page stops the check that met it; the others still run.
            line(QStringLiteral("%1: could not be read to the end").arg(what));
            problem(QStringLiteral("%1: the store failed while checking: %2").arg(what, e.text()));
        }
    }
    void line(const QString &text) { m_report.lines << text; }
    void problem(const QString &text) { m_report.problems << text; }
    bool usable(const QString &table) const { return m_usable.contains(table); }

    void integrity() {
        // Reading every page also checks every page's HMAC, so a changed byte anywhere in the file shows here
        // (SQLCipher 3 has no separate cipher_integrity_check).
        QStringList messages;
        // SQLite answers with a single row "ok" when it finds nothing wrong, and otherwise with
        // one row per problem. So only a list of exactly that one message counts as a pass.
        SqlStatement q = m_db.prepare("PRAGMA integrity_check");
        while (q.step())
            messages << QString::fromUtf8(q.bytes(0));
        if (messages == QStringList{QStringLiteral("ok")}) {
            line(QStringLiteral("integrity: ok"));
            return;
        }
        line(QStringLiteral("integrity: damaged"));
        for (const QString &m : messages.mid(0, int(kExamples)))
            problem(QStringLiteral("integrity: %1").arg(m));
    }

    void schema() {
        const std::map<QString, SchemaObject> expected = expectedSchema();
        // Each object that is matched against an expectation is erased from this map, so whatever
        // is left at the end is what the store holds beyond the expected schema.
        std::map<QString, SchemaObject> actual = schemaOf(m_db);
        // The article indexes have a check of their own, which also tells a store made before them.
        std::erase_if(actual, [](const auto &object) { return isFullTextObject(object.second.table); });
        int faults = 0;
        for (const auto &[key, want] : expected) {
            const auto it = actual.find(key);
            if (it == actual.end()) {
                problem(QStringLiteral("schema: %1 is missing").arg(key));
                ++faults;
                continue;
            }
            const SchemaObject &have = it->second;
            // The tests form a chain, so an object gives at most one fault here: the wrong owner
            // first, then wrong columns. Only a table that passes both becomes usable; a missing
            // index on it is a fault of its own and does not stop its rows from being checked.
            if (have.table != want.table) {
                problem(QStringLiteral("schema: %1 belongs to %2 instead of %3")
                            .arg(key, have.table, want.table));
                ++faults;
            } else if (have.columns != want.columns) {
                problem(QStringLiteral("schema: %1 has columns (%2) instead of (%3)")
                            .arg(key, have.columns.join(QStringLiteral(", ")),
                                 want.columns.join(QStringLiteral(", "))));
                ++faults;
            } else if (want.type == QLatin1String("table")) {
                // Drops the type from the key, so "table Users" becomes "Users". Everything after
                // the first space is kept, so a name that itself contains spaces stays whole.
                m_usable.insert(key.section(QLatin1Char(' '), 1));
            }
            // Erased even when a fault was found, so that a wrong object is not listed a second
            // time among the extra ones.
            actual.erase(it);
        }
        // The sources table is optional (older stores lack it); when there, it must be the one we write.
        const QString sourcesKey = QStringLiteral("table ") + QLatin1String(kSourcesTable);
        if (const auto it = actual.find(sourcesKey); it != actual.end()) {
            // Lets sources() tell a store without this table, which is normal, from one whose
            // table has the wrong columns and cannot be read as expected.
            m_sourcesPresent = true;
            const SchemaObject want = expectedSourcesTable();
            if (it->second.columns != want.columns) {
                problem(QStringLiteral("schema: %1 has columns (%2) instead of (%3)")
                            .arg(sourcesKey, it->second.columns.join(QStringLiteral(", ")),
                                 want.columns.join(QStringLiteral(", "))));
                ++faults;
            } else {
                m_usable.insert(QLatin1String(kSourcesTable));
            }
            actual.erase(it);
        }
        // Adds what the lack of this table means for the user's searches. The fault counter is
        // left alone, because this explains the outcome of the comparison above and is not another
        // difference.
        for (DictTable table : {DictTable::TajikRussian, DictTable::RussianTajik})
            if (!usable(QLatin1String(nearIndexTable(table)))) {
                problem(QStringLiteral("schema: %1 has no folded keys or index of near spellings (a store "
                                       "built before letter folding): searches do not fold letters and "
                                       "suggest nothing until it is built or imported again")
                            .arg(QLatin1String(tableName(table))));
            }
        line(faults == 0 ? QStringLiteral("schema: ok (%1 tables, indexes and triggers)").arg(expected.size())
                         : QStringLiteral("schema: %1").arg(plural(faults, "fault", "faults")));
        // Objects beyond the expected ones are mentioned as a line, not as a problem, so they do
        // not count against the store.
        if (!actual.empty()) {
            QStringList extra;
            for (const auto &[key, object] : actual)
                extra << key;
            line(QStringLiteral("schema: also holds %1").arg(extra.join(QStringLiteral(", "))));
        }
    }

    // Reads the whole table once, sorting each row into the findings it belongs to and keeping
    // every headword with its code. The sorted entries then serve twice: to find repeated
    // headwords, and as the word list that the stored one is compared with.
    void dictionary(DictTable table) {
        const QString name = QLatin1String(tableName(table));
        if (!usable(name)) {
            line(QStringLiteral("%1: not checked (see schema)").arg(name));
            return;
        }
        std::vector<Entry> entries;
        Finding nullWord, emptyWord, unreadableWord, looseWord, noArticle, unreadableArticle, looseArticle;
        {
            SqlStatement q = m_db.prepare(QByteArray("SELECT wrd, text, code FROM ") + tableName(table));
            while (q.step()) {
                const qint64 c = q.int64(2);
                Entry e{std::nullopt, c};
                if (q.isNull(0)) {
                    nullWord.add(code(c));
                } else {
                    // The value kept here, after characterValueBytes, is the one the stored word
                    // list is later compared with byte for byte, so the list has to hold this form
                    // and not simply what the column returned.
                    e.word = characterValueBytes(q.bytes(0));
                    if (e.word->isEmpty())
                        emptyWord.add(code(c));
                    else if (decodeStoredUtf8(*e.word).isEmpty())
                        unreadableWord.add(code(c) + QStringLiteral(" (") + shown(*e.word) +
                                           QLatin1Char(')'));
                    // A separate test, not another branch of the chain above: a headword that
                    // reads as empty text may also fail strict UTF-8 and is then counted under
                    // both. Empty headwords are left out, having a count of their own.
                    if (!e.word->isEmpty() && !isFaithfulUtf8(*e.word))
                        looseWord.add(code(c));
                }
                const QByteArray text = q.bytes(1);
                if (text.isEmpty())
                    noArticle.add(code(c));
                else if (decodeStoredUtf8(text).isEmpty())
                    unreadableArticle.add(code(c));
                if (!text.isEmpty() && !isFaithfulUtf8(text))
                    looseArticle.add(code(c));
                entries.push_back(std::move(e));
            }
        }
        // Sorting by entryLess puts equal headwords side by side, which the search for duplicates
        // needs, and makes each entry's index the position it should have in the stored list.
        std::sort(entries.begin(), entries.end(), entryLess);

        Finding duplicated;
        qint64 duplicateRows = 0;
        // Takes one run of equal headwords at a time, from i up to but not including j. For a, a,
        // b the first run is 0 to 2, giving one duplicated headword and two duplicate rows, and
        // the next starts at 2. A null never equals its neighbour here, so null headwords form
        // runs of one.
        for (size_t i = 0; i < entries.size();) {
            size_t j = i + 1;
            while (j < entries.size() && entries[j].word && entries[i].word &&
                   *entries[j].word == *entries[i].word)
                ++j;
            // Empty headwords do form a run together, but they are already reported as empty and
            // are not reported again as repeated.
            if (j - i > 1 && entries[i].word && !entries[i].word->isEmpty()) {
                QStringList codes;
                // Codes within a run are ascending, since the sort falls back on the code. A
                // headword found in seven rows shows its five lowest codes followed by an
                // ellipsis, while duplicateRows still grows by all seven.
                for (size_t k = i; k < j && k < i + kExamples; ++k)
                    codes << QString::number(entries[k].code);
                duplicated.add(QStringLiteral("%1 (codes %2%3)")
                                   .arg(shown(*entries[i].word), codes.join(QStringLiteral(", ")),
                                        j - i > kExamples ? QStringLiteral(", …") : QString()));
                duplicateRows += qint64(j - i);
            }
            i = j;
        }

        // Read later by sources(). A table that was skipped, or that failed while being read, has
        // no entry here, and this absence turns the comparison there off.
        m_rows[name] = qint64(entries.size());
        line(QStringLiteral("%1: %2").arg(name, plural(qint64(entries.size()), "row", "rows")));
        line(QStringLiteral(
                 "  headwords: %1 null, %2 empty, %3 unreadable, %4 not strict UTF-8, %5 duplicated")
                 .arg(nullWord.count)
                 .arg(emptyWord.count)
                 .arg(unreadableWord.count)
                 .arg(looseWord.count)
                 .arg(duplicated.count));
        line(QStringLiteral("  articles: %1 null or empty, %2 unreadable, %3 not strict UTF-8")
                 .arg(noArticle.count)
                 .arg(unreadableArticle.count)
                 .arg(looseArticle.count));

        // Adds a problem only for a finding that has rows, so a table without faults adds nothing
        // to the problems although its counts are shown in the lines above.
        auto report = [&](const Finding &f, const char *one, const char *many) {
            if (f.count > 0)
                problem(QStringLiteral("%1: %2: %3").arg(name, plural(f.count, one, many), f.list()));
        };
        report(nullWord, "null headword", "null headwords");
        report(emptyWord, "empty headword", "empty headwords");
        report(unreadableWord, "headword reads as empty text (not UTF-8 by the reading rule)",
               "headwords read as empty text (not UTF-8 by the reading rule)");
        report(looseWord, "headword is not strict UTF-8", "headwords are not strict UTF-8");
        if (duplicated.count > 0)
            problem(QStringLiteral("%1: %2 (%3 rows): %4")
                        .arg(name, plural(duplicated.count, "headword occurs more than once",
                                          "headwords occur more than once"))
                        .arg(duplicateRows)
                        .arg(duplicated.list()));
        // A headword without an article is something import takes (an empty article in a source) and export
        // writes back, so it is counted above, not reported as a problem.
        report(unreadableArticle, "article reads as empty text (not UTF-8 by the reading rule)",
               "articles read as empty text (not UTF-8 by the reading rule)");
        report(looseArticle, "article is not strict UTF-8", "articles are not strict UTF-8");

        wordList(table, entries);
    }

    // Compares the stored word list with the sorted entries of its table. It stops early when the
    // list has no record, is marked out of date or has the wrong columns: in the first two cases
    // differences are to be expected, so comparing would only bury the real message. The folded
    // keys are judged only once the list itself matches.
    void wordList(DictTable table, const std::vector<Entry> &expected) {
        const QString name = QLatin1String(tableName(table));
        const QString list = QLatin1String(wordListTable(table));
        std::optional<qint64> valid;
        // The optional stays empty both when sorbek_lists cannot be used and when it has no row
        // for this table; the two are then reported alike.
        if (usable(QStringLiteral("sorbek_lists"))) {
            SqlStatement q = m_db.prepare("SELECT valid FROM sorbek_lists WHERE name = ?1");
            q.bindText(1, name);
            if (q.step())
                valid = q.int64(0);
        }
        if (!valid) {
            line(QStringLiteral("  word list: no record in sorbek_lists"));
            problem(
                QStringLiteral("%1: sorbek_lists has no row for it, so its word list counts as out of date")
                    .arg(name));
            return;
        }
        if (*valid != 1) {
            line(QStringLiteral("  word list: out of date"));
            problem(QStringLiteral(
                        "%1: the word list is out of date (the table changed after the list was built; the "
                        "program rebuilds it when it next opens the store, lookup reads the table meanwhile)")
                        .arg(name));
            return;
        }
        if (!usable(list)) {
            line(QStringLiteral("  word list: not checked (see schema)"));
            return;
        }

        Finding misplaced, outOfOrder, different, misfolded;
        qint64 rows = 0;
        {
            SqlStatement q = m_db.prepare(QByteArray("SELECT pos, wrd, code, fold FROM ") +
                                          wordListTable(table) + " ORDER BY pos");
            std::optional<Entry> previous;
            while (q.step()) {
                const qint64 pos = q.int64(0);
                Entry e{q.isNull(1) ? std::nullopt : std::optional<QByteArray>(q.bytes(1)), q.int64(2)};
                // Null where the headword folds to nothing, else its folded form.
                const std::string folded =
                    e.word ? foldStoredHeadword(std::string_view(e.word->constData(), size_t(e.word->size())))
                           : std::string();
                if (folded.empty() ? !q.isNull(3)
                                   : (q.isNull(3) || q.bytes(3) != QByteArray::fromStdString(folded)))
                    misfolded.add(QStringLiteral("position %1").arg(pos));
                // The running count doubles as the position expected next. Positions 0, 1, 3, 4
                // give "position 3 where 2 belongs" and then "position 4 where 3 belongs", because
                // the count does not jump to make up for a gap.
                if (pos != rows)
                    misplaced.add(QStringLiteral("position %1 where %2 belongs").arg(pos).arg(rows));
                // Each entry is compared with the one just before it, and only a strictly smaller
                // one is reported, so one entry that is too large shows up at the position after
                // it.
                if (previous && entryLess(e, *previous))
                    outOfOrder.add(QStringLiteral("position %1").arg(pos));
                // A list longer than its table has nothing to compare its surplus rows with; they
                // are caught by the row count. One row missing early shifts all that follow: for a
                // table a, b, c and a list a, c, position 1 holds c where b is wanted.
                if (rows < qint64(expected.size())) {
                    const Entry &want = expected[size_t(rows)];
                    if (want.code != e.code || want.word != e.word)
                        different.add(QStringLiteral("position %1").arg(pos));
                }
                previous = std::move(e);
                ++rows;
            }
        }
        Finding orphanedInList, missingFromList;
        {
            // Codes are compared in both directions because equal counts prove little: a list with
            // codes 1, 2, 4 over a table with 1, 2, 3 has three rows like the table, yet 4 is
            // orphaned and 3 is missing.
            SqlStatement q =
                m_db.prepare(QByteArray("SELECT code FROM ") + wordListTable(table) +
                             " WHERE code NOT IN (SELECT code FROM " + tableName(table) + ") ORDER BY pos");
            while (q.step())
                orphanedInList.add(code(q.int64(0)));
        }
        {
            SqlStatement q = m_db.prepare(QByteArray("SELECT code FROM ") + tableName(table) +
                                          " WHERE code NOT IN (SELECT code FROM " + wordListTable(table) +
                                          ") ORDER BY code");
            while (q.step())
                missingFromList.add(code(q.int64(0)));
        }

        const bool sameCount = rows == qint64(expected.size());
        // Wrong folded keys are left out of this test on purpose: they do not affect order or
        // codes, and foldedKeys reports them for a list that is otherwise right.
        const bool consistent = sameCount && misplaced.count == 0 && outOfOrder.count == 0 &&
                                different.count == 0 && orphanedInList.count == 0 &&
                                missingFromList.count == 0;
        if (consistent) {
            line(QStringLiteral("  word list: current, %1, sorted, every code present")
                     .arg(plural(rows, "row", "rows")));
            // The index of near spellings refers to positions in the word list, so it is checked
            // only when those positions are known to match the table. For an inconsistent list the
            // wrong folded keys go unreported as well.
            foldedKeys(table, expected, misfolded);
            return;
        }
        line(QStringLiteral("  word list: current but inconsistent with the table (%1)")
                 .arg(plural(rows, "row", "rows")));
        if (!sameCount)
            problem(
                QStringLiteral("%1: the word list has %2, the table %3")
                    .arg(name, plural(rows, "row", "rows"), plural(qint64(expected.size()), "row", "rows")));
        if (orphanedInList.count > 0)
            problem(QStringLiteral("%1: %2 in the word list with no row in the table (orphaned codes): %3")
                        .arg(name, plural(orphanedInList.count, "entry", "entries"), orphanedInList.list()));
        if (missingFromList.count > 0)
            problem(QStringLiteral("%1: %2 missing from the word list: %3")
                        .arg(name, plural(missingFromList.count, "row", "rows"), missingFromList.list()));
        if (misplaced.count > 0)
            problem(QStringLiteral("%1: the word list's positions are not 0, 1, 2, …: %2")
                        .arg(name, misplaced.list()));
        if (outOfOrder.count > 0)
            problem(QStringLiteral("%1: %2 of the word list out of order: %3")
                        .arg(name, plural(outOfOrder.count, "entry", "entries"), outOfOrder.list()));
        // Any fault above already makes entries differ; this one names a list that is wrong in itself.
        if (different.count > 0 && sameCount && orphanedInList.count == 0 && missingFromList.count == 0 &&
            misplaced.count == 0 && outOfOrder.count == 0)
            problem(QStringLiteral("%1: the word list differs from the table's headwords at %2: %3")
                        .arg(name, plural(different.count, "entry", "entries"), different.list()));
    }

    // The folded keys of a list that matches its table, and the index of near spellings made from them.
    void foldedKeys(DictTable table, const std::vector<Entry> &list, const Finding &misfolded) {
        // Computes the near-spelling rows that the headwords should give and compares them with
        // the stored ones in a single pass over both, without holding either set in memory here.
        const QString name = QLatin1String(tableName(table));
        if (misfolded.count > 0)
            problem(QStringLiteral("%1: %2 of the word list with a wrong folded key: %3")
                        .arg(name, plural(misfolded.count, "entry", "entries"), misfolded.list()));
        if (!usable(QLatin1String(nearIndexTable(table)))) {
            line(QStringLiteral("  near spellings: not checked (see schema)"));
            return;
        }
        Finding missing, extra, wrong;
        qint64 keys = 0;
        // Sorted by key because the comparison is a merge: it relies on forEachNearRow handing
        // over its keys in ascending order too. Stored 3, 5, 9 against wanted 3, 7, 9 matches 3,
        // finds 5 extra and 7 missing, then matches 9.
        SqlStatement stored =
            m_db.prepare(QByteArray("SELECT key, postings FROM ") + nearIndexTable(table) + " ORDER BY key");
        bool more = stored.step();
        const auto key = [](qint64 k) { return QStringLiteral("key %1").arg(k); };
        // The first callback gives the folded letters of the headword at a position. It returns a
        // view, so the string behind it is kept inside the lambda and stays valid until the next
        // call; a local string would be gone on return. A null headword gives an empty form.
        forEachNearRow(
            qint64(list.size()),
            [&list, form = std::u16string()](std::int64_t position) mutable -> std::u16string_view {
                const std::optional<QByteArray> &word = list[size_t(position)].word;
                form = word ? foldLetters(
                                  decodeStoredText(std::string_view(word->constData(), size_t(word->size()))))
                            : std::u16string();
                return form;
            },
            [&](std::int64_t want, std::string_view postings) {
                // The row that marks the index's shape is checked like the others, not counted as a key.
                keys += want >= 0 ? 1 : 0;
                // Stored keys below the wanted one can no longer be matched, since later wanted
                // keys are higher still, so they are extra.
                while (more && stored.int64(0) < want) {
                    extra.add(key(stored.int64(0)));
                    more = stored.step();
                }
                // Returns without stepping: the stored row, if there is one, has a higher key and
                // must stay current to be compared with the next wanted key.
                if (!more || stored.int64(0) != want) {
                    missing.add(key(want));
                    return;
                }
                // The postings are compared as raw bytes, so the same positions encoded in another
                // way would also count as wrong.
                const QByteArray have = stored.bytes(1);
                if (std::string_view(have.constData(), size_t(have.size())) != postings)
                    wrong.add(key(want));
                more = stored.step();
            });
        // Stored rows still left after the last wanted key have nothing to match and are all
        // extra.
        for (; more; more = stored.step())
            extra.add(key(stored.int64(0)));
        if (missing.count == 0 && extra.count == 0 && wrong.count == 0) {
            line(QStringLiteral("  near spellings: current, %1").arg(plural(keys, "key", "keys")));
            return;
        }
        line(QStringLiteral("  near spellings: inconsistent with the word list"));
        if (missing.count > 0)
            problem(QStringLiteral("%1: %2 missing from the index of near spellings: %3")
                        .arg(name, plural(missing.count, "key", "keys"), missing.list()));
        if (extra.count > 0)
            problem(QStringLiteral("%1: %2 in the index of near spellings that no headword gives: %3")
                        .arg(name, plural(extra.count, "key", "keys"), extra.list()));
        if (wrong.count > 0)
            problem(QStringLiteral("%1: %2 of the index of near spellings with wrong positions: %3")
                        .arg(name, plural(wrong.count, "key", "keys"), wrong.list()));
    }

    // Looks up the one user the program connects as, by its default name; other rows of the table
    // are not examined. A missing row and a blocked one are both problems, because either keeps
    // the program from connecting.
    void users() {
        if (!usable(QStringLiteral("Users"))) {
            line(QStringLiteral("Users: not checked (see schema)"));
            return;
        }
        const QString user = QLatin1String(kStoreUserDefault);
        SqlStatement q = m_db.prepare("SELECT blocked FROM Users WHERE name = ?1");
        q.bindText(1, user);
        if (!q.step()) {
            line(QStringLiteral("Users: no row for %1").arg(user));
            problem(QStringLiteral("Users: no row for %1, so the program cannot connect").arg(user));
        } else if (q.int64(0) != 0) {
            line(QStringLiteral("Users: %1 present, blocked").arg(user));
            problem(QStringLiteral("Users: %1 is blocked, so the program cannot connect").arg(user));
        } else {
            line(QStringLiteral("Users: %1 present, not blocked").arg(user));
        }
    }

    void setups() {
        if (!usable(QStringLiteral("Setups"))) {
            line(QStringLiteral("Setups: not checked (see schema)"));
            return;
        }
        SqlStatement q = m_db.prepare("SELECT Lang FROM Setups");
        qint64 rows = 0;
        QString first;
        while (q.step()) {
            // Only the first row is described, as that is the one the program uses; the rest are
            // just counted. The null and integer tests come before the value is read, so a null or
            // a piece of text is not mistaken for language 0.
            if (rows++ > 0)
                continue;
            if (q.isNull(0))
                first = QStringLiteral("null (no saved language)");
            else if (!q.isInteger(0))
                first = QStringLiteral("%1 (not an integer: no saved language)")
                            .arg(QString::fromUtf8(q.bytes(0)));
            else if (q.int64(0) == 0)
                first = QStringLiteral("0 (English)");
            else if (q.int64(0) == 1)
                first = QStringLiteral("1 (Russian)");
            else
                first = QStringLiteral("%1 (not a language the program saves)").arg(q.int64(0));
        }
        // An empty table is normal and no problem: a store built without a language has no row
        // here. An unusual value in the first row is likewise only shown in the line, while more
        // than one row is reported as a problem.
        if (rows == 0) {
            line(QStringLiteral("Setups: no row (no saved language)"));
            return;
        }
        line(QStringLiteral("Setups: %1, Lang = %2").arg(plural(rows, "row", "rows"), first));
        if (rows > 1)
            problem(
                QStringLiteral("Setups: %1 rows, at most 1 expected (the program reads and writes the first)")
                    .arg(rows));
    }

    // Each record names a dictionary table, a known format, a count and a time; a table cannot hold fewer
    // rows than its sources gave (the program never deletes rows).
    void sources() {
        const QString name = QLatin1String(kSourcesTable);
        if (!m_sourcesPresent) {
            line(QStringLiteral("%1: none (where the entries came from is not recorded)").arg(name));
            return;
        }
        if (!usable(name)) {
            line(QStringLiteral("%1: not checked (see schema)").arg(name));
            return;
        }
        std::map<QString, std::pair<qint64, qint64>> perTable; // files, rows
        Finding badTable, badFormat, badRows, badTime;
        qint64 record = 0;
        SqlStatement q =
            m_db.prepare("SELECT tbl, file, format, rows, imported FROM sorbek_sources ORDER BY rowid");
        while (q.step()) {
            // Records are numbered from 1 in rowid order, and the number is given with the file
            // name, so that two records of the same file can be told apart in the report.
            ++record;
            const QString where =
                QStringLiteral("record %1 (%2)").arg(record).arg(QString::fromUtf8(q.bytes(1)));
            const QString table = QString::fromUtf8(q.bytes(0));
            const QString format = QString::fromUtf8(q.bytes(2));
            if (table != QLatin1String(tableName(DictTable::TajikRussian)) &&
                table != QLatin1String(tableName(DictTable::RussianTajik)))
                badTable.add(where + QStringLiteral(": \"%1\"").arg(table));
            if (!sourceFormatNamed(format))
                badFormat.add(where + QStringLiteral(": \"%1\"").arg(format));
            // One record can land in several findings, as its table, format, count and time are
            // tested independently. A count of 0 is accepted; null, text and negative numbers are
            // not.
            if (!q.isInteger(3) || q.int64(3) < 0)
                badRows.add(where);
            if (!QDateTime::fromString(QString::fromUtf8(q.bytes(4)), Qt::ISODate).isValid())
                badTime.add(where);
            // The first record of a table creates its pair as 0 files and 0 rows. Records that
            // name an unknown table are added up under that name too, but the summary below asks
            // only for the two dictionary tables.
            auto &[files, rows] = perTable[table];
            ++files;
            rows += q.isInteger(3) ? q.int64(3) : 0;
        }
        QStringList summary;
        for (DictTable t : {DictTable::TajikRussian, DictTable::RussianTajik}) {
            const QString table = QLatin1String(tableName(t));
            const auto it = perTable.find(table);
            if (it == perTable.end()) {
                summary << QStringLiteral("%1 not recorded").arg(table);
                continue;
            }
            const auto [files, rows] = it->second;
            summary << QStringLiteral("%1 %2 (%3)")
                           .arg(table, plural(files, "file", "files"), plural(rows, "row", "rows"));
            // More rows in the table than recorded is fine, as some may have come from elsewhere;
            // fewer is not. Files that gave 300 and 200 rows make 500, so a table holding 450 is
            // reported and one holding 600 is not. Without a row count from dictionary() the
            // comparison is skipped.
            if (const auto held = m_rows.find(table); held != m_rows.end() && rows > held->second)
                problem(
                    QStringLiteral("%1: its sources gave %2 but %3 holds %4")
                        .arg(name, plural(rows, "row", "rows"), table, plural(held->second, "row", "rows")));
        }
        line(QStringLiteral("%1: %2").arg(name, summary.join(QStringLiteral(", "))));
        auto report = [&](const Finding &f, const char *what) {
            if (f.count > 0)
                problem(QStringLiteral("%1: %2 %3: %4")
                            .arg(name, plural(f.count, "record", "records"), QLatin1String(what), f.list()));
        };
        report(badTable, "naming no dictionary table");
        report(badFormat, "naming no known format");
        report(badRows, "without a count of rows");
        report(badTime, "without a readable time");
    }

    // Hands the report's two lists to the full-text check, which works beside the others on the
    // same database. It needs the dictionary table itself to be readable as expected, so it is
    // skipped when the schema check did not accept that table.
    void articleIndex(DictTable table) {
        if (!usable(QLatin1String(tableName(table))))
            return; // told with the table
        checkFullTextIndex(m_db, table, m_report.lines, m_report.problems);
    }

    // A reference, not a copy: the database has to stay open for as long as the checker is in use.
    SqlDatabase &m_db;
    CheckReport m_report;
    bool m_sourcesPresent = false;
    std::map<QString, qint64> m_rows; // rows of each dictionary table checked
    QSet<QString> m_usable;           // tables present with the expected columns
};

} // namespace

// Makes a new Checker for each call, so one report never carries over lines or accepted tables
// from an earlier check.
CheckReport checkStore(SqlDatabase &db) {
    return Checker(db).run();
}

} // namespace store
