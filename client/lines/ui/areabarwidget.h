#pragma once

#include <QList>
#include <QScrollArea>

class QPushButton;
class QVBoxLayout;

namespace vc {

struct AreaBar;

// The area bar `sb`: a plain column of buttons, one per area, on the panel
// colour; scrolls when the areas do not fit.
class AreaBarWidget : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kButtonHeight = 24;

    explicit AreaBarWidget(QWidget* parent = nullptr);

    // Rebuilds the buttons when `rebuilt`, then applies the looks and the pressed button.
    void showBar(const AreaBar& bar, bool rebuilt);
    const QList<QPushButton*>& buttons() const { return m_buttons; }

signals:
    void areaClicked(int index);

private:
    QWidget* m_content;
    QVBoxLayout* m_layout;
    QList<QPushButton*> m_buttons;
};

} // namespace vc
