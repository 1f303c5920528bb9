/*
 * Implements the parts common to all datasets: the list of fields, lookup by name and error
 * reporting. A Field holds no value of its own; each read goes through its dataset's fieldValue,
 * so it follows the current record.
 */
#include "store/datamodule/dataset.h"

#include "store/file/storeerror.h"

namespace store {

Field::Field(const QString &objectName, const QString &fieldName, Kind kind, int size, Dataset *dataset)
    : QObject(dataset), m_fieldName(fieldName), m_kind(kind), m_size(size), m_dataset(dataset) {
    setObjectName(objectName);
}

QVariant Field::value() const {
    return m_dataset->fieldValue(*this);
}

FieldText Field::asText() const {
    const QVariant v = value();
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

// Text that reads as a number converts too: "12" gives 12, "abc" gives nullopt.
std::optional<qint64> Field::asInteger() const {
    const QVariant v = value();
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

Dataset::Dataset(const QString &objectName, QObject *parent) : QObject(parent) {
    setObjectName(objectName);
}

Field *Dataset::fieldByName(const QString &name) const {
    for (Field *f : m_fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

Field *Dataset::addField(const QString &objectName, const QString &fieldName, Field::Kind kind, int size) {
    auto *f = new Field(objectName, fieldName, kind, size, this);
    m_fields.push_back(f);
    return f;
}

// Deletes the field objects, so pointers obtained earlier from addField or fieldByName must not be
// used afterwards.
void Dataset::clearFields() {
    for (Field *f : m_fields)
        delete f;
    m_fields.clear();
}

void Dataset::fail(const StoreError &error) const {
    throw error.withComponent(objectName());
}

} // namespace store
