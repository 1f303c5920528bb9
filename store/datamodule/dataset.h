// A dataset of the data module: an open/closed result set with a current record and named field objects.
// Field names match without regard to case. Errors are StoreError prefixed with the dataset's name.
#pragma once

#include "store/file/utf8field.h"

#include <QObject>
#include <QVariant>
#include <optional>
#include <vector>

namespace store {

class Dataset;

// One column of a dataset as the program sees it; reads the dataset's current record.
class Field : public QObject {
    Q_OBJECT
public:
    enum class Kind { AutoInc, Integer, Text, Memo };

    Field(const QString &objectName, const QString &fieldName, Kind kind, int size, Dataset *dataset);

    const QString &fieldName() const { return m_fieldName; }
    Kind kind() const { return m_kind; }
    int size() const { return m_size; }
    bool isText() const { return m_kind == Kind::Text || m_kind == Kind::Memo; }

    // The current record's value: an invalid QVariant for null, else QString or qint64.
    QVariant value() const;
    FieldText asText() const;
    std::optional<qint64> asInteger() const;

private:
    QString m_fieldName;
    Kind m_kind;
    int m_size;
    Dataset *m_dataset;
};

class Dataset : public QObject {
    Q_OBJECT
public:
    explicit Dataset(const QString &objectName, QObject *parent = nullptr);

    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Moves to the first record in the dataset's order (no record when empty).
    virtual void first() = 0;
    virtual bool hasCurrent() const = 0;

    Field *fieldByName(const QString &name) const;
    const std::vector<Field *> &fields() const { return m_fields; }

    // The current record's value of one of this dataset's fields (see Field::value).
    virtual QVariant fieldValue(const Field &field) const = 0;

signals:
    // The current record changed: bound controls show it.
    void currentChanged();
    // The dataset opened, closed or was rebuilt: bound controls reload.
    void reset();

protected:
    Field *addField(const QString &objectName, const QString &fieldName, Field::Kind kind, int size = 0);
    void clearFields();
    // Rethrows a store error with this dataset's name in front, as every dataset reports it.
    [[noreturn]] void fail(const class StoreError &error) const;

private:
    std::vector<Field *> m_fields;
};

} // namespace store
