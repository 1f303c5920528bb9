/*
 * Routes a search to the word list or article query behind a Dataset, chosen by its run-time type
 * and the kind of the field. Text keys are encoded to the field's size before the query compares
 * them, and code keys become integers.
 */
#include "store/datamodule/locate.h"

#include "store/datamodule/articlequery.h"
#include "store/datamodule/wordlistquery.h"

#include <stdexcept>

namespace store {

namespace {
// A text key must fit 32 bits: "2147483647" passes, "2147483648" and "12a" throw. The range check
// does not apply to keys that already arrive as numbers.
qint64 integerKey(const Field &field, const QVariant &key) {
    if (key.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 value = key.toString().toLongLong(&ok, 10);
        if (!ok || value < INT32_MIN || value > INT32_MAX)
            throw std::invalid_argument(
                QStringLiteral("Invalid value for field '%1'").arg(field.fieldName()).toStdString());
        return value;
    }
    return key.toLongLong();
}
} // namespace

bool LocateKey(Dataset &dataset, const QString &fieldName, const QVariant &key, bool partialKey) {
    Field *field = dataset.fieldByName(fieldName);
    if (!field)
        throw std::invalid_argument(
            QStringLiteral("%1: Field '%2' not found").arg(dataset.objectName(), fieldName).toStdString());

    if (auto *list = qobject_cast<WordListQuery *>(&dataset)) {
        if (field->isText())
            return list->locatePrefix(encodeFieldKey(key.toString(), field->size(), partialKey));
        return list->locateCode(integerKey(*field, key));
    }
    // Articles can be searched by code only; a text field falls through to the exception below.
    if (auto *articles = qobject_cast<ArticleQuery *>(&dataset)) {
        if (!field->isText())
            return articles->locateCode(integerKey(*field, key));
    }
    throw std::invalid_argument(
        QStringLiteral("%1: cannot search on field '%2'").arg(dataset.objectName(), fieldName).toStdString());
}

bool LocateFolded(Dataset &dataset, const QString &foldedText) {
    auto *list = qobject_cast<WordListQuery *>(&dataset);
    if (!list)
        return false;
    // The final true marks the key as partial, so part of a headword is enough.
    return list->locateFolded(encodeFieldKey(foldedText, list->textField()->size(), true));
}

} // namespace store
