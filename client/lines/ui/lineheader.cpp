#include "client/lines/ui/lineheader.h"

#include <QPainter>
#include <QPainterPath>

namespace vc {

namespace {
const QColor kHeaderColour{41, 45, 56};
const QColor kFrameColour{72, 78, 94};
} // namespace

LineHeader::LineHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsMovable(true);
    setSectionsClickable(true);
    setSortIndicatorShown(true);
    setHighlightSections(false);
    setStretchLastSection(false);
    setMinimumSectionSize(20);
    QPalette p = palette();
    p.setColor(QPalette::Window, kHeaderColour);
    p.setColor(QPalette::Button, kHeaderColour);
    p.setColor(QPalette::Base, kHeaderColour);
    p.setColor(QPalette::ButtonText, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
}

QSize LineHeader::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    s.setHeight(kHeight);
    return s;
}

void LineHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid())
        return;
    painter->save();
    painter->fillRect(rect, kHeaderColour);
    painter->setPen(kFrameColour);
    painter->drawRect(rect.adjusted(0, 0, -1, -1));

    const bool sorted = isSortIndicatorShown() && sortIndicatorSection() == logicalIndex;
    const int markWidth = sorted ? 12 : 0;
    const QRect textRect = rect.adjusted(4, 0, -4 - markWidth, 0);
    const QString caption =
        model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString()
                : QString();
    painter->setPen(Qt::white);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      fontMetrics().elidedText(caption, Qt::ElideRight, textRect.width()));
    if (sorted) {
        const int cx = rect.right() - 4 - markWidth / 2;
        const int cy = rect.center().y();
        QPainterPath mark;
        if (sortIndicatorOrder() == Qt::AscendingOrder) {
            mark.moveTo(cx - 4, cy + 2);
            mark.lineTo(cx + 4, cy + 2);
            mark.lineTo(cx, cy - 3);
        } else {
            mark.moveTo(cx - 4, cy - 2);
            mark.lineTo(cx + 4, cy - 2);
            mark.lineTo(cx, cy + 3);
        }
        mark.closeSubpath();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(mark, Qt::white);
    }
    painter->restore();
}

} // namespace vc
