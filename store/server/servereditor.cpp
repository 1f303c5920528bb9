/*
 * Implements editing of the store over one PostgreSQL connection: importing, checking, exporting
 * and counting rows. An import pulls its entries on demand: SourceStream walks the files of a
 * direction, a lambda puts the carried-over rows in front of them, and ServerImport::build
 * consumes the result. A single commit after both directions are built finishes the import. The
 * check compares the derived tables with the main one, and the export reads through a cursor
 * inside a transaction. All of this shares m_db, so the transaction an export opens has to end
 * before other work uses the connection.
 */
#include "store/server/servereditor.h"

#include "formats/entrysource.h"
#include "store/server/serversearch.h"
#include "store/server/serverstore.h"

#include <QElapsedTimer>
#include <QStringList>

namespace store::server {

namespace {
// The export loop uses this both as the FETCH size and to recognise the last batch, so the two
// must stay the same number.
constexpr std::int64_t kExportBatch = 20000;

// The rows of a direction; none in a database an import has not yet given the dictionary's tables.
qint64 rowsOf(PgConnection &db, DictTable table) {
    // to_regclass gives NULL for an unknown name instead of raising an error, so a missing table
    // answers "f" here and the count below never runs against it.
    if (db.exec("SELECT to_regclass($1) IS NOT NULL", {tableName(table)}, true).bytes(0, 0) != "t")
        return 0;
    const PgResult r = db.exec(sql("SELECT count(*) FROM %TABLE%", table), {}, true);
    return r.rows() > 0 ? r.int64(0, 0) : 0;
}

// The entries of a direction's sources one after the other, as the server's import takes them, with the
// progress the builder reports for the store file.
class SourceStream {
public:
    // Keeps references to the sources, options and clock, so all three must outlive the stream; in
    // importEntries they belong to the enclosing scope.
    SourceStream(DictTable table, std::vector<std::unique_ptr<EntrySource>> &sources,
                 const ImportOptions &options, const QElapsedTimer &clock)
        : m_table(table), m_sources(sources), m_options(options), m_clock(clock) {
        for (const auto &source : m_sources) {
            // One source of unknown size makes the whole total unknown: sizes 100, -1 and 50 take
            // m_total to 100, then -1, where it stays because nothing is added to a negative
            // total.
            if (source->totalBytes() < 0)
                m_total = -1;
            else if (m_total >= 0)
                m_total += source->totalBytes();
        }
    }

    bool next(ServerEntry &out) {
        while (m_current < m_sources.size()) {
            EntrySource &source = *m_sources[m_current];
            // A source is opened only when the stream reaches it, so an error in opening a later
            // file appears after the entries of the earlier ones were handed out.
            if (!m_opened) {
                source.open();
                m_opened = true;
            }
            if (source.next(m_entry)) {
                out.headword.assign(m_entry.headword.constData(), size_t(m_entry.headword.size()));
                out.article.assign(m_entry.article.constData(), size_t(m_entry.article.size()));
                // Entries from files carry code 0, unlike kept rows, which bring their own.
                // Setting it each time matters when the caller reuses one ServerEntry after a kept
                // row.
                out.code = 0;
                ++m_read;
                // m_read runs on across the files of a direction, so these reports come at entries
                // 4096, 8192 and so on, wherever the file boundaries fall.
                if (m_read % 4096 == 0)
                    report(source);
                return true;
            }
            m_done += source.bytesRead();
            report(source);
            ++m_current;
            m_opened = false;
        }
        return false;
    }
    qint64 read() const { return m_read; }

private:
    void report(const EntrySource &current) {
        if (!m_options.progress)
            return;
        ImportProgress p;
        p.stage = ImportProgress::Stage::Reading;
        p.table = m_table;
        p.rows = m_read;
        p.done = m_done + (m_opened ? current.bytesRead() : 0);
        p.total = m_total;
        // The clock starts at the top of importEntries, so the time reported for the second
        // direction includes the first.
        p.seconds = double(m_clock.nsecsElapsed()) / 1e9;
        m_options.progress(p); // may throw ImportCancelled: the old table then stays
    }

    DictTable m_table;
    std::vector<std::unique_ptr<EntrySource>> &m_sources;
    const ImportOptions &m_options;
    const QElapsedTimer &m_clock;
    SourceEntry m_entry;
    size_t m_current = 0;
    // Tells whether the source at m_current has been opened; it returns to false when the index
    // moves on.
    bool m_opened = false;
    qint64 m_read = 0;
    qint64 m_done = 0;
    qint64 m_total = 0;
};
} // namespace

// Not openServerStore: an import may be the one that gives a new database its tables.
ServerEditor::ServerEditor(const std::string &conninfo)
    : m_db(PgConnection::connect(conninfo)),
      m_name(QString::fromStdString(describeTarget(withoutPassword(conninfo)))) {
    // If this throws, no ServerEditor comes into being and the connection member is destroyed with
    // it.
    refuseBlockedLogin(m_db);
}

// One row in either direction is enough. A database without the tables and one with two empty
// tables both answer false.
bool ServerEditor::holdsStore() {
    return rowsOf(m_db, DictTable::TajikRussian) > 0 || rowsOf(m_db, DictTable::RussianTajik) > 0;
}

std::array<TableSummary, 2> ServerEditor::summaries() {
    // The server keeps no record of the files a direction came from.
    return {TableSummary{rowsOf(m_db, DictTable::TajikRussian), std::nullopt},
            TableSummary{rowsOf(m_db, DictTable::RussianTajik), std::nullopt}};
}

bool ServerEditor::mayEdit() {
    // The group is looked up in pg_roles first because pg_has_role raises an error for a role name
    // that does not exist; this way a server without the group answers false. Indirect membership
    // counts too.
    return m_db.exec("SELECT EXISTS (SELECT 1 FROM pg_roles r WHERE r.rolname = $1 AND "
                     "pg_has_role(current_user, r.oid, 'MEMBER'))",
                     {kEditorRole}, true)
               .bytes(0, 0) == "t";
}

ImportResult ServerEditor::importEntries(ImportOptions options) {
    QElapsedTimer clock;
    clock.start();
    ImportResult result;
    if (options.mustBeNew && holdsStore())
        throw BuildError(
            QStringLiteral("the store %1 already holds a dictionary; say --overwrite to replace it, or "
                           "import with --replace or --append")
                .arg(m_name));
    // Both directions are built before either replaces its table: a failure in the second leaves the first
    // as it was too.
    ServerImport serverImport(m_db, {options.lockWaitMilliseconds, options.onLockWait});
    for (const DictTable table : {DictTable::TajikRussian, DictTable::RussianTajik}) {
        std::vector<std::unique_ptr<EntrySource>> &sources =
            table == DictTable::TajikRussian ? options.tajikRussianSources : options.russianTajikSources;
        qint64 &rows = table == DictTable::TajikRussian ? result.tajikRussianRows : result.russianTajikRows;
        qint64 &added =
            table == DictTable::TajikRussian ? result.tajikRussianAdded : result.russianTajikAdded;
        // A direction without sources is not built, so its table stays as it is; only its present
        // row count goes into the result.
        if (sources.empty()) {
            rows = rowsOf(m_db, table);
            continue;
        }
        SourceStream stream(table, sources, options, clock);
        // Appending carries the rows over first, with their codes, in code order.
        PgResult kept;
        int keptIndex = 0;
        // The row count also keeps the SELECT from running against a missing table. The old rows
        // are all fetched before the build begins; in other modes kept stays empty.
        if (options.existing == ExistingStore::Append && rowsOf(m_db, table) > 0)
            kept = m_db.exec(sql("SELECT code, wrd, text FROM %TABLE% ORDER BY code", table));
        // A direction left with no entries at all is refused before anything changes (an empty file or
        // /dev/null would otherwise empty it).
        ServerEntry first;
        // Reading one entry ahead shows whether the sources hold anything. That entry has now left
        // the stream, so the lambda below must hand it over itself.
        bool firstPending = stream.next(first);
        // Kept rows count as content: appending an empty file to 500 rows passes, while replacing
        // those rows with the same file throws unless allowEmpty is set.
        if (!firstPending && kept.rows() == 0 && !options.allowEmpty) {
            QStringList names;
            for (const auto &source : sources)
                names << source->path();
            // Both strings go into one arg call, which substitutes them in a single pass, so a
            // path containing "%2" is not taken for a placeholder.
            throw BuildError(
                QStringLiteral("%1: no entries read; %2 would be left empty (say --allow-empty if that "
                               "is meant)")
                    .arg(names.join(QStringLiteral(", ")), QLatin1String(tableName(table))));
        }
        // Hands out kept rows, then the entry read ahead, then the rest of the stream. With 2 kept
        // rows and 3 file entries, build receives 5: two with their old codes, then three with
        // code 0.
        const auto next = [&](ServerEntry &out) {
            if (keptIndex < kept.rows()) {
                out.code = kept.int64(keptIndex, 0);
                out.headword = std::string(kept.bytes(keptIndex, 1));
                out.article =
                    kept.isNull(keptIndex, 2) ? std::string() : std::string(kept.bytes(keptIndex, 2));
                ++keptIndex;
                return true;
            }
            if (firstPending) {
                firstPending = false;
                out = std::move(first);
                return true;
            }
            return stream.next(out);
        };
        const TableImportResult imported = serverImport.build(table, next, options.allowDuplicates);
        rows = imported.rows;
        // Taken after build, since the stream is drained only while build pulls from it. Kept rows
        // are not counted: 2 kept and 3 read give 3 added.
        added = stream.read();
        // The list of codes may be shorter than the number of articles; with 12 articles and 10
        // codes, the note names the 10 and ends in an ellipsis.
        if (imported.articlesIndexedInPart > 0) {
            QStringList codes;
            for (const std::int64_t code : imported.codesIndexedInPart)
                codes << QString::number(code);
            result.notes << QStringLiteral("%1: %2 %3 more distinct words than the server's article index "
                                           "holds (code %4%5): imported whole, but only the words that fit "
                                           "are searched")
                                .arg(QLatin1String(tableName(table)))
                                .arg(imported.articlesIndexedInPart)
                                .arg(imported.articlesIndexedInPart == 1 ? QStringLiteral("article has")
                                                                         : QStringLiteral("articles have"))
                                .arg(codes.join(QStringLiteral(", ")),
                                     imported.articlesIndexedInPart > std::ssize(imported.codesIndexedInPart)
                                         ? QStringLiteral(", …")
                                         : QString());
        }
    }
    // Saving the language from within commit means that nothing is written when a build above has
    // thrown.
    serverImport.commit([&options](PgConnection &db) {
        if (options.lang)
            saveLanguage(db, *options.lang);
    });
    result.seconds = double(clock.nsecsElapsed()) / 1e9;
    result.carriedOver = true;
    result.notes = sourceNotes(options) + result.notes;
    return result;
}

CheckReport ServerEditor::check() {
    CheckReport report;
    const auto count = [this](DictTable table, const char *pattern) {
        return m_db.exec(sql(pattern, table), {}, true).int64(0, 0);
    };
    for (const DictTable table : {DictTable::TajikRussian, DictTable::RussianTajik}) {
        const QLatin1String name(tableName(table));
        // The remaining queries name this table and those derived from it and would fail without
        // them, so the direction ends here with one problem reported.
        if (m_db.exec("SELECT to_regclass($1) IS NOT NULL", {tableName(table)}, true).bytes(0, 0) != "t") {
            report.problems << QStringLiteral("%1: the table is missing (import the dictionary)").arg(name);
            continue;
        }
        const qint64 rows = count(table, "SELECT count(*) FROM %TABLE%");
        const qint64 listed = count(table, "SELECT count(*) FROM %LIST%");
        // Readers search the article index only through the server's function; its rows are the editors'.
        const bool indexReadable = m_db.exec("SELECT has_table_privilege(to_regclass($1), 'SELECT')",
                                             {sql("%TABLE%_fts", table).c_str()}, true)
                                       .bytes(0, 0) == "t";
        const qint64 indexed = indexReadable ? count(table, "SELECT count(*) FROM %TABLE%_fts") : rows;
        report.lines << QStringLiteral("%1: %2 rows").arg(name).arg(rows);
        if (listed == rows)
            report.lines << QStringLiteral("  word list: current, %1 rows").arg(listed);
        else
            report.problems << QStringLiteral("%1: the word list holds %2 rows, the table %3")
                                   .arg(name)
                                   .arg(listed)
                                   .arg(rows);
        if (!indexReadable)
            report.lines << QStringLiteral("  article index: checked only by editors");
        else if (indexed == rows)
            report.lines << QStringLiteral("  article index: current, %1 articles").arg(indexed);
        else
            report.problems << QStringLiteral("%1: the article index holds %2 articles, the table %3")
                                   .arg(name)
                                   .arg(indexed)
                                   .arg(rows);
        // Repeated headwords, told as the store file's check tells them (the first few, with their codes).
        const PgResult repeated = m_db.exec(
            sql("SELECT wrd, count(*), string_agg(code::text, ', ' ORDER BY code) FROM %LIST% GROUP BY wrd "
                "HAVING count(*) > 1 ORDER BY wrd",
                table));
        // Each result row is one headword. The loop runs through all of them for the row total but
        // quotes only five: headwords with 2 and 3 rows are reported as 2 headwords, 5 rows.
        if (repeated.rows() > 0) {
            qint64 repeatedRows = 0;
            QStringList examples;
            for (int i = 0; i < repeated.rows(); ++i) {
                repeatedRows += repeated.int64(i, 1);
                if (i < 5) {
                    const std::string_view word = repeated.bytes(i, 0);
                    const std::string_view codes = repeated.bytes(i, 2);
                    examples << QStringLiteral("\"%1\" (codes %2)")
                                    .arg(QString::fromUtf8(word.data(), qsizetype(word.size())),
                                         QString::fromUtf8(codes.data(), qsizetype(codes.size())));
                }
            }
            report.problems << QStringLiteral("%1: %2 %3 (%4 rows): %5%6")
                                   .arg(name)
                                   .arg(repeated.rows())
                                   .arg(repeated.rows() == 1
                                            ? QStringLiteral("headword occurs more than once")
                                            : QStringLiteral("headwords occur more than once"))
                                   .arg(repeatedRows)
                                   .arg(examples.join(QStringLiteral(", ")),
                                        repeated.rows() > 5 ? QStringLiteral(", …") : QString());
        }
        // Tests only that the table of near spellings exists; its content is not compared with the
        // word list.
        if (!ServerSearch(m_db, table).hasNearIndex())
            report.problems
                << QStringLiteral("%1: no index of near spellings (import the dictionary again)").arg(name);
        else
            report.lines << QStringLiteral("  near spellings: present");
    }
    return report;
}

ExportResult ServerEditor::exportTable(DictTable table, const QString &outPath,
                                       const std::function<void(const ExportProgress &)> &progress) {
    // Nothing is queried until this function is called; estimate receives a size for the progress,
    // and row receives each entry in code order.
    const ExportRowSource rows = [this, table](const std::function<void(qint64)> &estimate,
                                               const std::function<void(const ExportedRow &)> &row) {
        // One snapshot for the whole table, read in batches through a cursor.
        m_db.execScript("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        // Ends the transaction, and the cursor with it, on every way out, including an exception
        // from row. The catch is needed because an exception leaving a destructor would terminate
        // the program. Nothing was written, so ROLLBACK loses nothing.
        struct End {
            PgConnection &db;
            ~End() {
                try {
                    db.execScript("ROLLBACK");
                } catch (const EngineError &) {
                }
            }
        } end{m_db};
        const PgResult highest = m_db.exec(sql("SELECT max(code) FROM %TABLE%", table), {}, true);
        // max over an empty table returns one row holding NULL, hence the second test. The highest
        // code is only an estimate: codes 1, 2 and 9 give 9 for three rows.
        if (highest.rows() > 0 && !highest.isNull(0, 0))
            estimate(highest.int64(0, 0));
        m_db.execScript(sql("DECLARE sorbek_export NO SCROLL CURSOR FOR SELECT wrd, text, code FROM %TABLE% "
                            "ORDER BY code",
                            table));
        for (;;) {
            const PgResult batch = m_db.exec("FETCH " + std::to_string(kExportBatch) + " FROM sorbek_export");
            const auto value = [&batch](int i, int column) -> std::optional<QByteArray> {
                // NULL stays distinct from an empty text in the export: the first becomes nullopt,
                // the second an empty QByteArray.
                if (batch.isNull(i, column))
                    return std::nullopt;
                const std::string_view bytes = batch.bytes(i, column);
                return QByteArray(bytes.data(), qsizetype(bytes.size()));
            };
            for (int i = 0; i < batch.rows(); ++i)
                row({value(i, 0), value(i, 1), batch.int64(i, 2)});
            // A short batch means the cursor is exhausted: 45000 rows come as 20000, 20000 and
            // 5000. With exactly 40000, a third, empty fetch ends the loop.
            if (batch.rows() < kExportBatch)
                break;
        }
    };
    return exportRows(table, rows, outPath, progress);
}

} // namespace store::server
