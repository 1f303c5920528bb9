/*
 * Shows one dictionary table as a list addressed by rank: open() reads only the row count, and
 * row() fetches and decodes blocks of rows the first time one of them is asked for. The row and
 * field accessors go through row(), while the locate methods ask the store for a position and pass
 * it to moveTo(), which makes it current. A search reports an outage through the shared
 * connection, but a block read stays quiet. The block cache is changed even by const readers, and
 * close() empties it together with the count and the current row.
 */
#include "store/datamodule/wordlistquery.h"

#include "store/core/storedtext.h"
#include "store/datamodule/storeconnection.h"

namespace store {

namespace {
constexpr qint64 kBlockRows = 128;
constexpr size_t kMaxBlocks = 256; // ~32k rows kept decoded
} // namespace

WordListQuery::WordListQuery(const QString &objectName, DictTable table, StoreConnection *connection,
                             const QString &codeFieldName, const QString &textFieldName, QObject *parent)
    : Dataset(objectName, parent), m_table(table), m_connection(connection) {
    m_codeField = addField(codeFieldName, QStringLiteral("Code"), Field::Kind::AutoInc);
    m_textField = addField(textFieldName, QStringLiteral("Text"), Field::Kind::Text, kHeadwordFieldSize);
    // From here on the connection holds a pointer to this list and closes it before it lets go of
    // the store.
    connection->registerDataset(this);
}

void WordListQuery::open() {
    if (m_open)
        return;
    try {
        // While the store is away the list is empty until it opens again (the outage was told once).
        m_rowCount = m_connection->read([this](DictionaryStore &store) { return store.rowCount(m_table); })
                         .value_or(0);
    } catch (const StoreError &e) {
        // The count and the cache are emptied before the failure is reported; as m_open is still
        // false here, close() emits no reset.
        close();
        fail(e);
    }
    m_open = true;
    // -1 stands for no current row, which is what hasCurrent() tests.
    m_current = m_rowCount > 0 ? 0 : -1;
    emit reset();
}

void WordListQuery::close() {
    m_blocks.clear();
    m_ages.clear();
    // Remembered so that the signal goes out last, when listeners already see an empty list, and
    // not at all for a list that was closed.
    const bool wasOpen = m_open;
    m_open = false;
    m_rowCount = 0;
    m_current = -1;
    if (wasOpen)
        emit reset();
}

void WordListQuery::first() {
    if (m_open && m_rowCount > 0)
        makeCurrent(0);
}

void WordListQuery::setCurrentRow(qint64 row) {
    if (m_open && row >= 0 && row < m_rowCount && row != m_current)
        makeCurrent(row);
}

// Emits even when the row is already current, so a repeated search still signals; only
// setCurrentRow() filters out the same row.
void WordListQuery::makeCurrent(qint64 row) {
    m_current = row;
    emit currentChanged();
}

// The pointer leads into the cache and lasts until its block is evicted or close() runs, so
// callers copy what they need at once. Index 300 falls in block 2, which starts at row 256, at
// offset 44.
const WordListQuery::Row *WordListQuery::row(qint64 index) const {
    if (!m_open || index < 0 || index >= m_rowCount)
        return nullptr;
    const qint64 blockNo = index / kBlockRows;
    auto it = m_blocks.find(blockNo);
    if (it == m_blocks.end()) {
        Block block;
        const qint64 start = blockNo * kBlockRows;
        block.rows.reserve(size_t(kBlockRows));
        std::optional<std::vector<HeadwordHit>> hits;
        try {
            // Rows are read while painting, where no message may be shown: the search that follows tells.
            hits = m_connection->read(
                [&](DictionaryStore &store) { return store.rowsAt(m_table, start, kBlockRows); },
                StoreConnection::Outage::Quiet);
        } catch (const StoreError &e) {
            fail(e);
        }
        // A block the store could not give is not kept: it is asked for again once the store is back.
        if (!hits)
            return nullptr;
        for (const HeadwordHit &hit : *hits)
            block.rows.push_back(
                {hit.isNull ? FieldText() : readCharacterField(QByteArray::fromStdString(hit.bytes)),
                 std::optional<qint64>(hit.code)});
        if (m_blocks.size() >= kMaxBlocks) {
            // The back of m_ages is the block unused for longest. The map and the list hold the
            // same block numbers, so both entries go together, and before the new block is added,
            // which keeps the cache at 256 blocks at most.
            m_blocks.erase(m_ages.back());
            m_ages.pop_back();
        }
        m_ages.push_front(blockNo);
        // The block keeps its place in the age list, so the number must be in the list before the
        // block goes into the map.
        block.age = m_ages.begin();
        it = m_blocks.emplace(blockNo, std::move(block)).first;
    } else if (it->second.age != m_ages.begin()) {
        // splice() moves the node without copying it, so the iterator stored in the block stays
        // valid.
        m_ages.splice(m_ages.begin(), m_ages, it->second.age);
    }
    const qint64 offset = index - blockNo * kBlockRows;
    const auto &rows = it->second.rows;
    // A block may hold fewer than 128 rows: with 300 rows in the list, block 2 ends after 44.
    return offset < qint64(rows.size()) ? &rows[size_t(offset)] : nullptr;
}

// An empty result means either a null headword or a row that could not be read.
FieldText WordListQuery::rowText(qint64 index) const {
    const Row *r = row(index);
    return r ? r->text : std::nullopt;
}

std::optional<qint64> WordListQuery::rowCode(qint64 index) const {
    const Row *r = row(index);
    return r ? r->code : std::nullopt;
}

QVariant WordListQuery::fieldValue(const Field &field) const {
    const Row *r = row(m_current);
    if (!r)
        return {};
    if (&field == m_codeField)
        return r->code ? QVariant(*r->code) : QVariant();
    if (&field == m_textField)
        return r->text ? QVariant(*r->text) : QVariant();
    return {};
}

bool WordListQuery::locatePrefix(const QByteArray &key) {
    if (!m_open || m_rowCount == 0)
        return false;
    // Answered from the row count alone, without asking the store.
    if (key.isEmpty()) {
        makeCurrent(0);
        return true;
    }
    return moveTo(
        [&] { return firstPosition(std::string_view(key.constData(), size_t(key.size())), false); });
}

bool WordListQuery::locateCode(qint64 code) {
    if (!m_open)
        return false;
    return moveTo([&] {
        // The read gives an optional inside an optional: the outer one is empty during an outage,
        // the inner one when no row has the code. value_or() folds both into "not found".
        return m_connection->read([&](DictionaryStore &store) { return store.positionOfCode(m_table, code); })
            .value_or(std::nullopt);
    });
}

bool WordListQuery::locateFolded(const QByteArray &foldedKey) {
    if (!m_open || m_rowCount == 0)
        return false;
    return moveTo([&] {
        return firstPosition(std::string_view(foldedKey.constData(), size_t(foldedKey.size())), true);
    });
}

QStringList WordListQuery::suggestions(const QString &typed) const {
    QStringList words;
    if (!m_open)
        return words;
    const std::u16string_view text(reinterpret_cast<const char16_t *>(typed.utf16()), size_t(typed.size()));
    try {
        // While the store is away there are none (the outage was told once).
        const std::vector<Suggestion> found =
            m_connection->read([&](DictionaryStore &store) { return store.suggest(m_table, text); })
                .value_or(std::vector<Suggestion>());
        for (const Suggestion &s : found)
            words << readCharacterField(QByteArray::fromStdString(s.bytes)).value_or(QString());
    } catch (const StoreError &e) {
        fail(e);
    }
    return words;
}

// Asks for a single hit, as only the first in order matters; its position is the rank that
// moveTo() makes current.
std::optional<qint64> WordListQuery::firstPosition(std::string_view key, bool folded) {
    const std::vector<HeadwordHit> hits =
        m_connection
            ->read([&](DictionaryStore &store) {
                return folded ? store.findFolded(m_table, key, Match::Prefix, 1)
                              : store.find(m_table, key, Match::Prefix, 1);
            })
            .value_or(std::vector<HeadwordHit>());
    return hits.empty() ? std::nullopt : std::optional<qint64>(hits.front().position);
}

bool WordListQuery::moveTo(const std::function<std::optional<qint64>()> &search) {
    std::optional<qint64> found;
    try {
        // The search finishes before anything changes, so a miss or a failure leaves the current
        // row alone.
        found = search();
    } catch (const StoreError &e) {
        fail(e);
    }
    if (!found)
        return false;
    makeCurrent(*found);
    return true;
}

} // namespace store
