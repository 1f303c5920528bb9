#include "store/datamodule/wordlistquery.h"

#include "store/core/suggestions.h"
#include "store/datamodule/storeconnection.h"
#include "store/datamodule/wordindex.h"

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
    connection->registerDataset(this);
}

void WordListQuery::ensureList() {
    SqlDatabase &db = m_connection->database();
    if (wordListIsCurrent(db, m_table))
        return;
    // The dictionary table was changed after its list was built (or the list was never built): rebuild it,
    // inside the store when it can be written, else privately for this run.
    try {
        db.exec("BEGIN IMMEDIATE");
        rebuildWordList(db, m_table, ListPlacement::InStore);
        db.exec("COMMIT");
    } catch (const StoreError &) {
        try {
            db.exec("ROLLBACK");
        } catch (const StoreError &) {
        }
        rebuildWordList(db, m_table, ListPlacement::InMemory);
    }
}

void WordListQuery::open() {
    if (m_open)
        return;
    try {
        if (m_connection->isServer()) {
            // The server keeps its lists current itself (an import writes them with the table).
            m_serverSearch.emplace(m_connection->server(), m_table);
            m_rowCount =
                m_connection->onServer([this](server::PgConnection &) { return m_serverSearch->rowCount(); })
                    .value_or(0);
            m_open = true;
            m_current = m_rowCount > 0 ? 0 : -1;
            emit reset();
            return;
        }
        ensureList();
        SqlDatabase &db = m_connection->database();
        m_blockQuery = db.prepare(sql("SELECT wrd, code FROM %LIST% WHERE pos >= ?1 AND pos < ?2", m_table));
        // The list was made current above, in the store or privately.
        m_search.emplace(db.core(), m_table, WordListSearch::ListState::Current);
        SqlStatement count = db.prepare(sql("SELECT max(pos) FROM %LIST%", m_table));
        m_rowCount = (count.step() && !count.isNull(0)) ? count.int64(0) + 1 : 0;
    } catch (const StoreError &e) {
        close();
        fail(e);
    }
    m_open = true;
    m_current = m_rowCount > 0 ? 0 : -1;
    emit reset();
}

void WordListQuery::close() {
    m_blockQuery = SqlStatement();
    m_search.reset();
    m_serverSearch.reset();
    m_blocks.clear();
    m_ages.clear();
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

void WordListQuery::makeCurrent(qint64 row) {
    m_current = row;
    emit currentChanged();
}

const WordListQuery::Row *WordListQuery::row(qint64 index) const {
    if (!m_open || index < 0 || index >= m_rowCount)
        return nullptr;
    const qint64 blockNo = index / kBlockRows;
    auto it = m_blocks.find(blockNo);
    if (it == m_blocks.end()) {
        Block block;
        const qint64 start = blockNo * kBlockRows;
        block.rows.reserve(size_t(kBlockRows));
        if (m_serverSearch) {
            std::optional<std::vector<HeadwordHit>> hits;
            try {
                // Rows are read while painting, where no message may be shown: the search that follows tells.
                hits = m_connection->onServer(
                    [&](server::PgConnection &) { return m_serverSearch->rowsAt(start, kBlockRows); },
                    StoreConnection::Outage::Quiet);
            } catch (const StoreError &e) {
                fail(e);
            }
            // A block the server could not give is not kept: it is asked for again once the server is back.
            if (!hits)
                return nullptr;
            for (const HeadwordHit &hit : *hits)
                block.rows.push_back({readCharacterField(QByteArray::fromStdString(hit.bytes)),
                                      std::optional<qint64>(hit.code)});
        } else
            try {
                m_blockQuery.bind(1, start).bind(2, start + kBlockRows);
                while (m_blockQuery.step()) {
                    Row r;
                    if (!m_blockQuery.isNull(0))
                        r.text = readCharacterField(m_blockQuery.bytes(0));
                    if (!m_blockQuery.isNull(1))
                        r.code = m_blockQuery.int64(1);
                    block.rows.push_back(std::move(r));
                }
                m_blockQuery.reset();
            } catch (const StoreError &e) {
                m_blockQuery.reset();
                fail(e);
            }
        if (m_blocks.size() >= kMaxBlocks) {
            m_blocks.erase(m_ages.back());
            m_ages.pop_back();
        }
        m_ages.push_front(blockNo);
        block.age = m_ages.begin();
        it = m_blocks.emplace(blockNo, std::move(block)).first;
    } else if (it->second.age != m_ages.begin()) {
        m_ages.splice(m_ages.begin(), m_ages, it->second.age);
    }
    const qint64 offset = index - blockNo * kBlockRows;
    const auto &rows = it->second.rows;
    return offset < qint64(rows.size()) ? &rows[size_t(offset)] : nullptr;
}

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
    if (key.isEmpty()) {
        makeCurrent(0);
        return true;
    }
    return moveTo([&]() -> std::optional<qint64> {
        const std::vector<HeadwordHit> hits =
            search(std::string_view(key.constData(), size_t(key.size())), Match::Prefix, false);
        return hits.empty() ? std::nullopt : std::optional(hits.front().position);
    });
}

bool WordListQuery::locateCode(qint64 code) {
    if (!m_open)
        return false;
    if (m_serverSearch)
        return moveTo([&] {
            return m_connection
                ->onServer([&](server::PgConnection &) { return m_serverSearch->positionOfCode(code); })
                .value_or(std::nullopt);
        });
    return moveTo([&] { return m_search->positionOfCode(code); });
}

bool WordListQuery::locateFolded(const QByteArray &foldedKey) {
    if (!m_open || m_rowCount == 0)
        return false;
    return moveTo([&]() -> std::optional<qint64> {
        const std::vector<HeadwordHit> hits =
            search(std::string_view(foldedKey.constData(), size_t(foldedKey.size())), Match::Prefix, true);
        return hits.empty() ? std::nullopt : std::optional(hits.front().position);
    });
}

QStringList WordListQuery::suggestions(const QString &typed) const {
    QStringList words;
    if (!m_open)
        return words;
    const std::u16string_view text(reinterpret_cast<const char16_t *>(typed.utf16()), size_t(typed.size()));
    try {
        // The list was made current when the query opened, in the store or privately. While the server is
        // away there are none (the outage was told once).
        const std::vector<Suggestion> found =
            m_serverSearch
                ? m_connection
                      ->onServer([&](server::PgConnection &) { return m_serverSearch->suggest(text); })
                      .value_or(std::vector<Suggestion>())
                : suggestHeadwords(m_connection->database().core(), m_table, true, text);
        for (const Suggestion &s : found)
            words << readCharacterField(QByteArray::fromStdString(s.bytes)).value_or(QString());
    } catch (const EngineError &e) {
        fail(StoreError(e));
    }
    return words;
}

std::vector<HeadwordHit> WordListQuery::search(std::string_view key, Match match, bool folded) {
    if (!m_serverSearch)
        return folded ? m_search->findFolded(key, match, 1) : m_search->find(key, match, 1);
    // While the server is away a search finds nothing (the outage was told once).
    return m_connection
        ->onServer([&](server::PgConnection &) {
            return folded ? m_serverSearch->findFolded(key, match, 1) : m_serverSearch->find(key, match, 1);
        })
        .value_or(std::vector<HeadwordHit>());
}

bool WordListQuery::moveTo(const std::function<std::optional<qint64>()> &search) {
    std::optional<qint64> found;
    try {
        found = search();
    } catch (const EngineError &e) {
        fail(StoreError(e));
    } catch (const StoreError &e) {
        fail(e);
    }
    if (!found)
        return false;
    makeCurrent(*found);
    return true;
}

} // namespace store
