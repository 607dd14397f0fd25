#include "client/app/clientassembly.h"
#include "client/app/ui/mainwindow.h"
#include "client/games/gamelaunch.h"
#include "client/games/ui/gamewindow.h"
#include "client/platform/sim/simshell.h"
#include "client/widgets/webview.h"
#include "emulator/emulator.h"
#include "tests/ui/ui_support.h"

#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vc;

namespace {

class GamesUiTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    DeployConfig config = vctest::simConfig(dir.path());
    std::unique_ptr<ClientAssembly> client = vctest::simClient(config);
    std::unique_ptr<Tfrmmain> frmmain = std::make_unique<Tfrmmain>(*client);
    vcemu::Emulator emu;

    GamesUiTest() { frmmain->buildWindow(); }

    QStringList opened() { return static_cast<SimShell&>(*client->platform().shell).opened(); }
};

TEST_F(GamesUiTest, LaunchAsksForAPathThenATunnelAndOpensOnlyThroughTheLocalDoor) {
    client->app().langindex = 2;
    client->app().title = QStringLiteral("Velocor");
    const QString game = dir.filePath(QStringLiteral("run"));
    QFile file(game);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    vctest::BoxAnswerer boxes;
    frmmain->rungame->click();
    frmmain->gamefilepath->setText(game);
    frmmain->rungame->click();
    EXPECT_EQ(boxes.texts, (QStringList{QStringLiteral("Velocor|请先选择游戏程序路径"),
                                        QStringLiteral("Velocor|please first connect line")}));
    EXPECT_TRUE(opened().isEmpty());

    client->app().vpnconnected = true;
    frmmain->rungame->click();
    EXPECT_EQ(opened(), QStringList{game});
    // A program gone since it was picked says so in the status line; nothing opens.
    file.remove();
    frmmain->rungame->click();
    EXPECT_EQ(opened(), QStringList{game});
    EXPECT_EQ(frmmain->statuslabel->text(), QStringLiteral("Cannot open ") + game);
    EXPECT_EQ(boxes.texts.size(), 2);
}

TEST_F(GamesUiTest, BrowsingKeepsATrimmedPickAndIgnoresACancel) {
    QString filter;
    QString pick = QStringLiteral("  /home/u/game.desktop \t");
    client->gameLauncher().setChooseFile([&](const QString& f) {
        filter = f;
        return pick;
    });
    frmmain->manualchose->click();
    EXPECT_EQ(frmmain->gamefilepath->text(), QStringLiteral("/home/u/game.desktop"));
    EXPECT_TRUE(filter.startsWith(QStringLiteral("*.exe;*.lnk;*.url")));
    EXPECT_TRUE(filter.contains(QStringLiteral("*.desktop")));
    pick = QStringLiteral("   ");
    frmmain->manualchose->click();
    EXPECT_EQ(frmmain->gamefilepath->text(), QStringLiteral("/home/u/game.desktop"));
}

TEST_F(GamesUiTest, PrePageThenGamePageReachTheServiceAndTheCheckIsRead) {
    ASSERT_TRUE(vctest::startDemoEmulator(emu));
    const QString pre = QStringLiteral("/sysadmin/gameapi/gamepre.php");
    const QString page = QStringLiteral("/sysadmin/gameapi/gamepage.php");
    frmmain->navigateWeb2(emu.url(QStringLiteral("game"), pre));
    frmmain->navigateWeb2(emu.url(QStringLiteral("game"), page) +
                          QStringLiteral("?userid=demo&checkcode=x"));
    ASSERT_TRUE(
        vctest::waitFor([&] { return client->app().web2check == QLatin1String("2022"); }, 30000));
    EXPECT_EQ(client->app().web2loaded, QStringLiteral("2"));
    QStringList order;
    for (const auto& r : emu.requests())
        if (r.path == pre || r.path == page)
            order << r.path;
    EXPECT_EQ(order, (QStringList{pre, page}));
}

TEST_F(GamesUiTest, AChoiceOnTheSelectionPageSetsTheLabelsAndTheAccountsGame) {
    ASSERT_TRUE(vctest::startDemoEmulator(emu));
    // The game page leaves the account's cookie, as after the login.
    frmmain->navigateWeb2(emu.url(QStringLiteral("game"),
                                  QStringLiteral("/sysadmin/gameapi/gamepage.php?userid=demo")));
    ASSERT_TRUE(
        vctest::waitFor([&] { return client->app().web2loaded == QLatin1String("2"); }, 30000));

    client->app().langindex = 1;
    TForm5::Targets targets;
    GameLabels labels;
    QString caption;
    targets.setLabels = [&](const GameLabels& l) { labels = l; };
    targets.setAddgameCaption = [&](const QString& c) { caption = c; };
    TForm5 form(1, emu.authority(QStringLiteral("game")), QStringLiteral("T"), targets);
    vctest::BoxAnswerer boxes;
    form.show();
    EXPECT_EQ(form.size(), QSize(526, 368));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("选择游戏"));
    ASSERT_TRUE(vctest::waitFor([&] {
        return !emu.requests(QStringLiteral("/sysadmin/gameapi/hotvc2180.php")).isEmpty() &&
               !emu.requests(QStringLiteral("/sysadmin/gameapi/gamelistvc2180.php")).isEmpty();
    }));
    // What a click on the hot page's second link does.
    form.wb1->setUrl(QUrl(emu.url(QStringLiteral("game"), QStringLiteral("/sysadmin/gameapi/")) +
                          QStringLiteral("choosevc2180.php?game=2#WebGameJqId=2#name=Dota%202#"
                                         "area=%E5%8D%8E%E4%B8%9C#class=%E4%BA%9A%E6%9C%8D")));
    ASSERT_TRUE(vctest::waitFor([&] { return !form.isVisible(); }));
    EXPECT_EQ(labels, (GameLabels{QStringLiteral("Dota 2"), QStringLiteral("华东"),
                                  QStringLiteral("亚服")}));
    EXPECT_EQ(caption, QStringLiteral("更换游戏"));
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral(
                               "T|请您选择好游戏后，再选择一条合适的线路，最后点击启动加速")});
    ASSERT_TRUE(vctest::waitFor([&] {
        const auto info = emu.routeInfo(QStringLiteral("demo"));
        return info &&
               info->value(QStringLiteral("gameinfo")).toObject().value(QStringLiteral("name")) ==
                   QLatin1String("Dota 2");
    }));
}

} // namespace
