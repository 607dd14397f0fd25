#pragma once

#include <QStyledItemDelegate>

namespace vc {

// Cells of the line lists: 20 px rows, horizontal grid lines, and the focused
// row as a solid blue band with bold light text. Latency never changes colours.
class LineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 20;
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace vc
