#include "client/widgets/agreetoggle.h"

#include <QEvent>
#include <QRadioButton>

namespace vc {

AgreeToggle::AgreeToggle(QRadioButton* button) : QObject(button), m_button(button) {
    // Alone, an exclusive radio button could never go off again.
    m_button->setAutoExclusive(false);
    m_button->installEventFilter(this);
    connect(m_button, &QRadioButton::clicked, this, &AgreeToggle::click);
}

void AgreeToggle::untick() {
    m_button->setChecked(false);
    m_button->setFocusPolicy(Qt::StrongFocus);
}

void AgreeToggle::mouseDown() {
    m_wasChecked = m_button->isChecked();
    if (m_wasChecked)
        untick();
}

void AgreeToggle::click() {
    // The click of a radio button ticks it; undo that when it was ticked before.
    if (m_wasChecked)
        untick();
    m_wasChecked = false;
}

bool AgreeToggle::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_button) {
        if (event->type() == QEvent::MouseButtonPress)
            mouseDown();
        else if (event->type() == QEvent::KeyPress)
            keyDown();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vc
