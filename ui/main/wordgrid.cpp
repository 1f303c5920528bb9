#include "ui/main/wordgrid.h"

#include "store/datamodule/wordlistquery.h"
#include "ui/main/wordlistmodel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

WordGrid::WordGrid(WordListModel *model, QWidget *parent) : QTableView(parent), m_model(model) {
    setObjectName(QStringLiteral("TntDBGrid1"));
    setModel(model);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(false);
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setColumnWidth(0, 310);
    updateRowHeight();

    connect(model, &WordListModel::listChanged, this, [this] {
        if (m_model->list())
            connect(m_model->list(), &store::Dataset::currentChanged, this, &WordGrid::datasetMoved,
                    Qt::UniqueConnection);
        followDataset(false);
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { followDataset(false); });
    if (model->list())
        connect(model->list(), &store::Dataset::currentChanged, this, &WordGrid::datasetMoved,
                Qt::UniqueConnection);
}

void WordGrid::datasetMoved() {
    followDataset(true);
}

int WordGrid::rowHeightPx() const {
    return verticalHeader()->defaultSectionSize();
}

void WordGrid::updateRowHeight() {
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 3);
}

void WordGrid::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange)
        updateRowHeight();
    QTableView::changeEvent(event);
}

int WordGrid::visibleRowCount() const {
    return qMax(1, viewport()->height() / qMax(1, rowHeightPx()));
}

int WordGrid::topRow() const {
    return verticalScrollBar()->value();
}

qint64 WordGrid::windowTop(qint64 row, qint64 rowCount, int visible) {
    const qint64 top = row - (visible - 1) / 2;
    return qMax<qint64>(0, qMin<qint64>(top, rowCount - visible));
}

void WordGrid::followDataset(bool centre) {
    store::WordListQuery *list = m_model->list();
    if (m_syncing || !list)
        return;
    m_syncing = true;
    const qint64 row = list->currentRow();
    if (row >= 0) {
        const QModelIndex index = m_model->index(int(row), 0);
        selectionModel()->setCurrentIndex(index,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        if (centre)
            verticalScrollBar()->setValue(int(windowTop(row, list->rowCount(), visibleRowCount())));
        else
            scrollTo(index);
    } else {
        selectionModel()->clear();
    }
    m_syncing = false;
}

void WordGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    QTableView::currentChanged(current, previous);
    if (m_syncing || !current.isValid() || !m_model->list())
        return;
    m_syncing = true;
    m_model->list()->setCurrentRow(current.row());
    m_syncing = false;
}

void WordGrid::keyboardSearch(const QString &) {
    // Letters typed in the list go nowhere: the search box is where words are typed.
}

void WordGrid::keyPressEvent(QKeyEvent *event) {
    emit keyDown(event);
    QTableView::keyPressEvent(event);
    if (!event->text().isEmpty())
        emit keyPressed(event->text());
}

void WordGrid::wheelEvent(QWheelEvent *event) {
    // Like a data grid, each wheel step moves the current row by one; the owner sees an upward step first,
    // while the row it is about to leave is still current.
    m_wheelAccumulator += event->angleDelta().y();
    while (qAbs(m_wheelAccumulator) >= QWheelEvent::DefaultDeltasPerStep) {
        const bool up = m_wheelAccumulator > 0;
        m_wheelAccumulator += up ? -QWheelEvent::DefaultDeltasPerStep : QWheelEvent::DefaultDeltasPerStep;
        if (up)
            emit wheelUp();
        const QModelIndex current = currentIndex();
        const int row = (current.isValid() ? current.row() : 0) + (up ? -1 : 1);
        if (row >= 0 && row < model()->rowCount())
            setCurrentIndex(model()->index(row, 0));
    }
    event->accept();
}

void WordGrid::mouseReleaseEvent(QMouseEvent *event) {
    QTableView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        emit cellClicked();
}

void WordGrid::mouseDoubleClickEvent(QMouseEvent *event) {
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        emit doubleClicked();
}
