#include "client/widgets/captions.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

namespace vc {

void setCaption(QWidget* window, const QString& control, const QString& caption) {
    if (control == window->objectName()) {
        window->setWindowTitle(caption);
        return;
    }
    QWidget* w = window->findChild<QWidget*>(control);
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(caption);
    else if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(caption);
    else if (auto* frame = qobject_cast<QGroupBox*>(w))
        frame->setTitle(caption);
}

void applyCaptions(QWidget* window, const std::vector<std::pair<QString, QString>>& captions) {
    for (const auto& [control, caption] : captions)
        setCaption(window, control, caption);
}

} // namespace vc
