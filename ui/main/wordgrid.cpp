/*
 * Shows a one-column list whose rows are placed by arithmetic: the vertical scroll bar's value is
 * the top row, and painting, hit testing and selection are worked out from it, m_rowHeight and
 * m_columnWidth. The current row travels both ways: a move in the view reaches the dataset through
 * currentChanged(), and a move of the dataset comes back through followDataset(). Both set
 * m_syncing, so that neither answers a change the other is making. A change of font, width,
 * viewport size or row count has to end in updateGeometries(), because the scroll ranges depend on
 * all four.
 */
#include "ui/main/wordgrid.h"

#include "store/datamodule/wordlistquery.h"
#include "ui/main/wordlistmodel.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <limits>

namespace {
// A row's offset from the top row in pixels, kept within what a QRect can hold.
int clampedPixels(qint64 pixels) {
    // A quarter of the int range leaves room for a clamped offset and a clamped height to be added
    // without overflow. For example, 600,000,000 becomes 536,870,911.
    constexpr qint64 kLimit = std::numeric_limits<int>::max() / 4;
    return int(qBound(-kLimit, pixels, kLimit));
}
} // namespace

// The model must not be null, as it is dereferenced here. setModel() already reaches reset() and
// updateGeometries() before the real row height is known; the initial m_rowHeight of 1 keeps their
// division valid until updateRowHeight() runs.
WordGrid::WordGrid(WordListModel *model, QWidget *parent) : QListView(parent), m_model(model) {
    setObjectName(QStringLiteral("TntDBGrid1"));
    setModel(model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The vertical scroll bar counts rows: its value is the top row.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // By pixels, because horizontalOffset() uses this scroll bar's value directly as the pixel
    // shift of the column.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTabKeyNavigation(false);
    setTextElideMode(Qt::ElideNone);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    updateRowHeight();

    // The model can be given another dataset, so the connection is made again for each one
    // announced. UniqueConnection keeps a dataset that is announced twice from calling
    // datasetMoved() twice per move.
    connect(model, &WordListModel::listChanged, this, [this] {
        if (m_model->list())
            connect(m_model->list(), &store::Dataset::currentChanged, this, &WordGrid::datasetMoved,
                    Qt::UniqueConnection);
        followDataset(false);
    });
    // The base class's own reset runs first (it was connected first), so the
    // scroll range is current here.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { followDataset(false); });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, &WordGrid::updateGeometries);
    connect(model, &QAbstractItemModel::layoutChanged, this, &WordGrid::updateGeometries);
    // A dataset that is already in the model at construction is connected here, without waiting
    // for listChanged.
    if (model->list())
        connect(model->list(), &store::Dataset::currentChanged, this, &WordGrid::datasetMoved,
                Qt::UniqueConnection);
}

// A move that starts in the dataset, such as a search, is shown centred. A move the user makes in
// the view also arrives here, but m_syncing is then set and followDataset() returns, so clicking a
// row does not recentre the list.
void WordGrid::datasetMoved() {
    followDataset(true);
}

int WordGrid::rowCount() const {
    return model() ? model()->rowCount(rootIndex()) : 0;
}

void WordGrid::updateRowHeight() {
    // Never below 1, since the height is a divisor in indexAt(), rowsBetween() and
    // visibleRowCount(). A font 16 pixels high gives rows of 19.
    m_rowHeight = qMax(1, fontMetrics().height() + 3);
    updateGeometries();
    viewport()->update();
}

void WordGrid::changeEvent(QEvent *event) {
    // The height is renewed before the base class reacts, so that its own relayout already works
    // with the new font's rows.
    if (event->type() == QEvent::FontChange)
        updateRowHeight();
    QListView::changeEvent(event);
}

int WordGrid::columnWidth(int column) const {
    return column == 0 ? m_columnWidth : 0;
}

void WordGrid::setColumnWidth(int column, int width) {
    if (column != 0 || width < 0 || width == m_columnWidth)
        return;
    m_columnWidth = width;
    updateGeometries();
    viewport()->update();
}

// A partly visible last row is not counted: 100 pixels at 19 per row give 5. The minimum of one
// keeps paging and windowTop() working in a viewport lower than a row.
int WordGrid::visibleRowCount() const {
    return qMax(1, viewport()->height() / m_rowHeight);
}

int WordGrid::topRow() const {
    return verticalScrollBar()->value();
}

// With 10 rows visible out of 100, row 50 gives top 46, so four rows stand above it. Row 98 would
// give 94 but is held at 90, which keeps the last page full. The limit at 0 is applied last
// because a list shorter than the viewport makes rowCount - visible negative.
qint64 WordGrid::windowTop(qint64 row, qint64 rowCount, int visible) {
    const qint64 top = row - (visible - 1) / 2;
    return qMax<qint64>(0, qMin<qint64>(top, rowCount - visible));
}

void WordGrid::reset() {
    QListView::reset();
    // At once, not at the next layout pass: whoever follows the reset scrolls by
    // these ranges.
    updateGeometries();
}

// The largest top row is the one that fills the last page: 1000 rows with 10 visible give a range
// of 0 to 990. Narrowing a range also pulls the scroll bar's value back into it, so a list that
// shrinks cannot leave the view beyond its end.
void WordGrid::updateGeometries() {
    const int visible = visibleRowCount();
    QScrollBar *vertical = verticalScrollBar();
    vertical->setSingleStep(1);
    vertical->setPageStep(visible);
    vertical->setRange(0, qMax(0, rowCount() - visible));
    QScrollBar *horizontal = horizontalScrollBar();
    const int width = viewport()->width();
    horizontal->setSingleStep(qMax(1, width / 20));
    horizontal->setPageStep(width);
    horizontal->setRange(0, qMax(0, m_columnWidth - width));
    // Past the list view's own, which would size the scroll bars from the per-row
    // layout this view never makes.
    QAbstractItemView::updateGeometries();
}

void WordGrid::doItemsLayout() {
    // Nothing to lay out: rows are placed by arithmetic. Only the scroll ranges
    // and the picture follow.
    QAbstractItemView::doItemsLayout();
}

void WordGrid::resizeEvent(QResizeEvent *event) {
    QAbstractItemView::resizeEvent(event); // the scroll ranges at once, never after a delayed layout
}

void WordGrid::initViewItemOption(QStyleOptionViewItem *option) const {
    QListView::initViewItemOption(option);
    option->showDecorationSelected = true; // the whole row highlighted, as in a grid
}

// Reports the row number as the accessible child. The call goes past QListView's version, which
// would announce the same selection change a second time.
void WordGrid::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) {
#if QT_CONFIG(accessibility)
    if (QAccessible::isActive()) {
        for (const auto &[change, indexes] :
             {std::pair{QAccessible::SelectionAdd, selected.indexes()},
              std::pair{QAccessible::SelectionRemove, deselected.indexes()}}) {
            if (indexes.isEmpty())
                continue;
            QAccessibleEvent event(this, change);
            event.setChild(indexes.first().row());
            QAccessible::updateAccessibility(&event);
        }
    }
#endif
    QAbstractItemView::selectionChanged(selected, deselected);
}

void WordGrid::scrollContentsBy(int, int) {
    // Rows are drawn from the scroll bars' values; nothing on screen can be
    // reused by shifting it.
    viewport()->update();
}

int WordGrid::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

int WordGrid::verticalOffset() const {
    // The multiplication is done in 64 bits before clamping, as row number times height can exceed
    // an int in a very long list.
    return clampedPixels(qint64(topRow()) * m_rowHeight);
}

bool WordGrid::isIndexHidden(const QModelIndex &) const {
    return false;
}

// With top row 100 and height 19, row 103 lies at y = 57; rows above the top get a negative y. An
// index from another model, parent or column gives an empty rectangle.
QRect WordGrid::visualRect(const QModelIndex &index) const {
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() || index.column() != 0)
        return {};
    const int y = clampedPixels((qint64(index.row()) - topRow()) * m_rowHeight);
    return QRect(-horizontalOffset(), y, m_columnWidth, m_rowHeight);
}

QModelIndex WordGrid::indexAt(const QPoint &point) const {
    const int x = point.x() + horizontalOffset();
    // The negative y test is needed because integer division rounds toward zero: y = -5 would
    // otherwise count as the top row.
    if (point.y() < 0 || x < 0 || x >= m_columnWidth)
        return {};
    const qint64 row = qint64(topRow()) + point.y() / m_rowHeight;
    if (row >= rowCount())
        return {};
    return model()->index(int(row), 0, rootIndex());
}

void WordGrid::scrollTo(const QModelIndex &index, ScrollHint hint) {
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex())
        return;
    const int row = index.row();
    const int top = topRow();
    const int visible = visibleRowCount();
    int wanted = top;
    switch (hint) {
    case PositionAtTop:
        wanted = row;
        break;
    case PositionAtBottom:
        wanted = row - visible + 1;
        break;
    case PositionAtCenter:
        wanted = row - (visible - 1) / 2;
        break;
    // Scrolls only as far as needed. With top 100 and 10 rows visible, row 105 changes nothing and
    // row 112 makes the top 103. A partly visible bottom row counts as outside and is brought
    // fully into view.
    case EnsureVisible:
        if (row < top)
            wanted = row;
        else if (row >= top + visible)
            wanted = row - visible + 1;
        break;
    }
    verticalScrollBar()->setValue(wanted); // the scroll bar keeps it within the list
}

// With top row 100 and height 19, the span 0 to 94 gives rows 100 to 104. For an empty list, or a
// span wholly below the last row, first is greater than last, and callers rely on that to mean no
// rows.
std::pair<int, int> WordGrid::rowsBetween(int top, int bottom) const {
    const qint64 first = qint64(topRow()) + qMax(0, top) / m_rowHeight;
    const qint64 last = qMin<qint64>(rowCount() - 1, qint64(topRow()) + qMax(0, bottom) / m_rowHeight);
    return {int(qMin<qint64>(first, std::numeric_limits<int>::max())), int(last)};
}

QModelIndex WordGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const int rows = rowCount();
    if (rows == 0)
        return {};
    const QModelIndex current = currentIndex();
    // Without a current row there is nothing to move from, so the first movement key picks the top
    // visible row.
    if (!current.isValid())
        return model()->index(topRow() < rows ? topRow() : 0, 0, rootIndex());
    // Held in 64 bits so that a page step near the end of the int range cannot overflow before the
    // final clamp. Page up from row 3 with 10 visible gives -7, which becomes row 0.
    qint64 row = current.row();
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    case MovePageUp:
        row -= visibleRowCount();
        break;
    case MovePageDown:
        row += visibleRowCount();
        break;
    case MoveHome: // within the row, as a grid's Home is, unless with Ctrl
        if (modifiers & Qt::ControlModifier)
            row = 0;
        break;
    case MoveEnd:
        if (modifiers & Qt::ControlModifier)
            row = rows - 1;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    return model()->index(int(qBound<qint64>(0, row, qint64(rows) - 1)), 0, rootIndex());
}

void WordGrid::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) {
    if (!selectionModel())
        return;
    // A drag upwards or to the left can give a rectangle of negative size; normalising puts its
    // edges in order.
    const QRect area = rect.normalized();
    const auto [first, last] = rowsBetween(area.top(), area.bottom());
    const int left = area.left() + horizontalOffset(), right = area.right() + horizontalOffset();
    QItemSelection selection;
    if (first <= last && right >= 0 && left < m_columnWidth)
        selection.select(model()->index(first, 0, rootIndex()), model()->index(last, 0, rootIndex()));
    // An empty selection is passed on too, so that a clearing flag in the command still takes
    // effect when the rectangle touches no row.
    selectionModel()->select(selection, command);
}

// Each range is cut to the rows on screen before it is turned into pixels, so a range of a million
// rows costs one rectangle. With top 100 and 10 visible, rows 0 to 999,999 become rows 100 to 110.
QRegion WordGrid::visualRegionForSelection(const QItemSelection &selection) const {
    QRegion region;
    const qint64 top = topRow();
    const qint64 bottom = top + visibleRowCount(); // a partly visible last row too
    for (const QItemSelectionRange &range : selection) {
        if (!range.isValid() || range.parent() != rootIndex() || range.left() > 0)
            continue;
        const qint64 first = qMax<qint64>(range.top(), top);
        const qint64 last = qMin<qint64>(range.bottom(), bottom);
        if (first > last)
            continue;
        region += QRect(-horizontalOffset(), clampedPixels((first - top) * m_rowHeight), m_columnWidth,
                        clampedPixels((last - first + 1) * m_rowHeight));
    }
    return region;
}

void WordGrid::paintEvent(QPaintEvent *event) {
    QPainter painter(viewport());
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    const QRect area = event->rect();
    const auto [first, last] = rowsBetween(area.top(), area.bottom());
    const QModelIndex current = currentIndex();
    const bool focused = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    // Only rows meeting the exposed area are drawn, so the cost depends on the viewport and not on
    // the list's length.
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        QStyleOptionViewItem option = base;
        option.rect = visualRect(index);
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (option.state & QStyle::State_Enabled) {
            // A row the model disables is drawn with the disabled colours even though the view
            // itself is enabled.
            if (!(model()->flags(index) & Qt::ItemIsEnabled)) {
                option.state &= ~QStyle::State_Enabled;
                option.palette.setCurrentColorGroup(QPalette::Disabled);
            } else {
                option.palette.setCurrentColorGroup(QPalette::Normal);
            }
        }
        if (focused && index == current)
            option.state |= QStyle::State_HasFocus;
        // The row panel is drawn first because the delegate paints the item over it.
        style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

// Brings the view to the dataset's current row. With centre set the row is placed by windowTop();
// otherwise the list scrolls only if the row is out of view. A negative row means no current
// record and clears the selection.
void WordGrid::followDataset(bool centre) {
    store::WordListQuery *list = m_model->list();
    if (m_syncing || !list)
        return;
    // Set before the selection changes, because setCurrentIndex() calls currentChanged() at once,
    // and that would write the row back to the dataset.
    m_syncing = true;
    const qint64 row = list->currentRow();
    if (row >= 0) {
        const QModelIndex index = m_model->index(int(row), 0);
        selectionModel()->setCurrentIndex(index,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The scroll position is set after the current index, since the base class may itself
        // scroll when the current row changes, and this position has to prevail.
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
    // Screen readers are told of the row by its number, which is its item's
    // number in the list.
#if QT_CONFIG(accessibility)
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
#endif
    QAbstractItemView::currentChanged(current, previous);
    // An invalid index, as when the selection is cleared, leaves the dataset on its record.
    if (m_syncing || !current.isValid() || !m_model->list())
        return;
    m_syncing = true;
    m_model->list()->setCurrentRow(current.row());
    m_syncing = false;
}

void WordGrid::keyboardSearch(const QString &) {
    // Letters typed in the list go nowhere: the search box is where words are
    // typed.
}

// The list handles the key whatever the owner did on keyDown. By the time keyPressed is emitted,
// any move the key causes has been made. Arrow keys carry no text and give keyDown alone.
void WordGrid::keyPressEvent(QKeyEvent *event) {
    emit keyDown(event);
    QListView::keyPressEvent(event);
    if (!event->text().isEmpty())
        emit keyPressed(event->text());
}

void WordGrid::wheelEvent(QWheelEvent *event) {
    // Like a data grid, each wheel step moves the current row by one; the owner
    // sees an upward step first, while the row it is about to leave is still
    // current.
    m_wheelAccumulator += event->angleDelta().y();
    // Small deltas from fine-grained wheels add up until they make a full step of 120: three
    // events of 40 move one row, and one event of 240 moves two. The remainder is kept for the
    // next event.
    while (qAbs(m_wheelAccumulator) >= QWheelEvent::DefaultDeltasPerStep) {
        const bool up = m_wheelAccumulator > 0;
        m_wheelAccumulator += up ? -QWheelEvent::DefaultDeltasPerStep : QWheelEvent::DefaultDeltasPerStep;
        if (up)
            emit wheelUp();
        // Read after wheelUp has been emitted and anew for each step, because the owner may have
        // changed the current row in between.
        const QModelIndex current = currentIndex();
        const int row = (current.isValid() ? current.row() : 0) + (up ? -1 : 1);
        if (row >= 0 && row < model()->rowCount())
            setCurrentIndex(model()->index(row, 0));
    }
    // Accepted even at the first or last row, so the wheel does not go on to scroll a parent
    // widget.
    event->accept();
}

void WordGrid::mouseReleaseEvent(QMouseEvent *event) {
    QListView::mouseReleaseEvent(event);
    // A release beside the column or below the last row is not a click on a row and gives no
    // signal.
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        emit cellClicked();
}

// Qt sends a release after each of the two presses, so the owner gets cellClicked both before and
// after doubleClicked.
void WordGrid::mouseDoubleClickEvent(QMouseEvent *event) {
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        emit doubleClicked();
}
