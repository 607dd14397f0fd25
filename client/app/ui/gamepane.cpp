/*
 * Connects the main window's game controls to the game launcher and the add-game window, and keeps
 * web2's navigations in order. The launcher gets a file dialog as its file chooser, and clicks on
 * the add-game header reach addgameClick through the event filter. navigate queues addresses
 * through m_navigations. Each finished load either starts the next queued address or reads the
 * page's vccheck element into the application state.
 */
#include "client/app/ui/gamepane.h"

#include "client/app/clientassembly.h"
#include "client/app/ui/mainwindow.h"
#include "client/games/gamelaunch.h"
#include "client/games/ui/gamewindow.h"
#include "client/widgets/webview.h"

#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace vc {

namespace {

// The value of `vccheck` as a text, or null when the page has no such element.
const char kReadVccheck[] =
    "(function(){var e=document.getElementById('vccheck');"
    "if(!e)return null;return e.value!==undefined?String(e.value):e.textContent;})()";

} // namespace

// Parented to the main window, so it is deleted with it.
GamePane::GamePane(Tfrmmain& main) : QObject(&main), m_main(main) {
    GameLauncher* launcher = &main.assembly().gameLauncher();
    launcher->setChooseFile([this](const QString& filter) {
        return QFileDialog::getOpenFileName(&m_main, QString(), QString(), filter);
    });
    connect(main.manualchose, &QPushButton::clicked, this,
            [launcher] { launcher->manualchoseClick(); });
    connect(main.rungame, &QPushButton::clicked, this, [launcher] { launcher->rungameClick(); });
    connect(main.addgame, &QPushButton::clicked, this, [this] { addgameClick(); });
    // `addgame` lies outside the window; the "① 添加游戏" header opens the same window.
    for (QWidget* w : {main.sPanel1, static_cast<QWidget*>(main.numlabel1),
                       static_cast<QWidget*>(main.txtlabel1)}) {
        // The three header widgets act as one click target; their events go through the filter
        // below.
        w->setCursor(Qt::PointingHandCursor);
        w->installEventFilter(this);
    }
    main.sPanel1->setToolTip(QStringLiteral("选择游戏"));
    // web2 may not exist yet; ensureWebViews then attaches it, so each web2 gets a single
    // loadFinished connection.
    if (main.web2)
        watchWeb2(main.web2);
}

bool GamePane::eventFilter(QObject* watched, QEvent* event) {
    // Like the button itself: nothing while a connection holds it disabled.
    if (event->type() == QEvent::MouseButtonRelease && m_main.addgame->isEnabled()) {
        addgameClick();
        // Consumed so the widget does not also handle the release.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void GamePane::addgameClick() {
    ClientAssembly& client = m_main.assembly();
    // authority() keeps the port as well, so a page at host:8080/path gives host:8080.
    const QString host = QUrl(client.mysession().value(&SessionFields::gamewebpage)).authority();
    TForm5::Targets targets;
    Tfrmmain* main = &m_main;
    targets.setLabels = [main](const GameLabels& labels) {
        main->gamenameinfo->setText(labels.name);
        main->gameareainfo->setText(labels.area);
        main->gameclassinfo->setText(labels.klass);
    };
    targets.setAddgameCaption = [main](const QString& caption) { main->addgame->setText(caption); };
    // Modal; while it is open, the labels and caption are set through the targets.
    TForm5 form(client.app().langindex, host, client.app().title, std::move(targets), &m_main);
    form.exec();
}

void GamePane::navigate(const QUrl& url) {
    if (!m_main.web2)
        return;
    // An empty result means a load is in progress, and the address waits for completed().
    if (const auto now = m_navigations.navigate(url.toString()))
        m_main.web2->setUrl(QUrl(*now));
}

void GamePane::watchWeb2(WebView* web2) {
    connect(web2, &WebView::loadFinished, this, [this] { web2LoadFinished(); });
}

void GamePane::web2LoadFinished() {
    AppState& app = m_main.assembly().app();
    // Evaluated before the queue is checked, so it runs for every finished load.
    const bool read = web2DocumentComplete(app);
    // A document that another navigation replaces at once is not read: the script
    // would run on its successor.
    if (const auto next = m_navigations.completed()) {
        m_main.web2->setUrl(QUrl(*next));
        return;
    }
    if (!read)
        return;
    m_main.web2->runJavaScript(QString::fromLatin1(kReadVccheck),
                               [&app](const QVariant& v) { takeWeb2check(app, v); });
}

} // namespace vc
