// A sorted word list (`Tbtxt`, `TbtxtTJ`): every headword of one dictionary table with its code, ascending by
// the headword's bytes. Rows are addressed by rank and fetched in blocks on demand, so opening costs the same
// at a hundred rows as at a million, and a prefix search is one index seek.
#pragma once

#include "store/core/dictionarystore.h"
#include "store/datamodule/dataset.h"

#include <QByteArray>
#include <QStringList>
#include <functional>
#include <list>
#include <unordered_map>

namespace store {

class StoreConnection;

class WordListQuery : public Dataset {
    Q_OBJECT
public:
    // Field object names differ per query; they are part of the data module's interface.
    WordListQuery(const QString &objectName, DictTable table, StoreConnection *connection,
                  const QString &codeFieldName, const QString &textFieldName, QObject *parent = nullptr);

    void open() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    void first() override;
    bool hasCurrent() const override { return m_current >= 0; }
    QVariant fieldValue(const Field &field) const override;

    // The headword's code and text.
    Field *codeField() const { return m_codeField; }
    Field *textField() const { return m_textField; }

    qint64 rowCount() const { return m_rowCount; }
    qint64 currentRow() const { return m_current; }
    // Makes a row current (a user moving through the list); out-of-range rows are ignored.
    void setCurrentRow(qint64 row);

    FieldText rowText(qint64 row) const;
    std::optional<qint64> rowCode(qint64 row) const;

    // The first row in list order whose headword bytes begin with the key, made current; false and no change
    // otherwise. An empty key matches the first row.
    bool locatePrefix(const QByteArray &key);
    // The first row whose code equals the key, made current; false and no change otherwise.
    bool locateCode(qint64 code);
    // The row whose folded headword begins with the folded key bytes (the smallest such folded form, the
    // first in list order among equal ones), made current; false and no change otherwise, and always false
    // for a store whose list has no folded keys.
    bool locateFolded(const QByteArray &foldedKey);

    // Up to five headwords closest to the typed text (suggestions.h), as the list shows them; none for a
    // store without the index of near spellings.
    QStringList suggestions(const QString &typed) const;

private:
    struct Row {
        FieldText text;
        std::optional<qint64> code;
    };
    struct Block {
        std::vector<Row> rows;
        std::list<qint64>::iterator age;
    };
    const Row *row(qint64 index) const;
    void makeCurrent(qint64 row);
    // Makes the row the search gives current; false and no change when it gives none.
    bool moveTo(const std::function<std::optional<qint64>()> &search);
    // The first headword by the key bytes or folded letters; nothing while the store is away (told once).
    std::optional<qint64> firstPosition(std::string_view key, bool folded);

    DictTable m_table;
    StoreConnection *m_connection;
    Field *m_codeField;
    Field *m_textField;
    bool m_open = false;
    qint64 m_rowCount = 0;
    qint64 m_current = -1;
    mutable std::unordered_map<qint64, Block> m_blocks;
    mutable std::list<qint64> m_ages; // most recently used block first
};

} // namespace store
