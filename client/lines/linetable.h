#pragma once

#include "client/lines/linerow.h"

#include <QAbstractTableModel>
#include <QList>
#include <memory>
#include <mutex>

namespace vc {

class CoalescedSignal;

// A line list (`vt1`, and the hidden `vt2`) as a model: the rows in their
// current order, the focused row and the header's sort column and direction.
// The window thread changes it; probe threads may read the row structure
// through the members marked thread-safe.
class LineTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { FocusedRole = Qt::UserRole + 1 };
    // Text of column 1 that does not read as an integer sorts as this.
    static constexpr int kNoDelayKey = 37000000;

    explicit LineTable(QObject* parent = nullptr);
    ~LineTable() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Header captions follow the interface language.
    void setLangindex(int langindex);

    void clear();
    void setRows(QList<LineRow> rows);

    // Thread-safe.
    int count() const;
    LineRow rowAt(int row) const; // null when out of range
    QList<LineRow> rows() const;
    LineRow focused() const; // null when no row is focused

    int focusedRow() const { return m_focused; }
    // Focuses a row (-1: none) and tells the view, which scrolls it into view.
    void setFocusedRow(int row);
    // The view's own focus change (a click): no echo back to the view.
    void takeFocusFromView(int row);

    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    void setSort(int column, Qt::SortOrder order);
    // `vt1HeaderClick`: the column becomes the sort column, the direction flips, the list is
    // sorted.
    void headerClick(int column);
    // Sorts with the header's column and direction. Stable: rows with equal keys
    // keep their order. The focused row stays focused.
    void sortNow();

    // Probe threads call notify() on it after writing a row; the view repaints
    // the delay column once per turn of the event loop.
    std::shared_ptr<CoalescedSignal> changeSignal() const { return m_changed; }

signals:
    void focusChanged(int row);
    void sortChanged(int column, Qt::SortOrder order);

private:
    void repaintRow(int row);

    mutable std::mutex m_mutex; // guards m_rows against readers on other threads
    QList<LineRow> m_rows;
    int m_focused = -1;
    int m_sortColumn = 1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_langindex = 0;
    std::shared_ptr<CoalescedSignal> m_changed;
};

// `focusline`: focuses the first row named `target` (exact match). A row found
// at the tenth place or later first has the next three rows focused in turn,
// so they scroll into view below it, and is then focused again. No match leaves
// the focus as it was.
void focusline(LineTable& list, const QString& target);

} // namespace vc
