#pragma once

#include "client/games/gamepage.h"

#include <QObject>

class QUrl;

namespace vc {

class Tfrmmain;
class WebView;

// The main window's game steps: the game page pane (its navigations in order and
// its check value), the game selection window and the launch buttons.
class GamePane : public QObject {
    Q_OBJECT
public:
    explicit GamePane(Tfrmmain& main);

    // Loads `url` in web2 now, or after the document that is loading.
    void navigate(const QUrl& url);
    // web2 exists from here on.
    void watchWeb2(WebView* web2);
    void addgameClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void web2LoadFinished();

    Tfrmmain& m_main;
    Web2Navigations m_navigations;
};

} // namespace vc
