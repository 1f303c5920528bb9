// The word list control `TntDBGrid1`: a read-only single-column list bound to the word list model. Keeps its
// current row and the dataset's current record in step, and after a search shows the match with (n − 1) div 2
// rows above it. Raw input events are offered to the owner before the list handles them.
// Every row has the same height and the one column one width, so a row's place is computed, never stored: a
// list of a million rows costs no more memory or time to show than one of thirty. A list view to screen
// readers (each row an item); none of the list view's own layout is used, so nothing here keeps a record per
// row.
#pragma once

#include <QListView>

class WordListModel;

class WordGrid : public QListView {
    Q_OBJECT
public:
    explicit WordGrid(WordListModel *model, QWidget *parent = nullptr);

    // Rows wholly visible in the viewport (at least one).
    int visibleRowCount() const;
    // The first visible row for a match at `row` among `rowCount` rows with `visible` rows shown.
    static qint64 windowTop(qint64 row, qint64 rowCount, int visible);
    int topRow() const;
    int rowHeightPx() const { return m_rowHeight; }
    // The width of the list's one column (column 0); other columns have none.
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    void keyboardSearch(const QString &search) override;
    void reset() override;

signals:
    void keyDown(QKeyEvent *event);       // before the list handles the key
    void keyPressed(const QString &text); // the character of a key handled by the list
    void wheelUp();                       // before the list scrolls one step up
    void cellClicked();                   // a click on a row, after it became current
    void doubleClicked();

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void doItemsLayout() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void initViewItemOption(QStyleOptionViewItem *option) const override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void changeEvent(QEvent *event) override;

private:
    int rowCount() const;
    // The rows [first, last] (clamped to the list) that meet the viewport's vertical span [top, bottom].
    std::pair<int, int> rowsBetween(int top, int bottom) const;
    void datasetMoved();
    void followDataset(bool centre);
    void updateRowHeight();

    WordListModel *m_model;
    int m_rowHeight = 1;
    int m_columnWidth = 310;
    bool m_syncing = false;
    int m_wheelAccumulator = 0;
};
