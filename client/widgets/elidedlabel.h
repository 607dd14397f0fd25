#pragma once

#include <QLabel>

namespace vc {

// A one-line label that never leaves its geometry: a text wider than its room
// is drawn cut with an ellipsis, while text() keeps the whole of it.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

    bool fits() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vc
