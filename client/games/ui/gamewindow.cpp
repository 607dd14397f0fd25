/*
 * Shows the game selection as a fixed 526 by 368 dialog with three tabs: a browser on each of the
 * first two pages, and a label with a bold button on the third. Each address change in either
 * browser and each button click go to `m_choice`, which answers through the GameChoiceView
 * overrides below. Labels and the add-game caption pass to the `Targets` callbacks, messages show
 * as boxes, and a close accepts the dialog. The pages and captions are set only when the program
 * itself shows the window.
 */
#include "client/games/ui/gamewindow.h"

#include "client/widgets/makewidget.h"
#include "client/widgets/messagebox.h"
#include "client/widgets/webview.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QUrl>

namespace vc {

namespace {

WebView* browser(QWidget* page, const char* name) {
    WebView* view = makeWebView(page);
    view->setObjectName(QString::fromLatin1(name));
    view->setGeometry(page->rect());
    return view;
}

} // namespace

TForm5::TForm5(int langindex, const QString& gameHost, const QString& title, Targets targets,
               QWidget* parent)
    : QDialog(parent), m_langindex(langindex), m_gameHost(gameHost), m_title(title),
      m_targets(std::move(targets)), m_choice(langindex, *this) {
    setObjectName(QStringLiteral("Form5"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(526, 368);

    sPageControl1 = make<QTabWidget>(this, "sPageControl1", {0, 0, 526, 368});
    const auto page = [this](const char* name) {
        auto* w = new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        // Each page is the control's size less 4 by 28, 522 by 340 here, and each browser then
        // takes its page's rect.
        w->resize(sPageControl1->size() - QSize(4, 28));
        return w;
    };
    sTabSheet1 = page("sTabSheet1");
    sTabSheet2 = page("sTabSheet2");
    sTabSheet3 = page("sTabSheet3");
    sPageControl1->addTab(sTabSheet1, QString());
    sPageControl1->addTab(sTabSheet2, QString());
    sPageControl1->addTab(sTabSheet3, QString());
    wb1 = browser(sTabSheet1, "wb1");
    wb2 = browser(sTabSheet2, "wb2");
    sLabel1 = make<QLabel>(sTabSheet3, "sLabel1", {40, 40, 440, 60});
    sLabel1->setWordWrap(true);
    sBitBtn1 = make<QPushButton>(sTabSheet3, "sBitBtn1", {150, 130, 217, 57});
    QFont bold = sBitBtn1->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    sBitBtn1->setFont(bold);

    // The first page's browser takes the keys as soon as the mouse is over the page.
    sTabSheet1->setMouseTracking(true);
    // Both the page and its browser are filtered, so a mouse move over either reaches eventFilter;
    // tracking makes the page report moves with no button held.
    sTabSheet1->installEventFilter(this);
    wb1->installEventFilter(this);
    // Both browsers share one handler, so a navigation on either page reaches the same
    // wb1NavigateComplete2.
    for (WebView* view : {wb1, wb2})
        connect(view, &WebView::urlChanged, this, [this](const QUrl& url) {
            // Encoded, so a blank the page encodes stays inside its value; the
            // fragment's own "#" separators come back (the address form encodes them).
            QString address = url.toString(QUrl::FullyEncoded | QUrl::RemoveFragment);
            // For example, a fragment held as "a#b" comes out of fragment() as "a%23b" and is
            // appended as "#a#b".
            if (url.hasFragment())
                address +=
                    QLatin1Char('#') + url.fragment(QUrl::FullyEncoded)
                                           .replace(QLatin1String("%23"), QLatin1String("#"));
            m_choice.wb1NavigateComplete2(address);
        });
    connect(sBitBtn1, &QPushButton::clicked, this, [this] { m_choice.sBitBtn1Click(); });
}

void TForm5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore, and would otherwise reload
    // both pages.
    if (!event->spontaneous())
        FormShow();
}

void TForm5::FormShow() {
    // Centred on the primary screen's usable area; with no screen the position is left alone.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    const QString base =
        QStringLiteral("http://") + m_gameHost + QStringLiteral("/sysadmin/gameapi/");
    const QUrl hot(base + QStringLiteral("hotvc2180.php"));
    const QUrl list(base + QStringLiteral("gamelistvc2180.php"));
    // A host that makes no address leaves the pages empty.
    if (!m_gameHost.isEmpty() && hot.isValid() && list.isValid()) {
        wb1->setUrl(hot);
        wb2->setUrl(list);
    }
    const Form5Captions c = form5Captions(m_langindex);
    setWindowTitle(c.window);
    sPageControl1->setTabText(0, c.page1);
    sPageControl1->setTabText(1, c.page2);
    sPageControl1->setTabText(2, c.page3);
    sLabel1->setText(c.sLabel1);
    sBitBtn1->setText(c.sBitBtn1);
}

bool TForm5::eventFilter(QObject* watched, QEvent* event) {
    // Only the focus moves; the event still goes through the base filter, so the page and the
    // browser handle it as usual.
    if (event->type() == QEvent::MouseMove && (watched == sTabSheet1 || watched == wb1))
        wb1->setFocus();
    return QDialog::eventFilter(watched, event);
}

void TForm5::setGameLabels(const GameLabels& labels) {
    // An unset callback drops the labels without a call; the caption below is handled the same
    // way.
    if (m_targets.setLabels)
        m_targets.setLabels(labels);
}

void TForm5::setAddgameCaption(const QString& caption) {
    if (m_targets.setAddgameCaption)
        m_targets.setAddgameCaption(caption);
}

void TForm5::showChoiceMessage(const QString& text) {
    // Shown over this dialog with the constructor's `title` as its caption.
    showMessageBox(this, m_title, text, MsgIcon::Information, MsgButtons::Ok, QString());
}

void TForm5::closeChoice() {
    // A completed navigation may come in while the message is up; the window goes once.
    if (isVisible())
        done(QDialog::Accepted);
}

} // namespace vc
