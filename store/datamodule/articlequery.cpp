#include "store/datamodule/articlequery.h"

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
    try {
        SqlDatabase &db = m_connection->database();
        m_rowQuery = db.prepare(sql("SELECT wrd, text FROM %TABLE% WHERE code = ?1", m_table));
        m_existsQuery = db.prepare(sql("SELECT code FROM %TABLE% WHERE code = ?1", m_table));
        m_open = true;
        first();
    } catch (const StoreError &e) {
        close();
        fail(e);
    }
    emit reset();
}

void ArticleQuery::close() {
    m_rowQuery = SqlStatement();
    m_existsQuery = SqlStatement();
    m_currentCode.reset();
    m_loaded = false;
    const bool wasOpen = m_open;
    m_open = false;
    if (wasOpen)
        emit reset();
}

void ArticleQuery::first() {
    if (!m_open)
        return;
    SqlStatement q = m_connection->database().prepare(sql("SELECT min(code) FROM %TABLE%", m_table));
    if (q.step() && !q.isNull(0)) {
        m_currentCode = q.int64(0);
        m_loaded = false;
        emit currentChanged();
    }
}

bool ArticleQuery::locateCode(qint64 code) {
    if (!m_open)
        return false;
    bool found = false;
    try {
        m_existsQuery.bind(1, code);
        found = m_existsQuery.step();
        m_existsQuery.reset();
    } catch (const StoreError &e) {
        m_existsQuery.reset();
        fail(e);
    }
    if (!found)
        return false;
    m_currentCode = code;
    m_loaded = false;
    emit currentChanged();
    return true;
}

void ArticleQuery::loadCurrent() const {
    if (m_loaded || !m_currentCode)
        return;
    m_wrd.reset();
    m_text.reset();
    try {
        m_rowQuery.bind(1, *m_currentCode);
        if (m_rowQuery.step()) {
            if (!m_rowQuery.isNull(0))
                m_wrd = m_rowQuery.bytes(0);
            if (!m_rowQuery.isNull(1))
                m_text = m_rowQuery.bytes(1);
        }
        m_rowQuery.reset();
    } catch (const StoreError &e) {
        m_rowQuery.reset();
        fail(e);
    }
    m_loaded = true;
}

QVariant ArticleQuery::fieldValue(const Field &field) const {
    if (!m_currentCode)
        return {};
    if (&field == m_codeField)
        return QVariant(*m_currentCode);
    loadCurrent();
    const FieldText text = (&field == m_wrdField) ? readCharacterField(m_wrd) : readMemoField(m_text);
    return text ? QVariant(*text) : QVariant();
}

} // namespace store
