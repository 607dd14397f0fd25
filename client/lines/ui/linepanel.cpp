/*
 * Builds the main window's line controls at fixed positions and wires them to the parts of
 * LineLogic. It also implements LineView, so the logic can drive these widgets. The constructor
 * creates the widgets, the context menu and the speed-test window, connects their signals, and
 * only then registers itself with logic.setView; the destructor unregisters it. The handlers
 * capture references to the LineCatalog, LineProbes and SpeedTest taken from the logic. Most
 * LineView methods forward to a single widget.
 */
#include "client/lines/ui/linepanel.h"

#include "client/base/appstate.h"
#include "client/common/langtext.h"
#include "client/lines/linelogic.h"
#include "client/lines/ui/areabarwidget.h"
#include "client/lines/ui/linelistview.h"
#include "client/lines/ui/speedtestwindow.h"
#include "client/widgets/messagebox.h"
#include "client/widgets/skin.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace vc {

namespace {

// The new widget is parented to `parent`, which owns and deletes it.
template <class W> W* place(QWidget* parent, const char* name, const QRect& at) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(at);
    return w;
}

// Client-area coordinates of the main window, relative to the panel.
QRect at(int x, int y, int w, int h) {
    // Example: with kGeometry at (462, 30), at(469, 30, 66, 21) gives (7, 0, 66, 21).
    return {x - LinePanel::kGeometry.x(), y - LinePanel::kGeometry.y(), w, h};
}

} // namespace

LinePanel::LinePanel(LineLogic& logic, AppState& app, QWidget* parent)
    : QWidget(parent), m_logic(logic), m_app(app) {
    setObjectName(QStringLiteral("linepanel"));
    setGeometry(kGeometry);

    flushline = place<QPushButton>(this, "flushline", at(469, 30, 66, 21));
    flushline->setText(QStringLiteral("刷新线路"));
    aichose = place<QCheckBox>(this, "aichose", at(544, 30, 100, 21));
    aichose->setText(QStringLiteral("智能选线"));
    aichose->setToolTip(QStringLiteral("会自动测速，选择最快的一条线路"));
    btn_speed = place<QPushButton>(this, "btn_speed", at(469, 54, 67, 21));
    btn_speed->setText(logic.probes().btnSpeedCaption());
    linenametxt = place<QLineEdit>(this, "linenametxt", at(544, 55, 206, 18));
    linenametxt->setFrame(false);
    linenametxt->setStyleSheet(QStringLiteral("QLineEdit { color: white; background-color: %1; }")
                                   .arg(kEditColour.name()));
    linenamesearch = place<QPushButton>(this, "linenamesearch", at(757, 54, 35, 21));
    linenamesearch->setText(QStringLiteral("搜索"));
    // sb and vt1 are built without place() because their constructors take other arguments.
    sb = new AreaBarWidget(this);
    sb->setGeometry(at(462, 79, 81, 250));
    vt1 = new LineListView(logic.lines().vt1(), this);
    vt1->setObjectName(QStringLiteral("vt1"));
    vt1->setGeometry(at(544, 79, 250, 250));
    vt1->setContextMenuPolicy(Qt::CustomContextMenu);
    linelabel = place<QLabel>(this, "linelabel", at(464, 341, 327, 12));
    linelabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    paintWidget(linelabel, kWindowTextColour);
    // cesu stays hidden, but its click handler, its caption in retranslate and setCesuEnabled
    // still apply to it.
    cesu = place<QPushButton>(this, "cesu", {0, 0, 60, 21});
    cesu->setText(QStringLiteral("单个测速"));
    cesu->hide();

    linemenu = new QMenu(this);
    linemenu->setObjectName(QStringLiteral("linemenu"));
    N17 = linemenu->addAction(QStringLiteral("单个测速"));
    N17->setObjectName(QStringLiteral("N17"));
    N18 = linemenu->addAction(QStringLiteral("启用连接"));
    N18->setObjectName(QStringLiteral("N18"));
    N19 = linemenu->addAction(QStringLiteral("复制线路名称"));
    N19->setObjectName(QStringLiteral("N19"));

    // The parent makes the panel delete the window; TForm1's Qt::Window flag keeps it a separate
    // top-level window.
    Form1 = new TForm1(app, this);

    LineCatalog& lines = logic.lines();
    LineProbes& probes = logic.probes();
    SpeedTest& speed = logic.speedTest();
    connect(flushline, &QPushButton::clicked, this, [&lines] { lines.flushlineClick(); });
    connect(btn_speed, &QPushButton::clicked, this, [&probes] { probes.btn_speedClick(); });
    connect(linenamesearch, &QPushButton::clicked, this, [&lines] { lines.linenamesearchClick(); });
    // Enter in the search box searches; the event filter keeps it from the window,
    // where it would start a connect.
    linenametxt->installEventFilter(this);
    // The click first changes the area and then shows the selected line, in that order.
    connect(sb, &AreaBarWidget::areaClicked, this, [&lines](int i) {
        lines.areaitemClick(i);
        lines.showSelectedLine();
    });
    connect(vt1, &QAbstractItemView::clicked, this, [&lines] { lines.vt1Click(); });
    connect(vt1, &QAbstractItemView::doubleClicked, this, [&lines] { lines.vt1DblClick(); });
    // Signal-to-signal: Enter in the list re-emits connectRequested with no handler here.
    connect(vt1, &LineListView::enterPressed, this, &LinePanel::connectRequested);
    connect(vt1->header(), &QHeaderView::sectionClicked, this,
            [&lines](int column) { lines.vt1HeaderClick(column); });
    connect(vt1, &QWidget::customContextMenuRequested, this, [this, &lines](const QPoint& p) {
        // The menu acts on the row it was opened on, as the label and the list show it.
        const QModelIndex row = vt1->indexAt(p);
        // A right-click on empty space opens the menu without changing the current row.
        if (row.isValid()) {
            vt1->setCurrentIndex(row);
            lines.vt1Click();
        }
        // The position is in viewport coordinates, so it is mapped through the viewport, not
        // through vt1.
        linemenu->popup(vt1->viewport()->mapToGlobal(p));
    });
    connect(N17, &QAction::triggered, this, [&speed] { speed.cesuClick(); });
    connect(N18, &QAction::triggered, this, &LinePanel::connectRequested);
    connect(N19, &QAction::triggered, this, [&lines] { lines.N19Click(); });
    connect(cesu, &QPushButton::clicked, this, [&speed] { speed.cesuClick(); });
    connect(Form1->Button1, &QPushButton::clicked, this, [&speed] { speed.Button1Click(); });

    // Registration comes last, so the logic only sees the panel once every widget exists.
    logic.setView(this);
}

bool LinePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == linenametxt && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // An auto-repeated Enter is swallowed without searching; 13 is the carriage-return
            // code handed to the catalogue. Both cases return true, so the key goes no further.
            if (!key->isAutoRepeat())
                m_logic.lines().linenametxtKeyPress(13);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

LinePanel::~LinePanel() {
    // Unregistering stops the logic from calling into a panel that is being destroyed.
    m_logic.setView(nullptr);
}

void LinePanel::retranslate() {
    // Both tables get the new language index before probes.retranslate runs.
    m_logic.lines().vt1().setLangindex(m_app.langindex);
    m_logic.probes().vt2().setLangindex(m_app.langindex);
    m_logic.probes().retranslate();
    const int lang = m_app.langindex;
    linenamesearch->setText(langText(lang, QStringLiteral("Search"), QStringLiteral("搜索")));
    cesu->setText(langText(lang, QStringLiteral("Speed test"), QStringLiteral("单个测速")));
    N17->setText(langText(lang, QStringLiteral("Speed test"), QStringLiteral("单个测速")));
    N18->setText(langText(lang, QStringLiteral("Connect"), QStringLiteral("启动加速")));
    N19->setText(langText(lang, QStringLiteral("copy line name"), QStringLiteral("复制线路名称")));
    flushline->setText(langText(lang, QStringLiteral("Refresh line"), QStringLiteral("刷新线路")));
}

MsgResult LinePanel::messageBox(const QString& text, MsgIcon icon, MsgButtons buttons,
                                const QString& caption) {
    // The dialog is parented to the top-level window and titled with the application title.
    return showMessageBox(window(), m_app.title, text, icon, buttons, caption);
}

// Balloon notices have no effect on this view.
void LinePanel::balloon(const QString&, const QString&, int) {}

QString LinePanel::searchText() const {
    return linenametxt->text();
}

void LinePanel::setSearchText(const QString& text) {
    linenametxt->setText(text);
}

void LinePanel::setLinelabel(const QString& text) {
    linelabel->setText(text);
}

void LinePanel::showAreaBar(const AreaBar& bar, bool rebuilt) {
    sb->showBar(bar, rebuilt);
}

void LinePanel::focusLineSelector() {
    // The selector itself is never on screen; the list stands for it.
    vt1->setFocus();
}

void LinePanel::copyToClipboard(const QString& text) {
    // QGuiApplication::clipboard() is checked before use; if it returns null, nothing is copied.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void LinePanel::setBtnSpeedCaption(const QString& caption) {
    btn_speed->setText(caption);
}

void LinePanel::pumpMessages() {
    // Runs pending events, including clicks that can reach SpeedTest again during a run.
    QCoreApplication::processEvents();
}

void LinePanel::clearSpeedResults() {
    Form1->ListBox1->clear();
}

void LinePanel::addSpeedResult(const QString& line) {
    Form1->ListBox1->addItem(line);
}

void LinePanel::showSpeedWindow() {
    // show() does not block, so the speed test keeps running while the window is open; raise()
    // brings it to the front if it is already shown.
    Form1->show();
    Form1->raise();
}

void LinePanel::setCesuEnabled(bool enabled) {
    cesu->setEnabled(enabled);
}

} // namespace vc
