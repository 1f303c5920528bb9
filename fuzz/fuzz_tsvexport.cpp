// Export and import agree: a table of arbitrary rows written out in the TSV form and read back by the
// builder's reader gives the same headword and article bytes in the same order, or the export refuses the
// table naming a row the form cannot carry. Input: rows of [headword length: 1 byte][headword][article
// length: 2 bytes, little endian, 0xFFFF for a null article][article], at most eight.
#include "formats/tsvsource.h"
#include "fuzz/fuzzinput.h"
#include "store/building/tsvexport.h"
#include "store/file/schema.h"
#include "store/file/sqlite.h"

#include <vector>

namespace {

constexpr int kMaxRows = 8;
constexpr std::uint16_t kNullArticle = 0xFFFF;

struct Row {
    QByteArray headword;
    std::optional<QByteArray> article;
};

// The table lives in a store in memory, made once and emptied per run, and the export goes to memory: no
// file is written and no store made per run. The statements are prepared once too: preparing is most of
// what the engine costs a run.
struct Scratch {
    store::SqlDatabase db;
    store::SqlStatement begin;
    store::SqlStatement empty;
    store::SqlStatement insert;
    store::SqlStatement commit;
    QByteArray output;
};

Scratch &scratch() {
    static Scratch s = [] {
        Scratch made;
        made.db = store::SqlDatabase::open(QStringLiteral(":memory:"), store::SqlDatabase::Mode::CreateNew);
        store::createSchema(made.db);
        // Nothing written here is ever rolled back, so no page needs a copy kept.
        made.db.exec("PRAGMA journal_mode = OFF");
        made.begin = made.db.prepare("BEGIN");
        made.empty = made.db.prepare("DELETE FROM acr_wt_tj");
        made.commit = made.db.prepare("COMMIT");
        made.insert = made.db.prepare("INSERT INTO acr_wt_tj (wrd, text, code) VALUES (?, ?, ?)");
        return made;
    }();
    return s;
}

std::vector<Row> readRows(const std::uint8_t *data, std::size_t size) {
    std::vector<Row> rows;
    std::size_t at = 0;
    while (at < size && rows.size() < kMaxRows) {
        Row row;
        const std::size_t declared = data[at++];
        const std::size_t headwordLength = std::min(declared, size - at);
        row.headword = QByteArray(reinterpret_cast<const char *>(data + at), qsizetype(headwordLength));
        at += headwordLength;
        std::uint16_t articleLength = 0;
        if (at + 2 <= size) {
            articleLength = std::uint16_t(data[at] | (data[at + 1] << 8));
            at += 2;
        }
        if (articleLength != kNullArticle) {
            const std::size_t length = std::min<std::size_t>(articleLength, size - at);
            row.article = QByteArray(reinterpret_cast<const char *>(data + at), qsizetype(length));
            at += length;
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::silenceQtWarnings();
    (void)scratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    fuzz::check(store::unescapeArticle(store::escapeArticle(bytes)) == bytes, "escaping is undone exactly");

    const std::vector<Row> rows = readRows(data, size);
    Scratch &s = scratch();
    // One write per run, not one per row.
    s.begin.step();
    s.begin.reset();
    s.empty.step();
    s.empty.reset();
    store::SqlStatement &insert = s.insert;
    bool carriable = true;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        insert.bindBlob(1, rows[i].headword);
        if (rows[i].article)
            insert.bindBlob(2, *rows[i].article);
        else
            insert.bindNull(2);
        insert.bind(3, qint64(i) + 1);
        insert.step();
        insert.reset();
        carriable = carriable && store::headwordProblem(rows[i].headword).isEmpty() &&
                    !rows[i].article.value_or(QByteArray()).contains('\0');
    }
    s.commit.step();
    s.commit.reset();

    s.output.clear();
    try {
        store::exportTable(s.db, store::DictTable::RussianTajik, &s.output);
    } catch (const store::ExportError &) {
        fuzz::check(!carriable, "only a row the form cannot carry stops the export");
        return 0;
    }
    fuzz::check(carriable, "a row the form cannot carry is refused");

    store::TsvSource source(store::memoryByteSource(s.output, QStringLiteral("export.tsv")),
                            store::TsvSource::Options{true});
    source.open();
    store::SourceEntry entry;
    std::size_t read = 0;
    try {
        while (source.next(entry)) {
            fuzz::check(read < rows.size(), "no more entries than rows");
            fuzz::check(entry.headword == rows[read].headword, "headword read back unchanged");
            fuzz::check(entry.article == rows[read].article.value_or(QByteArray()),
                        "article read back unchanged");
            ++read;
        }
    } catch (const store::SourceError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        fuzz::check(false, "the reader takes what the exporter wrote");
    }
    fuzz::check(read == rows.size(), "every row read back");
    return 0;
}
