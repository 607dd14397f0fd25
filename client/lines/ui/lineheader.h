#pragma once

#include <QHeaderView>

namespace vc {

// The header of the line lists: 28 px, owner-painted background, a flat frame
// per column, white captions and the sort mark.
class LineHeader : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int kHeight = 28;
    static constexpr int kCaptionMargin = 4;
    explicit LineHeader(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // Where a section's caption is drawn.
    static QRect captionRect(const QRect& section);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

} // namespace vc
