/*
 * Presents a shared list of line rows as a three-column Qt table: name, delay and onlinerate. Only
 * the window thread replaces or reorders `m_rows`, always under `m_mutex`, so its own reads skip
 * the lock while probe threads read through the locked accessors. Probe results reach the view
 * through the coalesced change signal, which repaints the delay column in one pass. Sorting
 * computes a permutation from keys read once, then swaps the list, moves the focus and remaps
 * persistent indexes.
 */
#include "client/lines/linetable.h"

#include "client/base/uipost.h"
#include "client/common/langtext.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace vc {

LineTable::LineTable(QObject* parent)
    : QAbstractTableModel(parent), m_changed(std::make_shared<CoalescedSignal>(this, [this] {
          const int n = rowCount();
          if (n > 0)
              emit dataChanged(index(0, 1), index(n - 1, 1), {Qt::DisplayRole});
      })) {}

LineTable::~LineTable() {
    // The signal is handed out through changeSignal() and may outlive the table, so it is cut off
    // from the lambda that captures `this`.
    m_changed->detach();
}

int LineTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int LineTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant LineTable::data(const QModelIndex& index, int role) const {
    // This runs on the window thread, the only writer of `m_rows`, so no lock is taken here.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ps& row = *m_rows.at(index.row());
    // Focus is reported for every column of the focused row.
    if (role == FocusedRole)
        return index.row() == m_focused;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0:
        return row.name;
    case 1:
        return row.delay();
    case 2:
        return row.onlinerate;
    default:
        return {};
    }
}

QVariant LineTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0:
        return langText(m_langindex, QStringLiteral("Line name"), QStringLiteral("线路名称"));
    case 1:
        return langText(m_langindex, QStringLiteral("Delay"), QStringLiteral("延时"));
    case 2:
        return langText(m_langindex, QStringLiteral("overload"), QStringLiteral("负载"));
    default:
        return {};
    }
}

void LineTable::setLangindex(int langindex) {
    m_langindex = langindex;
    emit headerDataChanged(Qt::Horizontal, 0, 2);
}

void LineTable::clear() {
    setRows({});
}

void LineTable::setRows(QList<LineRow> rows) {
    beginResetModel();
    {
        std::lock_guard lock(m_mutex);
        m_rows = std::move(rows);
        // A new list never keeps the old focus.
        m_focused = -1;
    }
    endResetModel();
}

int LineTable::count() const {
    std::lock_guard lock(m_mutex);
    return int(m_rows.size());
}

LineRow LineTable::rowAt(int row) const {
    std::lock_guard lock(m_mutex);
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr;
}

QList<LineRow> LineTable::rows() const {
    std::lock_guard lock(m_mutex);
    return m_rows;
}

LineRow LineTable::focused() const {
    std::lock_guard lock(m_mutex);
    return m_focused >= 0 && m_focused < m_rows.size() ? m_rows.at(m_focused) : nullptr;
}

void LineTable::repaintRow(int row) {
    // FocusedRole alone is signalled, so only the focus highlight repaints; -1 fails the bounds
    // check and does nothing.
    if (row >= 0 && row < m_rows.size())
        emit dataChanged(index(row, 0), index(row, 2), {FocusedRole});
}

void LineTable::takeFocusFromView(int row) {
    // The old focus is kept so that both the row losing focus and the row gaining it are
    // repainted.
    const int old = m_focused;
    {
        std::lock_guard lock(m_mutex);
        m_focused = row >= 0 && row < m_rows.size() ? row : -1;
    }
    repaintRow(old);
    repaintRow(m_focused);
}

void LineTable::setFocusedRow(int row) {
    takeFocusFromView(row);
    // The view learns of the change only after the model has already moved the focus.
    emit focusChanged(m_focused);
}

void LineTable::setSort(int column, Qt::SortOrder order) {
    m_sortColumn = column;
    m_sortOrder = order;
    emit sortChanged(column, order);
}

void LineTable::headerClick(int column) {
    // The direction flips from the current one even when the column changes: clicking column 0
    // while column 1 is sorted ascending gives column 0 descending.
    setSort(column, m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    sortNow();
}

void LineTable::sortNow() {
    const int n = int(m_rows.size());
    // A sort column outside 0..2, such as -1, leaves the order untouched.
    if (n < 2 || m_sortColumn < 0 || m_sortColumn > 2)
        return;
    // Keys are read once: probe threads keep writing delays while we sort, and a
    // comparison that changed its mind halfway would break the sort.
    std::vector<int> numbers;
    std::vector<QString> texts;
    if (m_sortColumn == 1) {
        numbers.reserve(m_rows.size());
        for (const LineRow& row : m_rows) {
            bool ok = false;
            const int v = row->delay().toInt(&ok);
            // "NA" and failure texts sort as 37000000, after every smaller delay in ascending
            // order.
            numbers.push_back(ok ? v : kNoDelayKey);
        }
    } else {
        texts.reserve(m_rows.size());
        for (const LineRow& row : m_rows)
            texts.push_back(m_sortColumn == 0 ? row->name : row->onlinerate);
    }
    const auto less = [&](int a, int b) {
        return numbers.empty() ? texts[std::size_t(a)] < texts[std::size_t(b)]
                               : numbers[std::size_t(a)] < numbers[std::size_t(b)];
    };
    const auto size = static_cast<std::size_t>(n);
    std::vector<int> order(size);
    std::iota(order.begin(), order.end(), 0);
    // Descending swaps the comparison arguments instead of reversing the result, so rows with
    // equal keys keep their order in both directions.
    if (m_sortOrder == Qt::AscendingOrder)
        std::stable_sort(order.begin(), order.end(), less);
    else
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(b, a); });
    bool moved = false;
    // An identity permutation returns early and emits no layout signals.
    for (int i = 0; i < n && !moved; ++i)
        moved = order[std::size_t(i)] != i;
    if (!moved)
        return;

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newPos(size);
    QList<LineRow> sorted;
    sorted.reserve(n);
    for (int i = 0; i < n; ++i) {
        // `newPos` inverts `order`: `order` {2,0,1} gives `newPos` {1,2,0}, that is, old row 0
        // moves to place 1.
        newPos[std::size_t(order[std::size_t(i)])] = i;
        sorted.append(m_rows.at(order[std::size_t(i)]));
    }
    {
        // Only the swap is locked, so probe threads see either the old list or the new one, never
        // a half-built list.
        std::lock_guard lock(m_mutex);
        m_rows = std::move(sorted);
        if (m_focused >= 0)
            m_focused = newPos[std::size_t(m_focused)];
    }
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.append(index(newPos[std::size_t(i.row())], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void focusline(LineTable& list, const QString& target) {
    const int n = list.count();
    if (n == 0)
        return;
    for (int i = 0; i < n; ++i) {
        const LineRow row = list.rowAt(i);
        if (!row || row->name != target)
            continue;
        list.setFocusedRow(i);
        // The tenth row (index 9) or later: focusing up to three rows below it, and no further
        // than the last row, scrolls them into view before the target is focused again.
        if (i >= 9) {
            for (int k = 1; k <= 3 && i + k < n; ++k)
                list.setFocusedRow(i + k);
            list.setFocusedRow(i);
        }
        return;
    }
}

} // namespace vc
