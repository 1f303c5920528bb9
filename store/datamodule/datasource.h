// A data source (`srWd`, `dsTxt`): names the dataset that the controls bound to it show. Rebinding tells
// them.
#pragma once

#include <QObject>

namespace store {

class Dataset;

class DataSource : public QObject {
    Q_OBJECT
public:
    DataSource(const QString &objectName, Dataset *dataset, QObject *parent = nullptr)
        : QObject(parent), m_dataset(dataset) {
        setObjectName(objectName);
    }

    Dataset *dataset() const { return m_dataset; }
    void setDataset(Dataset *dataset) {
        if (dataset == m_dataset)
            return;
        m_dataset = dataset;
        emit datasetChanged();
    }

signals:
    void datasetChanged();

private:
    Dataset *m_dataset;
};

} // namespace store
