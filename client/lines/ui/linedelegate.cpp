/*
 * Paints every cell of the line lists itself. Each cell gets a background band, the display text
 * elided on the right, and a grid line along the band's bottom. Whether a row is focused comes
 * from the model's FocusedRole and not from the view's selection. Rows have a fixed height.
 */
#include "client/lines/ui/linedelegate.h"

#include "client/lines/linetable.h"
#include "client/widgets/skin.h"

#include <QPainter>

namespace vc {

namespace {
const QColor kGridColour{222, 224, 230};
} // namespace

void LineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    const bool focused = index.data(LineTable::FocusedRole).toBool();
    painter->save();
    // The cell widened by 4 px on either side, so the band has no seams.
    const QRect band = option.rect.adjusted(-4, 0, 4, 0);
    painter->fillRect(band, focused ? QBrush(kFocusRowColour) : option.palette.base());
    QFont font = option.font;
    font.setBold(focused);
    painter->setFont(font);
    painter->setPen(focused ? kWindowTextColour : option.palette.text().color());
    // The text is inset 4 px on the left and 2 px on the right, and stops 1 px short of the grid
    // line.
    const QRect textRect = option.rect.adjusted(4, 0, -2, -1);
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect.width()));
    painter->setPen(kGridColour);
    painter->drawLine(band.bottomLeft(), band.bottomRight());
    painter->restore();
}

QSize LineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Only the height is fixed; the width is still the base delegate's.
    return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
}

} // namespace vc
