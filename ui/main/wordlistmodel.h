// Item model of the word list: one column, the field "Text" of whichever word list the data source `srWd`
// names. Rows are fetched from the dataset on demand, so a million rows cost nothing until they are shown.
#pragma once

#include "store/datamodule/datasource.h"
#include "store/datamodule/wordlistquery.h"

#include <QAbstractTableModel>
#include <QPointer>

class WordListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit WordListModel(store::DataSource *source, QObject *parent = nullptr);

    store::WordListQuery *list() const { return m_list; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The column's title text (kept for the language files; the list shows no title row).
    QString columnTitle() const { return m_columnTitle; }
    void setColumnTitle(const QString &title) { m_columnTitle = title; }

signals:
    // The data source now names another word list (the direction changed).
    void listChanged();

private:
    void rebind();

    store::DataSource *m_source;
    QPointer<store::WordListQuery> m_list;
    QString m_columnTitle = QStringLiteral("Text");
};
