#include "store/datamodule/settingstable.h"

#include "store/core/storecodes.h"
#include "store/datamodule/writerlock.h"

#include "store/datamodule/storeconnection.h"
#include "store/server/serverstore.h"

namespace store {

namespace {
const QString kLangColumn = QStringLiteral("Lang");

// Column names come from the table itself, never from outside; quoting keeps any odd name an identifier.
QByteArray quotedIdentifier(const QString &name) {
    QByteArray id = name.toUtf8();
    id.replace('"', "\"\"");
    return '"' + id + '"';
}

QVariant columnValue(const SqlStatement &q, int column) {
    if (q.isNull(column))
        return {};
    if (q.isInteger(column))
        return QVariant(q.int64(column));
    return QVariant(QString::fromUtf8(q.bytes(column)));
}
} // namespace

SettingsTable::SettingsTable(const QString &objectName, StoreConnection *connection, QObject *parent)
    : Dataset(objectName, parent), m_connection(connection) {
    connection->registerDataset(this);
}

void SettingsTable::open() {
    if (m_open)
        return;
    clearFields();
    if (m_connection->isServer()) {
        // On a server each login role has its own settings row; the program reads and writes its Lang.
        addField(kLangColumn, kLangColumn, Field::Kind::Integer);
        m_open = true;
        try {
            first();
        } catch (const StoreError &e) {
            close();
            fail(e);
        }
        emit reset();
        return;
    }
    try {
        SqlStatement columns = m_connection->database().prepare("PRAGMA table_info(Setups)");
        while (columns.step()) {
            const QString name = QString::fromUtf8(columns.bytes(1));
            addField(name, name, Field::Kind::Integer);
        }
        if (fields().empty())
            throw StoreError(1, QStringLiteral("no such table: Setups"));
        m_open = true;
        first();
    } catch (const StoreError &e) {
        close();
        fail(e);
    }
    emit reset();
}

void SettingsTable::close() {
    const bool wasOpen = m_open;
    m_open = false;
    m_editing = false;
    m_rowid.reset();
    m_values.clear();
    m_pending.clear();
    if (wasOpen)
        emit reset();
}

void SettingsTable::first() {
    if (!m_open)
        return;
    m_rowid.reset();
    m_values.clear();
    if (m_connection->isServer()) {
        const std::optional<std::optional<int>> lang =
            m_connection->onServer([](server::PgConnection &db) { return server::savedLanguage(db); });
        if (lang && *lang) {
            m_rowid = 0; // the role's own row
            m_values.insert(kLangColumn, QVariant(qint64(**lang)));
        }
        emit currentChanged();
        return;
    }
    SqlStatement q = m_connection->database().prepare("SELECT rowid, * FROM Setups ORDER BY rowid LIMIT 1");
    if (q.step()) {
        m_rowid = q.int64(0);
        for (int c = 1; c < q.columnCount(); ++c)
            m_values.insert(q.columnName(c), columnValue(q, c));
    }
    emit currentChanged();
}

QVariant SettingsTable::fieldValue(const Field &field) const {
    if (m_editing && m_pending.contains(field.fieldName()))
        return m_pending.value(field.fieldName());
    return m_values.value(field.fieldName());
}

void SettingsTable::edit() {
    if (!m_open)
        fail(StoreError(1, QStringLiteral("Cannot edit a closed dataset")));
    m_editing = true;
    m_pending.clear();
}

void SettingsTable::setFieldValue(const QString &fieldName, const QVariant &value) {
    Field *f = fieldByName(fieldName);
    if (!m_editing || !f)
        fail(StoreError(1, QStringLiteral("Field '%1' not found").arg(fieldName)));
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
    if (m_connection->isServer()) {
        const QVariant value = m_pending.value(kLangColumn);
        m_editing = false;
        m_pending.clear();
        if (value.isValid()) {
            try {
                m_connection->onServer([&](server::PgConnection &db) {
                    server::saveLanguage(db, int(value.toLongLong()));
                    return true;
                });
            } catch (const StoreError &e) {
                fail(e);
            }
        }
        first();
        return;
    }
    SqlDatabase &db = m_connection->database();
    try {
        // The tools' writers (an import replaces the whole file) take the same lock; a save made while one
        // runs would be lost with the file it went to. Without a lock file (a directory this user cannot
        // write) the write goes ahead and the store itself says whether it can be made.
        WriterLock::Failure failure;
        const WriterLock lock = WriterLock::take(m_connection->connectPath(), 2000, {}, &failure);
        if (failure.busy)
            throw StoreError(kStoreBusy,
                             QStringLiteral("the store %1 is being changed by another program (process %2); "
                                            "try again when it has finished")
                                 .arg(m_connection->connectPath())
                                 .arg(failure.holder));
        // Under the lock no import can rename a new store into place; one that did so before leaves this
        // connection on a file nobody will open again, and a value written there would be lost unseen.
        if (m_connection->storeReplaced())
            throw StoreError(
                1, QStringLiteral("the store %1 was replaced by another program after it was opened; "
                                  "nothing was written")
                       .arg(m_connection->connectPath()));
        db.exec("BEGIN IMMEDIATE");
        try {
            QByteArray statement;
            QList<QVariant> values;
            if (m_rowid) {
                QByteArrayList sets;
                for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
                    sets << quotedIdentifier(it.key()) + " = ?" + QByteArray::number(values.size() + 1);
                    values << it.value();
                }
                statement = "UPDATE Setups SET " + sets.join(", ") + " WHERE rowid = ?" +
                            QByteArray::number(values.size() + 1);
            } else {
                QByteArrayList names, marks;
                for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
                    names << quotedIdentifier(it.key());
                    values << it.value();
                    marks << "?" + QByteArray::number(values.size());
                }
                statement = names.isEmpty() ? QByteArray("INSERT INTO Setups DEFAULT VALUES")
                                            : "INSERT INTO Setups (" + names.join(", ") + ") VALUES (" +
                                                  marks.join(", ") + ")";
            }
            if (!m_rowid || !values.isEmpty()) {
                SqlStatement q = db.prepare(statement);
                int i = 1;
                for (const QVariant &v : values) {
                    if (!v.isValid())
                        q.bindNull(i);
                    else if (v.typeId() == QMetaType::QString)
                        q.bindText(i, v.toString());
                    else
                        q.bind(i, v.toLongLong());
                    ++i;
                }
                if (m_rowid)
                    q.bind(i, *m_rowid);
                q.step();
            }
            db.exec("COMMIT");
        } catch (const StoreError &) {
            try {
                db.exec("ROLLBACK");
            } catch (const StoreError &) {
            }
            throw;
        }
    } catch (const StoreError &e) {
        m_editing = false;
        m_pending.clear();
        fail(e);
    }
    m_editing = false;
    m_pending.clear();
    first();
}

} // namespace store
