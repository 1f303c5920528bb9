/*
 * Builds a table's word list in two stages: headwords and codes are gathered in WordListKeys, then
 * sorted and written out with their rank. rebuildWordList() gathers them from the table itself,
 * while writeWordList() also accepts keys collected elsewhere. Where the list has folded keys, the
 * same pass over the rows collects the folded forms from which the near rows are made afterwards.
 * An in-store write ends by setting the flag that wordListIsCurrent() reads.
 */
#include "store/file/wordindex.h"

#include "store/core/letterfold.h"
#include "store/core/storedtext.h"
#include "store/core/suggestions.h"
#include "store/file/sqlite.h"

#include <algorithm>
#include <cstring>

namespace store {

void WordListKeys::reserve(qint64 rows) {
    m_keys.reserve(size_t(rows));
    // Sixteen bytes a headword is only a starting capacity. The buffer may grow and move, which is
    // why a Key holds an offset and not a pointer.
    m_bytes.reserve(size_t(rows) * 16);
}

void WordListKeys::add(const QByteArray *stored, qint64 code) {
    // A null row keeps this state: length -1, prefix 0 and no bytes added to the buffer.
    Key key{0, qint64(m_bytes.size()), code, -1};
    if (stored) {
        // The character value, as characterValueBytes() gives it, without making a copy first.
        const char *data = stored->constData();
        qsizetype size = stored->size();
        // The cut at the zero byte comes before the trimming: "ab", two blanks, a zero byte and
        // "x" becomes "ab". Trimming first would leave the two blanks in the key.
        if (const void *zero = std::memchr(data, '\0', size_t(size)))
            size = static_cast<const char *>(zero) - data;
        while (size > 0 && data[size - 1] == ' ')
            --size;
        m_bytes.append(data, size_t(size));
        key.length = qint32(size);
        unsigned char head[8] = {};
        std::memcpy(head, data, size_t(std::min<qsizetype>(size, 8)));
        // Shifting byte by byte makes the integer order match the byte order on any processor:
        // "ab" gives 0x6162000000000000.
        for (unsigned char byte : head)
            key.prefix = (key.prefix << 8) | byte;
    }
    m_keys.push_back(key);
}

QByteArrayView WordListKeys::key(qint64 index) const {
    const Key &k = m_keys[size_t(index)];
    return k.length < 0 ? QByteArrayView() : QByteArrayView(m_bytes.data() + k.offset, k.length);
}

// Byte order of the headword as read (null first), then code, so equal headwords keep a stable order.
// A key holds no zero byte, so the zero-padded prefixes order exactly as the keys do, the shorter key first.
void WordListKeys::sort() {
    // Sorting moves only the Key records, so this pointer and the offsets stay good throughout.
    const char *bytes = m_bytes.data();
    std::sort(m_keys.begin(), m_keys.end(), [bytes](const Key &a, const Key &b) {
        if ((a.length < 0) != (b.length < 0))
            return a.length < 0;
        if (a.length >= 0) {
            if (a.prefix != b.prefix)
                return a.prefix < b.prefix;
            // With equal prefixes, a key of eight bytes or fewer either equals the other key or is
            // its first eight bytes, so the lengths below decide.
            if (a.length > 8 && b.length > 8) {
                const int c = std::memcmp(bytes + a.offset + 8, bytes + b.offset + 8,
                                          size_t(std::min(a.length, b.length) - 8));
                if (c != 0)
                    return c < 0;
            }
            if (a.length != b.length)
                return a.length < b.length;
        }
        return a.code < b.code;
    });
}

bool wordListIsCurrent(SqlDatabase &db, DictTable table) {
    SqlStatement q = db.prepare("SELECT valid FROM sorbek_lists WHERE name = ?1");
    q.bindText(1, QString::fromLatin1(tableName(table)));
    return q.step() && q.int64(0) == 1;
}

void rebuildWordList(SqlDatabase &db, DictTable table, ListPlacement placement,
                     const std::function<void(qint64, qint64)> &progress) {
    WordListKeys keys;
    {
        // Both SELECT statements go out of scope with this block, before writeWordList() drops or
        // empties tables on the same connection.
        SqlStatement count = db.prepare(sql("SELECT count(*) FROM %TABLE%", table));
        if (count.step())
            keys.reserve(count.int64(0));
        SqlStatement rows = db.prepare(sql("SELECT wrd, code FROM %TABLE%", table));
        while (rows.step()) {
            // Null has to be asked for separately, since bytes() returns an empty array for it and
            // the row would be listed as an empty headword.
            if (rows.isNull(0)) {
                keys.add(nullptr, rows.int64(1));
            } else {
                const QByteArray stored = rows.bytes(0);
                keys.add(&stored, rows.int64(1));
            }
        }
    }
    writeWordList(db, table, placement, keys, progress);
}

namespace {
// Whether the store's own list has the folded keys: a store written before them keeps its list as it was
// (its searches then have no third step and no suggestions) rather than being changed in shape here.
bool storeListFolds(SqlDatabase &db, DictTable table) {
    try {
        // Preparing is enough of a test: SQLite rejects an unknown column or table when it
        // compiles the statement. The main prefix keeps a temp list of the same name from
        // answering instead.
        db.prepare(sql("SELECT fold FROM main.%LIST% LIMIT 0", table));
        db.prepare(sql("SELECT key FROM main.%NEAR% LIMIT 0", table));
        return true;
    } catch (const StoreError &) {
        return false;
    }
}
} // namespace

void writeWordList(SqlDatabase &db, DictTable table, ListPlacement placement, WordListKeys &keys,
                   const std::function<void(qint64, qint64)> &progress) {
    // Must come first, because from here on a key's index is its rank, stored as pos and used to
    // look up its folded form.
    keys.sort();
    const bool folds = placement == ListPlacement::InMemory || storeListFolds(db, table);

    if (placement == ListPlacement::InMemory) {
        // Comes before the temp tables are created, since SQLite discards existing ones when this
        // setting changes.
        db.exec("PRAGMA temp_store = MEMORY");
        db.exec(sql("DROP TABLE IF EXISTS temp.%LIST%; DROP TABLE IF EXISTS temp.%NEAR%;"
                    "CREATE TEMP TABLE %LIST% (pos INTEGER PRIMARY KEY, wrd BLOB, code INTEGER NOT NULL, "
                    "fold BLOB);"
                    "CREATE TEMP TABLE %NEAR% (key INTEGER PRIMARY KEY, postings BLOB NOT NULL);",
                    table));
    } else {
        // The store's list table is emptied, not recreated, so it keeps its columns. The indexes
        // go first and are built again once all rows are in, which saves updating them on every
        // insert.
        db.exec(sql("DROP INDEX IF EXISTS %LIST%_wrd; DROP INDEX IF EXISTS %LIST%_code;"
                    "DELETE FROM main.%LIST%;",
                    table));
        if (folds)
            db.exec(sql("DROP INDEX IF EXISTS %LIST%_fold; DELETE FROM main.%NEAR%;", table));
    }

    const std::string schemaName = placement == ListPlacement::InMemory ? "temp" : "main";
    SqlStatement insert = db.prepare(
        sql(folds ? "INSERT INTO " + schemaName + ".%LIST% (pos, wrd, code, fold) VALUES (?1, ?2, ?3, ?4)"
                  : "INSERT INTO " + schemaName + ".%LIST% (pos, wrd, code) VALUES (?1, ?2, ?3)",
            table));
    const char *bytes = keys.m_bytes.data();
    const qint64 total = keys.size();
    FoldedForms forms;
    for (qint64 pos = 0; pos < total; ++pos) {
        const WordListKeys::Key &k = keys.m_keys[size_t(pos)];
        insert.bind(1, pos);
        // The blob is wrapped without a copy; keys.m_bytes is not changed during the loop, so the
        // pointer holds through step().
        if (k.length >= 0)
            insert.bindBlob(2, QByteArray::fromRawData(bytes + k.offset, k.length));
        else
            insert.bindNull(2);
        insert.bind(3, k.code);
        if (folds) {
            // Null headwords are added too, so that forms has one entry per row. Skipping one
            // would shift every later form away from its rank.
            forms.add(k.length >= 0 ? std::optional(std::string_view(bytes + k.offset, size_t(k.length)))
                                    : std::nullopt);
            const std::u16string_view form = forms.at(pos);
            // A headword that folds to nothing (null, or not readable) is never found by folding.
            if (form.empty())
                insert.bindNull(4);
            else
                insert.bindBlob(4, QByteArray::fromStdString(foldedKey(form)));
        }
        insert.step();
        insert.reset();
        // For 150000 rows this reports 0, 65536 and 131072; the call at the end of the function
        // reports the total.
        if (progress && (pos % 65536 == 0))
            progress(pos, total);
    }
    db.exec(sql("CREATE INDEX " + schemaName +
                    ".%LIST%_wrd ON %LIST% (wrd);"
                    "CREATE INDEX " +
                    schemaName + ".%LIST%_code ON %LIST% (code);",
                table));
    if (folds) {
        db.exec(sql("CREATE INDEX " + schemaName + ".%LIST%_fold ON %LIST% (fold);", table));
        SqlStatement near =
            db.prepare(sql("INSERT INTO " + schemaName + ".%NEAR% (key, postings) VALUES (?1, ?2)", table));
        forEachNearRow(
            total, [&forms](std::int64_t position) { return forms.at(position); },
            [&near](std::int64_t key, std::string_view postings) {
                // The postings are bound, written and released before the callback returns, so the
                // borrowed view need not live any longer.
                near.bind(1, qint64(key));
                near.bindBlob(2, QByteArray::fromRawData(postings.data(), qsizetype(postings.size())));
                near.step();
                near.reset();
            });
    }
    // Set only after the rows and indexes are written, so an exception on the way leaves the flag
    // unset by this call. An in-memory copy does not touch it, because the store's own list is
    // still the old one.
    if (placement == ListPlacement::InStore) {
        SqlStatement mark = db.prepare("UPDATE sorbek_lists SET valid = 1 WHERE name = ?1");
        mark.bindText(1, QString::fromLatin1(tableName(table)));
        mark.step();
    }
    if (progress)
        progress(total, total);
}

} // namespace store
