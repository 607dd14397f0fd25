#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <utility>

namespace vc {

// A control as the windows lay them out: named (for lookups and tests), placed
// at a fixed geometry, owned by its parent.
template <class W, class... Args>
W* make(QWidget* parent, const char* name, const QRect& geometry, Args&&... args) {
    auto* w = new W(std::forward<Args>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(geometry);
    return w;
}

} // namespace vc
