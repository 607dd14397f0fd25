#pragma once

#include <QObject>

class QRadioButton;

namespace vc {

// A lone radio button used as the agreement's tick box. A mouse press on it, or
// any key while it has the focus, unticks a ticked box at once; the click that
// follows then leaves it off. So a click toggles it, and a key that clicks
// nothing unticks it. Lives as a child of the button.
class AgreeToggle : public QObject {
public:
    explicit AgreeToggle(QRadioButton* button);

    void mouseDown();
    void keyDown() { mouseDown(); }
    void click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void untick();

    QRadioButton* m_button;
    bool m_wasChecked = false;
};

} // namespace vc
