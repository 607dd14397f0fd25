#include "client/account/accountforms.h"
#include "client/account/ui/accountpagewindow.h"
#include "client/account/ui/passwordwindow.h"
#include "client/account/ui/registerwindow.h"
#include "client/app/ui/mainwindow.h"
#include "client/common/text.h"
#include "client/login/ui/loginwindow.h"
#include "tests/ui/ui_support.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vc;

namespace {

using vctest::clickWidget;
using vctest::pressKey;

// Runs `script` once on every window of type W that comes up modally.
template <class W> class ModalScript : public QObject {
public:
    explicit ModalScript(std::function<void(W&)> script) : m_script(std::move(script)) {
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] {
            auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
            if (!w || w->property("scripted").toBool())
                return;
            w->setProperty("scripted", true);
            ++opened;
            m_script(*w);
        });
        m_poll.start(20);
    }
    int opened = 0;

private:
    std::function<void(W&)> m_script;
    QTimer m_poll;
};

HostPort hostPort(const QString& authority) {
    const QStringList parts = authority.split(QLatin1Char(':'));
    return {parts.value(0), parts.value(1).toInt()};
}

class AccountWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vctest::startDemoEmulator(emu));
        config.seed = hostPort(emu.authority(QStringLiteral("seed")));
        config.backupSeed = hostPort(emu.authority(QStringLiteral("backupseed")));
        config.password = hostPort(emu.authority(QStringLiteral("password")));
        client = vctest::simClient(config);
        frmmain = std::make_unique<Tfrmmain>(*client);
        frmmain->onEndProcess = [](int) {};
        frmmain->buildWindow();
    }

    QTemporaryDir dir;
    DeployConfig config = vctest::simConfig(dir.path());
    vcemu::Emulator emu;
    std::unique_ptr<ClientAssembly> client;
    std::unique_ptr<Tfrmmain> frmmain;
};

TEST_F(AccountWindowsTest, CaptionsInTheThreeLanguages) {
    const struct {
        int langindex;
        QString title, sLabel3, sButton1, passwordTitle, passwordLabel;
    } cases[] = {
        {1, QStringLiteral("帐户注册"), QStringLiteral("确认密码:"), QStringLiteral("注册"),
         QStringLiteral("修改密码"), QStringLiteral("旧密码:")},
        {2, QStringLiteral("Register"), QStringLiteral("Confirm Password:"),
         QStringLiteral("Submit"), QStringLiteral("Update Password"), QStringLiteral("Password:")},
        {3, toTraditional(QStringLiteral("帐户注册")), toTraditional(QStringLiteral("确认密码:")),
         toTraditional(QStringLiteral("注册")), toTraditional(QStringLiteral("修改密码")),
         toTraditional(QStringLiteral("旧密码:"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.langindex);
        client->app().langindex = c.langindex;
        TForm2 form2(client->accountForms().registration, client->app(), {});
        TForm4 form4(client->accountForms().passwordChange, client->app());
        form2.show();
        form4.show();
        EXPECT_EQ(form2.windowTitle(), c.title);
        EXPECT_EQ(form2.sLabel3->text(), c.sLabel3);
        EXPECT_EQ(form2.sButton1->text(), c.sButton1);
        EXPECT_EQ(form2.sLabel10->text(), QStringLiteral("验证码:"));
        EXPECT_EQ(form4.windowTitle(), c.passwordTitle);
        EXPECT_EQ(form4.sLabel2->text(), c.passwordLabel);
        EXPECT_EQ(form2.size(), QSize(231, 301));
        EXPECT_EQ(form4.size(), QSize(290, 181));
        EXPECT_TRUE(form2.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_FALSE(form4.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_FALSE(form2.User_QQ->isVisible());
        for (QLineEdit* masked : {form2.Upassword, form2.Upassword2, form4.Upassword2}) {
            EXPECT_EQ(masked->echoMode(), QLineEdit::Password);
            masked->setText(QStringLiteral("abc"));
            EXPECT_EQ(masked->displayText(), QStringLiteral("***"));
        }
    }
}

TEST_F(AccountWindowsTest, PictureAndAgreementInTheWindow) {
    // Scripted draws: "A", "b", "3" and an empty position, seven looks per character
    // (zeros); then position 0 three times and an empty one again.
    QList<int> draws{11, 38, 4, 19};
    draws += QList<int>(3 * 7, 0);
    draws += {0, 0, 0, 25};
    TForm2 form(client->accountForms().registration, client->app(), {},
                [&draws](int) { return draws.isEmpty() ? 0 : draws.takeFirst(); });
    EXPECT_EQ(form.yzmcode(), QStringLiteral("Ab3"));
    ASSERT_FALSE(form.Image1->pixmap().isNull());
    EXPECT_EQ(form.Image1->pixmap().size(), QSize(65, 24));
    clickWidget(form.Image1);
    EXPECT_EQ(form.yzmcode(), QStringLiteral("000"));

    // The agreement is the login window's toggle: a click ticks, a key unticks.
    QRadioButton* agree = form.myagree;
    clickWidget(agree);
    EXPECT_TRUE(agree->isChecked());
    pressKey(agree, Qt::Key_Tab);
    EXPECT_FALSE(agree->isChecked());

    // A failed check keeps the picture and moves the focus.
    vctest::BoxAnswerer boxes;
    form.show();
    clickWidget(agree);
    form.yzmstr->setText(QStringLiteral("000"));
    form.UserID->setText(QStringLiteral("player_1"));
    form.sButton1->click();
    EXPECT_EQ(boxes.texts,
              QStringList{QStringLiteral("Velocor加速器|用户名只能为字母和数字或两者的组合")});
    EXPECT_EQ(form.yzmcode(), QStringLiteral("000"));
    EXPECT_EQ(form.focusWidget(), form.UserID);
}

TEST_F(AccountWindowsTest, RegisteredFromTheLoginWindowTheNewAccountLogsIn) {
    vctest::BoxAnswerer boxes;
    ModalScript<TForm2> registration([](TForm2& form) {
        form.UserID->setText(QStringLiteral("player9"));
        form.Upassword->setText(QStringLiteral("secret99"));
        form.Upassword2->setText(QStringLiteral("secret99"));
        form.User_Mobile->setText(QStringLiteral("13800000000"));
        clickWidget(form.myagree);
        form.yzmstr->setText(form.yzmcode().toUpper());
        form.sButton1->click();
    });
    frmmain->onLoginCreated = [](Tfrmlogin& login) {
        QTimer::singleShot(0, &login, [&login] {
            login.sButton1->click(); // modal: returns once the window has closed
            login.edt_user->setText(QStringLiteral("player9"));
            login.edt_pass->setText(QStringLiteral("secret99"));
            EXPECT_EQ(login.edt_pass->displayText(), QStringLiteral("********"));
            login.myagree->setChecked(true);
            login.btn_login->click();
        });
    };
    ASSERT_TRUE(frmmain->FormCreate());
    EXPECT_EQ(registration.opened, 1);
    EXPECT_EQ(boxes.texts.value(0), QStringLiteral("Velocor加速器|注册成功"));
    EXPECT_TRUE(client->app().loginok);
    EXPECT_EQ(client->mysession().value(&SessionFields::loginuser), QStringLiteral("player9"));
    frmmain->close();
}

TEST_F(AccountWindowsTest, MenuEntriesOpenANewWindowEachTime) {
    // Each opening is a new window; the password window changes the demo password.
    QList<TForm4*> seen;
    vctest::BoxAnswerer boxes;
    ModalScript<TForm4> password([&seen](TForm4& form) {
        seen << &form;
        form.UserID->setText(QStringLiteral("demo"));
        form.Upassword->setText(seen.size() == 1 ? QStringLiteral("wrong")
                                                 : QStringLiteral("demo1234"));
        form.Upassword1->setText(QStringLiteral("fresh123"));
        form.Upassword2->setText(QStringLiteral("fresh123"));
        form.sButton1->click();
    });
    ModalScript<TForm2> registration([](TForm2& form) { form.sButton2->click(); });
    // The first window stays after the "1" reply; close it once the box is gone.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* form = qobject_cast<TForm4*>(QApplication::activeModalWidget());
        if (form && boxes.texts.size() == 1 && form->sButton1->isEnabled())
            form->sButton2->click();
    });
    closer.start(50);
    frmmain->N4->trigger();
    frmmain->N4->trigger();
    frmmain->N11->trigger();
    frmmain->N11->trigger();
    EXPECT_EQ(password.opened, 2);
    EXPECT_EQ(registration.opened, 2);
    EXPECT_EQ(boxes.texts,
              (QStringList{QStringLiteral("Velocor加速器|用户名或密码不对，请核对后再试"),
                           QStringLiteral("Velocor加速器|修改成功")}));
    EXPECT_EQ(emu.scenario().account(QStringLiteral("demo"))->password, QStringLiteral("fresh123"));
}

TEST_F(AccountWindowsTest, TheWindowStaysUsableWhileTheServiceIsSilent) {
    ASSERT_TRUE(emu.editScenario([](vcemu::Scenario& s) {
        s.accountForms = QJsonObject{{QStringLiteral("registration"), QJsonValue::Null}};
    }));
    QStringList pages;
    frmmain->onAccountPage = [&pages](AccountPageWindow& page) {
        pages << page.objectName();
        QTimer::singleShot(0, &page, [&page] { page.reject(); });
    };
    vctest::BoxAnswerer boxes;
    bool waited = false;
    ModalScript<TForm2> registration([&](TForm2& form) {
        form.UserID->setText(QStringLiteral("player5"));
        form.Upassword->setText(QStringLiteral("secret99"));
        form.Upassword2->setText(QStringLiteral("secret99"));
        form.myagree->setChecked(true);
        form.yzmstr->setText(form.yzmcode());
        form.sButton1->click();
        waited = !form.sButton1->isEnabled();
        // Meanwhile the links still open their pages.
        clickWidget(form.userservice);
        clickWidget(form.userprivacy);
        vctest::waitFor([&] { return !boxes.texts.isEmpty(); });
        EXPECT_TRUE(form.sButton1->isEnabled());
        EXPECT_TRUE(form.isVisible());
        form.sButton2->click();
    });
    frmmain->N11->trigger();
    EXPECT_TRUE(waited);
    EXPECT_EQ(pages, (QStringList{QStringLiteral("Form12"), QStringLiteral("Form13")}));
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Velocor加速器|注册失败，请再试")});
}

} // namespace
