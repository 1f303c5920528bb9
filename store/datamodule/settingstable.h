// The settings table (`tbSetups`): the user's settings row of the store, its columns taken from the store
// when it opens. The one place the program writes to the store: edit (or append) and post.
#pragma once

#include "store/datamodule/dataset.h"

#include <QHash>

namespace store {

class StoreConnection;

class SettingsTable : public Dataset {
    Q_OBJECT
public:
    SettingsTable(const QString &objectName, StoreConnection *connection, QObject *parent = nullptr);

    void open() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    void first() override;
    bool hasCurrent() const override { return m_hasRow; }
    QVariant fieldValue(const Field &field) const override;

    // Puts the current row into edit mode; on an empty table a new row is appended instead.
    void edit();
    // Sets a field of the row being edited; the name must be one of the table's columns.
    void setFieldValue(const QString &fieldName, const QVariant &value);
    // Writes the edited row in one transaction; throws StoreError (the row keeps its old values on disk).
    void post();

    // `Lang`, the saved interface language, of the current row: nullopt without a row or the column, for a
    // null and for a value that is not an integer.
    std::optional<qint64> lang() const;
    // Sets `Lang` of the row being edited.
    void setLang(qint64 value);

private:
    StoreConnection *m_connection;
    bool m_open = false;
    bool m_editing = false;
    bool m_hasRow = false;
    QHash<QString, QVariant> m_values;  // by column name as the table spells it
    QHash<QString, QVariant> m_pending; // edited values not yet posted
};

} // namespace store
