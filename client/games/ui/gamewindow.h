#pragma once

#include "client/games/gamechoice.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTabWidget;

namespace vc {

class WebView;

// The game selection window: hot games, the game list and "其它游戏". Made
// anew for each opening, modal, on top.
class TForm5 : public QDialog, public GameChoiceView {
    Q_OBJECT
public:
    // Where a choice lands in the main window.
    struct Targets {
        std::function<void(const GameLabels&)> setLabels;
        std::function<void(const QString&)> setAddgameCaption;
    };

    // `gameHost` is host[:port] of the game pages; `title` captions the message.
    TForm5(int langindex, const QString& gameHost, const QString& title, Targets targets,
           QWidget* parent = nullptr);

    GameChoice& choice() { return m_choice; }

    QTabWidget* sPageControl1;
    QWidget* sTabSheet1;
    QWidget* sTabSheet2;
    QWidget* sTabSheet3;
    WebView* wb1;
    WebView* wb2;
    QLabel* sLabel1;
    QPushButton* sBitBtn1;

    // GameChoiceView
    void setGameLabels(const GameLabels& labels) override;
    void setAddgameCaption(const QString& caption) override;
    void showChoiceMessage(const QString& text) override;
    void closeChoice() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();

    int m_langindex;
    QString m_gameHost;
    QString m_title;
    Targets m_targets;
    GameChoice m_choice;
};

} // namespace vc
