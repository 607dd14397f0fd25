/*
 * The header of the line lists. The constructor makes sections movable and clickable, shows the
 * sort indicator and sets a dark palette. paintSection then draws each section entirely by itself:
 * a fill, a one-pixel frame, the caption from the model's headerData elided into captionRect, and,
 * for the sorted column, a small triangle near the top edge. sizeHint keeps the base width but
 * forces kHeight.
 */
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

QRect LineHeader::captionRect(const QRect& section) {
    // With kCaptionMargin 4, a 50 px section leaves a 42 px caption area.
    return section.adjusted(kCaptionMargin, 0, -kCaptionMargin, 0);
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
    // Shrinking by one pixel keeps the frame's right and bottom edges inside the section.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));

    const bool sorted = isSortIndicatorShown() && sortIndicatorSection() == logicalIndex;
    // The mark sits above the caption, so it costs the narrow columns no width.
    const QRect textRect = captionRect(rect);
    const QString caption =
        model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString()
                : QString();
    painter->setPen(Qt::white);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      fontMetrics().elidedText(caption, Qt::ElideRight, textRect.width()));
    if (sorted) {
        // The mark is 8 px wide and 4 px tall, centred over the section. For a section with top 0
        // and centre x 50, ascending gives the points (46,6), (54,6), (50,2), pointing up;
        // descending gives (46,2), (54,2), (50,6), pointing down.
        const int cx = rect.center().x();
        const int top = rect.top() + 2;
        QPainterPath mark;
        if (sortIndicatorOrder() == Qt::AscendingOrder) {
            mark.moveTo(cx - 4, top + 4);
            mark.lineTo(cx + 4, top + 4);
            mark.lineTo(cx, top);
        } else {
            mark.moveTo(cx - 4, top);
            mark.lineTo(cx + 4, top);
            mark.lineTo(cx, top + 4);
        }
        mark.closeSubpath();
        // Antialiasing is turned on only after the caption and frame are drawn; restore() resets
        // it for later sections.
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(mark, Qt::white);
    }
    painter->restore();
}

} // namespace vc
