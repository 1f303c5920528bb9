// The word list control `TntDBGrid1`: a read-only single-column grid bound to the word list model. Keeps its
// current row and the dataset's current record in step, and after a search shows the match with (n − 1) div 2
// rows above it. Raw input events are offered to the owner before the grid handles them.
#pragma once

#include <QTableView>

class WordListModel;

class WordGrid : public QTableView {
    Q_OBJECT
public:
    explicit WordGrid(WordListModel *model, QWidget *parent = nullptr);

    // Rows wholly visible in the viewport.
    int visibleRowCount() const;
    // The first visible row for a match at `row` among `rowCount` rows with `visible` rows shown.
    static qint64 windowTop(qint64 row, qint64 rowCount, int visible);
    int topRow() const;
    int rowHeightPx() const;
    void keyboardSearch(const QString &search) override;

signals:
    void keyDown(QKeyEvent *event);       // before the grid handles the key
    void keyPressed(const QString &text); // the character of a key handled by the grid
    void wheelUp();                       // before the grid scrolls one step up
    void cellClicked();                   // a click on a cell, after it became current
    void doubleClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void changeEvent(QEvent *event) override;

private:
    void datasetMoved();
    void followDataset(bool centre);
    void updateRowHeight();

    WordListModel *m_model;
    bool m_syncing = false;
    int m_wheelAccumulator = 0;
};
