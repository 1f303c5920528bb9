// An article query (`tbtjtext`, `tbRUtext`): one dictionary table in its natural order, searched by code.
// Only the current row's headword and article are read, and only when asked for.
#pragma once

#include "store/core/tablenames.h"
#include "store/datamodule/dataset.h"

namespace store {

class StoreConnection;

class ArticleQuery : public Dataset {
    Q_OBJECT
public:
    struct FieldNames {
        QString wrd, text, code; // field object names of this query
    };
    ArticleQuery(const QString &objectName, DictTable table, StoreConnection *connection,
                 const FieldNames &names, QObject *parent = nullptr);

    void open() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    void first() override;
    bool hasCurrent() const override { return m_currentCode.has_value(); }
    QVariant fieldValue(const Field &field) const override;

    // The current row's headword, article and code.
    Field *wrdField() const { return m_wrdField; }
    Field *textField() const { return m_textField; }
    Field *codeField() const { return m_codeField; }

    // Makes the row with this code current; false and no change when there is none.
    bool locateCode(qint64 code);
    // The code of the headword in this query's direction: the first row holding it as typed, else folded as
    // the search box folds; nullopt when the direction has no such headword.
    std::optional<qint64> codeOfHeadword(const QString &headword);

private:
    void loadCurrent() const;

    DictTable m_table;
    StoreConnection *m_connection;
    Field *m_wrdField;
    Field *m_textField;
    Field *m_codeField;
    bool m_open = false;
    std::optional<qint64> m_currentCode;
    mutable bool m_loaded = false;
    mutable std::optional<QByteArray> m_wrd;
    mutable std::optional<QByteArray> m_text;
};

} // namespace store
