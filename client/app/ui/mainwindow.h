#pragma once

#include "client/account/accountpages.h"
#include "client/app/mainlifecycle.h"
#include "client/login/languages.h"
#include "client/login/login.h"
#include "client/tunnel/sessionchecks.h"
#include "client/tunnel/tunnelview.h"
#include "client/widgets/elidedlabel.h"

#include <QMainWindow>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;

namespace vc {

class AccountPageWindow;
class AreaBarWidget;
class ClientAssembly;
class GamePane;
class LineListView;
class LineLogic;
class LinePanel;
class Tfrmlogin;
class TunnelLogic;
class VersionReminder;
class WebView;

// The main window: owns every control, timer, menu and the tray icon; its
// handlers forward to the logic.
class Tfrmmain : public QMainWindow, public MainView, public TunnelView, public AccountView {
    Q_OBJECT
public:
    // Windows of later features, opened modally from menus and buttons.
    struct Openers {
        std::function<void()> registration;   // N11, sButton1 of the login
        std::function<void()> passwordChange; // N4
        std::function<void()> settings;       // N15, N16, adset
        std::function<void()> userService;    // login: user agreement
        std::function<void()> userPrivacy;    // login: privacy policy
        std::function<void()> realName;       // userrzlabel while not verified
        std::function<void()> buy;            // buybtn
        std::function<void()> userInfo;       // userinfobtn
        std::function<void()> reckonLog;      // reckonlogbtn
    };

    // Attaches itself to `assembly` as the main and tunnel view. The controls,
    // menus and tray icon come with buildWindow().
    explicit Tfrmmain(ClientAssembly& assembly, QWidget* parent = nullptr);
    ~Tfrmmain() override;

    // Makes the controls, menus and tray icon; later calls do nothing. The login
    // calls it once its own window is on the screen, or when it is pressed.
    void buildWindow();
    bool built() const { return m_built; }

    // Shows the login modally and builds the window meanwhile. False when the
    // login did not succeed: the window has then been closed, which ends the process.
    bool FormCreate();

    ClientAssembly& assembly() { return m_client; }
    MainLifecycle& lifecycle();
    // The settings' start-up load: runtime preferences and the hot key.
    void loadSettings();
    Openers& openers() { return m_openers; }
    // How the process ends; tests put a recorder here.
    std::function<void(int)> onEndProcess;
    // Called with the login window right after it is made, before it is shown.
    std::function<void(Tfrmlogin&)> onLoginCreated;

    void applyLanguage(const LanguageChoice& choice);
    void applyPostLogin(const PostLoginDisplay& display);
    // Creates web1 and web2 when they do not exist yet.
    void ensureWebViews();

    // Client area.
    QWidget* client;
    QWidget* sPanel1;
    QLabel* numlabel1;
    QLabel* txtlabel1;
    QWidget* sPanel2;
    QLabel* numlabel2;
    QLabel* txtlabel2;
    QWidget* sPanel3;
    QLabel* numlabel3;
    QWidget* sPanel4;
    QLabel* numlabel4;
    QFrame* web1Frame;
    QFrame* web2Frame;
    WebView* web1 = nullptr;
    WebView* web2 = nullptr;
    QWidget* webgg;
    QWidget* eb;

    QLabel* usernamelabel;
    QLabel* usertimelabel;
    QLabel* userrzlabel;
    QLabel* versioninfolabel;
    QPushButton* buybtn;
    QPushButton* userinfobtn;
    QPushButton* reckonlogbtn;
    QPushButton* adset;
    QPushButton* leftbtn1;
    QPushButton* leftbtn2;
    QPushButton* leftbtn3;
    QPushButton* leftbtn4;

    // Areas, lines and the speed test; the members below are its controls.
    LinePanel* linepanel;
    QPushButton* flushline;
    QCheckBox* aichose;
    QPushButton* btn_speed;
    QLineEdit* linenametxt;
    QPushButton* linenamesearch;
    AreaBarWidget* sb;
    LineListView* vt1;
    QLabel* linelabel;
    QLabel* jiasulabel;

    QPushButton* btn_conn;
    QPushButton* btn_disconn;
    QPushButton* btn_conn2;
    QLabel* sLabel4;
    QRadioButton* rb_pptp;
    QRadioButton* rb_lp2p;
    QRadioButton* rb_mod3;
    QRadioButton* rb_mod4;
    QCheckBox* sCheckBox1;
    QLabel* protocollabel;
    ElidedLabel* statuslabel;
    QLabel* localiplabel;
    QLabel* userlabel;
    QLabel* datalabel;

    QPushButton* rungame;
    QLineEdit* gamefilepath;
    QPushButton* manualchose;
    QLabel* rungamelabel;
    QStatusBar* StatusBar1;
    QLabel* statusPanel0;
    QLabel* statusPanel1;

    // Beyond x = 794: never seen.
    QLabel* sLabel2;
    QLabel* sLabel3;
    QComboBox* AreaTxt;
    QPushButton* cesu; // the panel's, never visible
    QTabWidget* sPageControl1;
    QWidget* sTabSheet1;
    QWidget* sTabSheet2;
    QPushButton* addgame;
    QLabel* sLabel5;
    QLabel* gamenameinfo;
    QLabel* sLabel6;
    QLabel* gameareainfo;
    QLabel* sLabel7;
    QLabel* gameclassinfo;
    QComboBox* routetype;

    // Menus and tray.
    QMenu* N2;
    QAction* N11;
    QAction* N3;
    QAction* N4;
    QAction* N10;
    QMenu* H1;
    QAction* V1;
    QAction* A1;
    QAction* N12;
    QAction* N13;
    QAction* N1;
    QMenu* O1;
    QAction* N14;
    QAction* L2TPQ1;
    QAction* N15;
    QAction* onechangeline;
    QMenu* taskmenu1;
    QAction* N9;
    QAction* N7;
    QAction* N5;
    QAction* N6;
    QAction* N16;
    QAction* N8;
    QMenu* linemenu; // the panel's list menu and its actions
    QAction* N17;
    QAction* N18;
    QAction* N19;
    QSystemTrayIcon* RzTrayIcon1;

    // MainView
    QString ipAddrText() const override;
    int areaItemIndex() const override;
    int lineItemIndex() const override;
    QString gamefilepathText() const override;
    void setGamefilepathText(const QString& text) override;
    bool aichoseChecked() const override;
    void setAichoseChecked(bool checked) override;
    void setLinelabel(const QString& text) override;
    void setSideButton(int index, const QString& caption, bool visible) override;
    void navigateWeb1(const QString& address) override;
    void navigateWeb2(const QString& address) override;
    void reloadWeb2() override;
    void minimizeToTray() override;
    void restoreFromTray() override;
    void closeWindow() override;
    bool connectOffered() const override;
    void disableTray() override;
    void copyToClipboard(const QString& text) override;
    void showFailure(const QString& text) override;
    void openRegistration() override;
    void openPasswordChange() override;
    void openSettings() override;
    void endProcess(int code) override;
    MsgResult messageBox(const QString& text, MsgIcon icon, MsgButtons buttons,
                         const QString& caption) override;
    void balloon(const QString& title, const QString& text, int seconds) override;

    // TunnelView (aichoseChecked, setLinelabel and minimizeToTray are shared with MainView)
    void setStatuslabel(const QString& text, StatusColour colour) override;
    void setStatusPanel(int panel, const QString& text) override;
    void setDatalabel(const QString& text) override;
    void setJiasulabel(const QString& text) override;
    void setProtocollabel(const QString& text) override;
    void setControlEnabled(TunnelControl which, bool enabled) override;
    void setControlShown(TunnelControl which, bool shown) override;
    bool lp2pChecked() const override;
    bool sCheckBox1Checked() const override;
    void focusIPAddrTxt() override;
    void focusVt1() override;
    void openRealName() override;
    void openRecharge() override;
    void setTrayHint(const QString& text) override;
    void pumpMessages() override;

    // AccountView
    void setUsertimelabel(const QString& text) override;
    void setRealNameState(bool verified) override;

    // Opens a page window modally; tests put a recorder here to see it open.
    std::function<void(AccountPageWindow&)> onAccountPage;

signals:
    // The window was shown (after the show itself, not after the reveal).
    void shown();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildClientArea();
    void openSettingsWindow(bool shown);
    QWidget* tunnelControl(TunnelControl which) const;
    void buildMenus();
    void buildTray();
    void connectHandlers();
    void userrzlabelClick();
    void openAccountPage(AccountPage page);
    void RzTrayIcon1Activated(QSystemTrayIcon::ActivationReason reason);

    ClientAssembly& m_client;
    Openers m_openers;
    GamePane* m_gamePane = nullptr; // child
    bool m_userrzClickable = false;
    bool m_built = false;
    // A language chosen before the controls exist, applied when they are made.
    std::optional<LanguageChoice> m_pendingLanguage;
};

} // namespace vc
