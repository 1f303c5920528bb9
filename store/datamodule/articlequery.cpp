/*
 * Keeps one current row of a dictionary table, known by its code, and gives out its fields.
 * Opening moves to the first code only; the row's bytes are read when a field other than the code
 * is first asked for. Locating a code reads the row at once and keeps its bytes. Both ways share
 * the current code and the loaded flag, which must change together, or a field would show another
 * row's bytes.
 */
#include "store/datamodule/articlequery.h"

#include "store/core/letterfold.h"
#include "store/core/storedtext.h"
#include "store/datamodule/storeconnection.h"

namespace store {

ArticleQuery::ArticleQuery(const QString &objectName, DictTable table, StoreConnection *connection,
                           const FieldNames &names, QObject *parent)
    : Dataset(objectName, parent), m_table(table), m_connection(connection) {
    m_wrdField = addField(names.wrd, QStringLiteral("wrd"), Field::Kind::Text, kHeadwordFieldSize);
    m_textField = addField(names.text, QStringLiteral("TExt"), Field::Kind::Memo);
    m_codeField = addField(names.code, QStringLiteral("Code"), Field::Kind::AutoInc);
    connection->registerDataset(this);
}

void ArticleQuery::open() {
    if (m_open)
        return;
    // Set before the move to the first row, which does nothing while the dataset is closed.
    m_open = true;
    try {
        first();
    } catch (const StoreError &e) {
        close();
        fail(e);
    }
    emit reset();
}

void ArticleQuery::close() {
    m_currentCode.reset();
    m_loaded = false;
    // Taken before the flag is cleared, so a second close emits no reset.
    const bool wasOpen = m_open;
    m_open = false;
    if (wasOpen)
        emit reset();
}

void ArticleQuery::first() {
    if (!m_open)
        return;
    // The outer optional is empty when nothing could be read, the inner one when there is no first
    // code; both end as nullopt, and the current row stays as it was.
    const std::optional<std::int64_t> code =
        m_connection->read([&](DictionaryStore &store) { return store.firstCode(m_table); })
            .value_or(std::nullopt);
    if (code) {
        m_currentCode = *code;
        m_loaded = false;
        emit currentChanged();
    }
}

bool ArticleQuery::locateCode(qint64 code) {
    if (!m_open)
        return false;
    std::optional<DictionaryStore::Row> found;
    try {
        found = m_connection->read([&](DictionaryStore &store) { return store.row(m_table, code); })
                    .value_or(std::nullopt);
    } catch (const StoreError &e) {
        fail(e);
    }
    // The current row and its loaded bytes are still untouched here, so a failed search does not
    // move the dataset.
    if (!found)
        return false;
    m_currentCode = code;
    // The row just read is the current one's: no second read, which could meet another dictionary.
    m_wrd = found->headword ? std::optional(QByteArray::fromStdString(*found->headword)) : std::nullopt;
    m_text = found->article ? std::optional(QByteArray::fromStdString(*found->article)) : std::nullopt;
    m_loaded = true;
    emit currentChanged();
    return true;
}

std::optional<qint64> ArticleQuery::codeOfHeadword(const QString &headword) {
    if (!m_open)
        return std::nullopt;
    const std::u16string typed(reinterpret_cast<const char16_t *>(headword.utf16()), size_t(headword.size()));
    const std::string key = encodeStoredKey(typed, kHeadwordFieldSize, true);
    const std::string folded = encodeStoredKey(foldLetters(typed), kHeadwordFieldSize, true);
    std::optional<std::int64_t> code;
    try {
        code =
            m_connection
                ->read([&](DictionaryStore &store) -> std::optional<std::int64_t> {
                    // The spelling as typed goes first; the folded form is tried only when no
                    // headword equals it.
                    if (const auto hits = store.find(m_table, key, Match::Exact, 1); !hits.empty())
                        return hits.front().code;
                    if (const auto hits = store.findFolded(m_table, folded, Match::Exact, 1); !hits.empty())
                        return hits.front().code;
                    return std::nullopt;
                })
                .value_or(std::nullopt);
    } catch (const StoreError &e) {
        fail(e);
    }
    return code;
}

void ArticleQuery::loadCurrent() const {
    if (m_loaded || !m_currentCode)
        return;
    // Cleared first, so that a code without a row cannot show the previous row's bytes.
    m_wrd.reset();
    m_text.reset();
    try {
        const std::optional<std::optional<DictionaryStore::Row>> read =
            m_connection->read([&](DictionaryStore &store) { return store.row(m_table, *m_currentCode); });
        // Not read while the store is away: asked for again next time.
        if (!read)
            return;
        if (*read) {
            if ((*read)->headword)
                m_wrd = QByteArray::fromStdString(*(*read)->headword);
            if ((*read)->article)
                m_text = QByteArray::fromStdString(*(*read)->article);
        }
    } catch (const StoreError &e) {
        fail(e);
    }
    // A code without a row counts as loaded too, with both values null, and is not looked up again
    // for each field.
    m_loaded = true;
}

QVariant ArticleQuery::fieldValue(const Field &field) const {
    if (!m_currentCode)
        return {};
    // The code is already held, so it is answered without a read.
    if (&field == m_codeField)
        return QVariant(*m_currentCode);
    loadCurrent();
    const FieldText text = (&field == m_wrdField) ? readCharacterField(m_wrd) : readMemoField(m_text);
    return text ? QVariant(*text) : QVariant();
}

} // namespace store
