#pragma once

#include "client/login/languages.h"
#include "client/login/login.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vc {

class VersionReminder;
class WebView;
class WorkerThread;

// The login window: banner, user name and password, the agreement toggle and the
// remembered values. Its login button runs the login procedure.
class Tfrmlogin : public QDialog, public LoginView {
    Q_OBJECT
public:
    struct Links {
        // Applies a language to the main window (its texts and caption).
        std::function<void(const LanguageChoice&)> applyToMain;
        // Builds the main window: after this window's first frame, and before a
        // login starts at the latest.
        std::function<void()> prepareMain;
        // Balloons go to the main window's tray icon.
        MessageView* tray = nullptr;
        // Windows opened from the login window; empty ones do nothing.
        std::function<void()> openRegistration;
        std::function<void()> openUserService;
        std::function<void()> openUserPrivacy;
    };

    Tfrmlogin(LoginDeps deps, WorkerThread& domaincheckthread, Links links,
              QWidget* parent = nullptr);
    ~Tfrmlogin() override;

    QLabel* banner; // the placeholder shown until wb1 exists
    WebView* wb1 = nullptr;
    QGroupBox* sGroupBox1;
    QLabel* sLabel1;
    QLineEdit* edt_user;
    QLabel* sLabel2;
    QLineEdit* edt_pass;
    QCheckBox* chkpass;
    QPushButton* sButton1;
    QRadioButton* myagree;
    QLabel* userservice;
    QLabel* userprivacy;
    QPushButton* btn_login;
    QPushButton* btn_exit;
    QWidget* Panel1;
    QLabel* Label3;
    QComboBox* lang;
    QLabel* sLabel3;
    QPushButton* sButton2;
    QPushButton* sButton3;
    QPushButton* sButton4;
    QCheckBox* chkstatus;
    QPushButton* Button1;

    void langChange();
    void btn_loginClick();
    void btn_exitClick();
    void sButton1Click();
    void userserviceClick();
    void userprivacyClick();

    // The address wb1 was last sent to, empty before.
    QString bannerAddress() const { return m_bannerAddress; }

    // LoginView
    QString userText() const override;
    QString passText() const override;
    bool agreeChecked() const override;
    bool rememberChecked() const override;
    int langItem() const override;
    void focusUser() override;
    void focusPassword() override;
    void showStatus(const QString& text, bool windowColour) override;
    void hideStatus() override;
    void repaintNow() override;
    void showUpdateWindow() override;
    void closeLogin() override;
    bool closed() const override;
    void quitApplication() override;
    MsgResult messageBox(const QString& text, MsgIcon icon, MsgButtons buttons,
                         const QString& caption) override;
    void balloon(const QString& title, const QString& text, int seconds) override;

signals:
    // wb1 was sent to the banner page.
    void bannerNavigated(const QString& address);

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void FormCreate();
    void FormShow();
    void FormClose();
    void showBanner();
    void waitForWebHost(int attemptsLeft);

    LoginDeps m_deps;
    WorkerThread& m_domaincheck;
    Links m_links;
    bool m_loginRunning = false;
    bool m_closed = false;
    bool m_bannerAfterPaint = false;
    QString m_bannerAddress;
};

} // namespace vc
