/*
 * Presents the word list currently behind a data source as a one-column table. Row counts and
 * texts are read from the bound list on request, with no copy kept here. A new dataset or a reset
 * of the bound list makes views start over.
 */
#include "ui/main/wordlistmodel.h"

#include "store/datamodule/datasource.h"
#include "store/datamodule/wordlistquery.h"

#include <exception>
#include <limits>

WordListModel::WordListModel(store::DataSource *source, QObject *parent)
    : QAbstractTableModel(parent), m_source(source) {
    connect(source, &store::DataSource::datasetChanged, this, &WordListModel::rebind);
    rebind();
}

void WordListModel::rebind() {
    beginResetModel();
    // Otherwise a replaced list that lives on would keep resetting this model, and rebinding the
    // same list would double its connection.
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    // Null for a missing dataset or one of another type; the model then has zero rows.
    m_list = qobject_cast<store::WordListQuery *>(m_source->dataset());
    if (m_list)
        connect(m_list, &store::Dataset::reset, this, [this] {
            beginResetModel();
            endResetModel();
        });
    endResetModel();
    // Sent after the reset ends, so listeners can already query the new rows.
    emit listChanged();
}

int WordListModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid() || !m_list)
        return 0;
    // A count of 3,000,000,000 becomes 2,147,483,647, since Qt row numbers are int.
    return int(qMin<qint64>(m_list->rowCount(), std::numeric_limits<int>::max()));
}

int WordListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant WordListModel::data(const QModelIndex &index, int role) const {
    if (!m_list || !index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    // A null headword shows as an empty cell; a row the store fails to hand over shows as one too (painting
    // must never be interrupted by an error).
    try {
        return m_list->rowText(index.row()).value_or(QString());
    } catch (const std::exception &) {
        return QString();
    }
}

QVariant WordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section == 0)
        return m_columnTitle;
    return {};
}

Qt::ItemFlags WordListModel::flags(const QModelIndex &index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
