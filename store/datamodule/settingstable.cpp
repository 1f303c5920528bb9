/*
 * Keeps one settings row in memory and writes edits back through the connection. open builds the
 * fields from the store's columns and first loads the row into m_values. Edits need edit, then
 * setFieldValue or setLang, then post; until post they sit in m_pending, and reads see them ahead
 * of the loaded values.
 */
#include "store/datamodule/settingstable.h"

#include "store/datamodule/storeconnection.h"

namespace store {

namespace {
const QString kLangColumn = QStringLiteral("Lang");

QVariant variantOf(const SettingValue &value) {
    if (const auto *number = std::get_if<std::int64_t>(&value))
        return QVariant(qint64(*number));
    if (const auto *text = std::get_if<std::string>(&value))
        return QVariant(QString::fromStdString(*text));
    // A null setting becomes an invalid QVariant, which Field reads as null.
    return {};
}

SettingValue settingOf(const QVariant &value) {
    if (!value.isValid())
        return std::monostate();
    if (value.typeId() == QMetaType::QString)
        return value.toString().toStdString();
    return std::int64_t(value.toLongLong());
}
} // namespace

SettingsTable::SettingsTable(const QString &objectName, StoreConnection *connection, QObject *parent)
    : Dataset(objectName, parent), m_connection(connection) {
    connection->registerDataset(this);
}

void SettingsTable::open() {
    if (m_open)
        return;
    // close leaves the field objects in place, so the previous set is removed here before the
    // columns are read again.
    clearFields();
    try {
        const std::vector<std::string> columns =
            m_connection->read([](DictionaryStore &store) { return store.settingsColumns(); })
                .value_or(std::vector<std::string>());
        for (const std::string &column : columns) {
            const QString name = QString::fromStdString(column);
            // Every field is declared Integer whatever the column holds; the value itself keeps
            // its stored type, so text still comes back as a QString.
            addField(name, name, Field::Kind::Integer);
        }
        // Must be set before first, which returns at once on a closed dataset.
        m_open = true;
        first();
    } catch (const StoreError &e) {
        // Clears a half-finished open before the error leaves; reset is emitted here only if
        // m_open had already been set.
        close();
        fail(e);
    }
    emit reset();
}

void SettingsTable::close() {
    const bool wasOpen = m_open;
    m_open = false;
    m_editing = false;
    m_hasRow = false;
    m_values.clear();
    m_pending.clear();
    if (wasOpen)
        emit reset();
}

void SettingsTable::first() {
    if (!m_open)
        return;
    m_hasRow = false;
    m_values.clear();
    const std::optional<std::optional<SettingsRow>> row =
        m_connection->read([](DictionaryStore &store) { return store.settingsRow(); });
    // Two levels of optional: the outer one is empty when read gave no result, the inner one when
    // the table has no row. Either way the dataset has no current record.
    if (row && *row) {
        m_hasRow = true;
        for (const auto &[column, value] : **row)
            m_values.insert(QString::fromStdString(column), variantOf(value));
    }
    emit currentChanged();
}

QVariant SettingsTable::fieldValue(const Field &field) const {
    if (m_editing && m_pending.contains(field.fieldName()))
        return m_pending.value(field.fieldName());
    // A column without a loaded value gives an invalid QVariant, the same as null.
    return m_values.value(field.fieldName());
}

void SettingsTable::edit() {
    if (!m_open)
        fail(StoreError(1, QStringLiteral("Cannot edit a closed dataset")));
    m_editing = true;
    // Calling edit again drops changes that were not posted.
    m_pending.clear();
}

void SettingsTable::setFieldValue(const QString &fieldName, const QVariant &value) {
    Field *f = fieldByName(fieldName);
    if (!m_editing || !f)
        fail(StoreError(1, QStringLiteral("Field '%1' not found").arg(fieldName)));
    // Stored under the column's own spelling, so setting "lang" fills "Lang" and fieldValue finds
    // it.
    m_pending.insert(f->fieldName(), value);
}

std::optional<qint64> SettingsTable::lang() const {
    const Field *field = fieldByName(kLangColumn);
    return field ? field->asInteger() : std::nullopt;
}

void SettingsTable::setLang(qint64 value) {
    setFieldValue(kLangColumn, value);
}

void SettingsTable::post() {
    if (!m_editing)
        return;
    SettingsRow changes;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        changes.emplace_back(it.key().toStdString(), settingOf(it.value()));
    // Edit mode ends before the write. If the write throws, the pending values are gone and reads
    // return the row as last loaded; another attempt has to start with edit.
    m_editing = false;
    m_pending.clear();
    try {
        m_connection->read([&](DictionaryStore &store) {
            store.writeSettings(changes);
            return true;
        });
    } catch (const StoreError &e) {
        fail(e);
    }
    // Reads the row back from the store, so m_values holds what was written, and emits
    // currentChanged.
    first();
}

} // namespace store
