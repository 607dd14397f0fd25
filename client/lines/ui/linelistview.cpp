/*
 * Shows a LineTable as a flat list with single, whole-row selection, drawn through LineHeader and
 * LineDelegate. Focus moves both ways: the table's focusChanged moves the current index through
 * showFocus, and a current index the user changes goes back to the table through
 * takeFocusFromView. Comparing with focusedRow stops the two directions from echoing each other.
 * The table's sortChanged drives the header's sort mark, and Return or Enter is emitted as
 * enterPressed.
 */
#include "client/lines/ui/linelistview.h"

#include "client/lines/linetable.h"
#include "client/lines/ui/linedelegate.h"
#include "client/lines/ui/lineheader.h"

#include <QKeyEvent>
#include <algorithm>

namespace vc {

LineListView::LineListView(LineTable& table, QWidget* parent)
    : QTreeView(parent), m_table(table), m_header(new LineHeader(this)) {
    setHeader(m_header);
    setModel(&table);
    setItemDelegate(new LineDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Sections 0, 1 and 2 take the name, delay and load widths.
    m_header->resizeSection(0, kNameWidth);
    m_header->resizeSection(1, kDelayWidth);
    m_header->resizeSection(2, kLoadWidth);
    // The view turns the mark off with its own sorting, which the table does.
    m_header->setSortIndicatorShown(true);
    m_header->setSortIndicator(table.sortColumn(), table.sortOrder());

    connect(&table, &LineTable::focusChanged, this, &LineListView::showFocus);
    connect(&table, &LineTable::sortChanged, m_header, &QHeaderView::setSortIndicator);
}

void LineListView::showFocus(int row) {
    // A negative row clears the current index, so no row is shown as current.
    if (row < 0) {
        setCurrentIndex({});
        return;
    }
    const QModelIndex index = m_table.index(row, 0);
    setCurrentIndex(index);
    scrollTo(index, QAbstractItemView::EnsureVisible);
}

void LineListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    // An invalid current index has row -1 and is passed on as -1; no call is made when the table
    // already has that row.
    if (current.row() != m_table.focusedRow())
        m_table.takeFocusFromView(current.isValid() ? current.row() : -1);
}

bool LineListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize)
        fitDelayColumn();
    return QTreeView::viewportEvent(event);
}

void LineListView::fitDelayColumn() {
    // The delay column has the list's default width: what the name and load
    // columns leave, so the three fit the view beside its vertical scroll bar.
    const int left = viewport()->width() - m_header->sectionSize(0) - m_header->sectionSize(2);
    if (left > 0)
        m_header->resizeSection(1, std::min(left, kDelayWidth));
}

void LineListView::keyPressEvent(QKeyEvent* event) {
    // Both the main Return key and the keypad Enter are taken here and never reach QTreeView.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit enterPressed();
        return;
    }
    QTreeView::keyPressEvent(event);
}

} // namespace vc
