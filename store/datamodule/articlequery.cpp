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
        if (m_connection->isServer()) {
            m_open = true;
            first();
            emit reset();
            return;
        }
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
    if (m_connection->isServer()) {
        const std::optional<std::int64_t> code =
            m_connection
                ->onServer([&](server::PgConnection &db) -> std::optional<std::int64_t> {
                    const server::PgResult r =
                        db.exec(sql("SELECT min(code) FROM %TABLE%", m_table), {}, true);
                    return r.rows() > 0 && !r.isNull(0, 0) ? std::optional(r.int64(0, 0)) : std::nullopt;
                })
                .value_or(std::nullopt);
        if (code) {
            m_currentCode = *code;
            m_loaded = false;
            emit currentChanged();
        }
        return;
    }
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
    if (m_connection->isServer()) {
        try {
            found = m_connection
                        ->onServer([&](server::PgConnection &db) {
                            return db.exec(sql("SELECT 1 FROM %TABLE% WHERE code = $1", m_table),
                                           {std::int64_t(code)})
                                       .rows() > 0;
                        })
                        .value_or(false);
        } catch (const StoreError &e) {
            fail(e);
        }
    } else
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
    if (m_connection->isServer()) {
        try {
            const bool read = m_connection
                                  ->onServer([&](server::PgConnection &db) {
                                      const server::PgResult r = db.exec(
                                          sql("SELECT wrd, text FROM %TABLE% WHERE code = $1", m_table),
                                          {std::int64_t(*m_currentCode)});
                                      if (r.rows() > 0) {
                                          if (!r.isNull(0, 0))
                                              m_wrd = QByteArray::fromStdString(std::string(r.bytes(0, 0)));
                                          if (!r.isNull(0, 1))
                                              m_text = QByteArray::fromStdString(std::string(r.bytes(0, 1)));
                                      }
                                      return true;
                                  })
                                  .value_or(false);
            // Not read while the server is away: asked for again next time.
            m_loaded = read;
        } catch (const StoreError &e) {
            fail(e);
        }
        return;
    }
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
