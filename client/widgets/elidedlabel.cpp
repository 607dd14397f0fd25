#include "client/widgets/elidedlabel.h"

#include <QPainter>
#include <QStyle>

namespace vc {

bool ElidedLabel::fits() const {
    return fontMetrics().horizontalAdvance(text()) <= contentsRect().width();
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    if (fits()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    // Cut text reads from its start, so it is drawn from the left edge.
    const Qt::Alignment align = (alignment() & Qt::AlignVertical_Mask) | Qt::AlignLeft;
    style()->drawItemText(&painter, room, int(align), palette(), isEnabled(), shown,
                          foregroundRole());
}

} // namespace vc
