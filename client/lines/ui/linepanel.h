#pragma once

#include "client/lines/lineview.h"

#include <QRect>
#include <QWidget>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace vc {

struct AppState;
class AreaBarWidget;
class LineListView;
class LineLogic;
class TForm1;

// The line controls of the main window, laid out as the window places them,
// and the speed-test window. Handlers forward to the line logic; the panel is
// the logic's view while it lives.
class LinePanel : public QWidget, public LineView {
    Q_OBJECT
public:
    // The panel's place in the main window's client area.
    static constexpr QRect kGeometry{462, 30, 332, 323};

    LinePanel(LineLogic& logic, AppState& app, QWidget* parent = nullptr);
    ~LinePanel() override;

    LineLogic& logic() { return m_logic; }
    // After a language has been applied: list captions and the speed button.
    void retranslate();

    QPushButton* flushline;
    QCheckBox* aichose;
    QPushButton* btn_speed;
    QLineEdit* linenametxt;
    QPushButton* linenamesearch;
    AreaBarWidget* sb;
    LineListView* vt1;
    QLabel* linelabel;
    QPushButton* cesu; // never visible
    QMenu* linemenu;
    QAction* N17;
    QAction* N18;
    QAction* N19;
    TForm1* Form1;

    // LineView
    MsgResult messageBox(const QString& text, MsgIcon icon, MsgButtons buttons,
                         const QString& caption) override;
    void balloon(const QString& title, const QString& text, int seconds) override;
    QString searchText() const override;
    void setSearchText(const QString& text) override;
    void setLinelabel(const QString& text) override;
    void showAreaBar(const AreaBar& bar, bool rebuilt) override;
    void focusLineSelector() override;
    void copyToClipboard(const QString& text) override;
    void setBtnSpeedCaption(const QString& caption) override;
    void pumpMessages() override;
    void clearSpeedResults() override;
    void addSpeedResult(const QString& line) override;
    void showSpeedWindow() override;
    void setCesuEnabled(bool enabled) override;

signals:
    // Enter in the list, or "启用连接": the connect button's procedure.
    void connectRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LineLogic& m_logic;
    AppState& m_app;
};

} // namespace vc
