#pragma once

#include <QWidget>

class QListWidget;
class QPushButton;

namespace vc {

struct AppState;

// The speed-test window: one result line per echo request and a retry button.
// Fixed size, on top, centred on the screen; shown without blocking.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(const AppState& app, QWidget* parent = nullptr);

    QListWidget* ListBox1;
    QPushButton* Button1;

protected:
    // FormShow: the captions of the interface language.
    void showEvent(QShowEvent* event) override;

private:
    const AppState& m_app;
};

} // namespace vc
