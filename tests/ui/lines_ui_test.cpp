// The line widgets on the offscreen platform, driven through their controls.
#include "client/common/text.h"
#include "client/lines/linelogic.h"
#include "client/lines/ui/areabarwidget.h"
#include "client/lines/ui/lineheader.h"
#include "client/lines/ui/linelistview.h"
#include "client/lines/ui/linepanel.h"
#include "client/lines/ui/speedtestwindow.h"
#include "client/platform/sim/simicmp.h"
#include "tests/support/lines_fixture.h"
#include "tests/ui/ui_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vc;

namespace {

TEST(TForm1Window, FixedOnTopWithLanguageCaptions) {
    AppState app;
    TForm1 form(app);
    EXPECT_EQ(form.size(), QSize(254, 205));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form.ListBox1->size(), QSize(245, 161));
    const struct {
        int lang;
        QString caption, button;
    } cases[] = {
        {1, QStringLiteral("速度测试"), QStringLiteral("重新测试")},
        {2, QStringLiteral("Test Speed"), QStringLiteral("Retry Test")},
        {3, toTraditional(QStringLiteral("速度测试")), toTraditional(QStringLiteral("重新测试"))},
    };
    for (const auto& c : cases) {
        app.langindex = c.lang;
        form.show();
        EXPECT_EQ(form.windowTitle(), c.caption);
        EXPECT_EQ(form.Button1->text(), c.button);
        form.hide();
    }
}

class LinePanelTest : public ::testing::Test {
protected:
    vctest::LineWorld w;
    SimIcmp icmp;
    LineLogic logic{{w.app, w.mysession, w.registry, w.linecatalog, w.routeinfo, icmp, w.Timer1}};
    QWidget window;
    LinePanel* panel = nullptr;

    void SetUp() override {
        w.app.langindex = 1;
        window.resize(794, 568);
        panel = new LinePanel(logic, w.app, &window);
        w.linecatalog = IniDocument::parse(
            vctest::catalogueText({{QStringLiteral("A"), vctest::numberedLines("a", 30, 1)},
                                   {QStringLiteral("B"), vctest::numberedLines("b", 3, 2)},
                                   {QStringLiteral("C"), vctest::numberedLines("c", 1, 3)}}));
        logic.lines().restoreselection();
        logic.lines().clickzz();
        window.show();
        QApplication::processEvents();
    }
    QColor pixel(QWidget* widget, const QPoint& at) {
        return widget->grab().toImage().pixelColor(at);
    }
};

TEST_F(LinePanelTest, ControlsSitWhereTheMainWindowPlacesThem) {
    EXPECT_EQ(panel->geometry(), LinePanel::kGeometry);
    const auto inWindow = [this](QWidget* c) { return c->geometry().translated(panel->pos()); };
    EXPECT_EQ(inWindow(panel->flushline), QRect(469, 30, 66, 21));
    EXPECT_EQ(inWindow(panel->btn_speed), QRect(469, 54, 67, 21));
    EXPECT_EQ(inWindow(panel->linenametxt), QRect(544, 55, 206, 18));
    EXPECT_EQ(inWindow(panel->linenamesearch), QRect(757, 54, 35, 21));
    EXPECT_EQ(inWindow(panel->sb), QRect(462, 79, 81, 250));
    EXPECT_EQ(inWindow(panel->vt1), QRect(544, 79, 250, 250));
    EXPECT_EQ(inWindow(panel->linelabel), QRect(464, 341, 327, 12));
    EXPECT_FALSE(panel->cesu->isVisible());
    EXPECT_EQ(panel->aichose->toolTip(), QStringLiteral("会自动测速，选择最快的一条线路"));
}

TEST_F(LinePanelTest, AreaBarShowsAreasAndLoadsOnClick) {
    const auto& buttons = panel->sb->buttons();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons.at(1)->text(), QStringLiteral("B"));
    EXPECT_TRUE(buttons.at(0)->styleSheet().contains(QStringLiteral("#008000")));
    EXPECT_TRUE(buttons.at(0)->styleSheet().contains(QStringLiteral("bold")));
    EXPECT_EQ(pixel(panel->sb, {40, 200}), QColor(53, 59, 74));

    buttons.at(1)->click();
    EXPECT_EQ(logic.lines().AreaTxt2().text(), QStringLiteral("B"));
    EXPECT_EQ(panel->vt1->model()->rowCount(), 3);
    EXPECT_FALSE(buttons.at(0)->styleSheet().contains(QStringLiteral("#008000")));
    EXPECT_TRUE(buttons.at(1)->styleSheet().contains(QStringLiteral("#008000")));
    // The label and the highlighted row name the line a connect of this area uses.
    const QString line = logic.lines().IPAddrTxt().text();
    EXPECT_EQ(panel->linelabel->text(), QStringLiteral("当前节点：") + line);
    EXPECT_EQ(panel->vt1->currentIndex().data().toString(), line);

    // While a batch test runs the click is refused with a message.
    vctest::BoxAnswerer answerer;
    panel->btn_speed->click();
    EXPECT_EQ(panel->btn_speed->text(), QStringLiteral("暂停测速"));
    buttons.at(2)->click();
    EXPECT_EQ(answerer.texts, QStringList{w.app.title + QStringLiteral("|请先关闭测速")});
    EXPECT_EQ(panel->vt1->model()->rowCount(), 3);
    panel->btn_speed->click();
    EXPECT_EQ(panel->btn_speed->text(), QStringLiteral("批量测速"));
    buttons.at(2)->click();
    EXPECT_EQ(panel->vt1->model()->rowCount(), 1);
}

TEST_F(LinePanelTest, ListLooksAndFocusBand) {
    LineListView* vt1 = panel->vt1;
    EXPECT_EQ(vt1->header()->height(), LineHeader::kHeight);
    EXPECT_EQ(vt1->visualRect(vt1->model()->index(0, 0)).height(), 20);
    EXPECT_EQ(vt1->header()->sectionSize(0), 150);
    EXPECT_EQ(vt1->header()->sectionSize(2), 49);
    EXPECT_EQ(vt1->header()->sortIndicatorSection(), 1);
    EXPECT_EQ(vt1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("线路名称"));
    EXPECT_EQ(pixel(vt1->header(), {146, 25}), QColor(41, 45, 56));

    focusline(logic.lines().vt1(), QStringLiteral("a02"));
    QApplication::processEvents();
    const QImage rows = vt1->viewport()->grab().toImage();
    EXPECT_EQ(rows.pixelColor(100, 30), QColor(43, 162, 222)); // second row, blue band
    EXPECT_NE(rows.pixelColor(100, 10), QColor(43, 162, 222));
    EXPECT_EQ(vt1->currentIndex().row(), 1);

    // A row far down is scrolled into view.
    focusline(logic.lines().vt1(), QStringLiteral("a25"));
    QApplication::processEvents();
    EXPECT_TRUE(
        vt1->viewport()->rect().contains(vt1->visualRect(vt1->model()->index(24, 0)).center()));
}

TEST_F(LinePanelTest, ClicksMenusAndHeader) {
    LineListView* vt1 = panel->vt1;
    const QModelIndex third = vt1->model()->index(2, 0);
    vt1->setCurrentIndex(third);
    EXPECT_EQ(logic.lines().vt1().focusedRow(), 2);
    emit vt1->clicked(third);
    EXPECT_EQ(logic.lines().IPAddrTxt().text(), QStringLiteral("a03"));
    EXPECT_EQ(panel->linelabel->text(), QStringLiteral("当前节点：a03"));
    ASSERT_TRUE(vctest::waitFor(
        [&] { return panel->linelabel->text() == QStringLiteral("当前节点：a03 | 延时：0ms"); }));

    panel->N19->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a03"));

    // A right click on another row: the menu acts on that row, as the label says.
    emit vt1->customContextMenuRequested(vt1->visualRect(vt1->model()->index(4, 0)).center());
    panel->linemenu->close();
    EXPECT_EQ(logic.lines().IPAddrTxt().text(), QStringLiteral("a05"));
    EXPECT_EQ(panel->linelabel->text().left(9), QStringLiteral("当前节点：a05"));
    panel->N19->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a05"));
    vt1->setCurrentIndex(third);
    emit vt1->clicked(third);

    panel->N17->trigger();
    EXPECT_TRUE(panel->Form1->isVisible());
    EXPECT_EQ(panel->Form1->ListBox1->count(), 7);
    EXPECT_EQ(panel->Form1->ListBox1->item(0)->text(), QStringLiteral("a03:  time=1 ms"));
    panel->Form1->Button1->click();
    EXPECT_EQ(panel->Form1->ListBox1->count(), 7);

    int connects = 0;
    QObject::connect(panel, &LinePanel::connectRequested, [&connects] { ++connects; });
    panel->N18->trigger();
    EXPECT_EQ(connects, 1);

    emit vt1->header()->sectionClicked(0);
    EXPECT_EQ(vt1->header()->sortIndicatorSection(), 0);
    EXPECT_EQ(vt1->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(vt1->model()->index(0, 0).data().toString(), QStringLiteral("a30"));
    EXPECT_EQ(vt1->currentIndex().data().toString(), QStringLiteral("a03"));

    panel->linenametxt->setText(QStringLiteral("a1"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(panel->linenametxt, &enter);
    EXPECT_EQ(vt1->model()->rowCount(), 10);
    EXPECT_EQ(logic.lines().IPAddrTxt().text(), QStringLiteral("a10"));
}

TEST_F(LinePanelTest, LanguageOfTheCaptions) {
    w.app.langindex = 2;
    panel->retranslate();
    EXPECT_EQ(panel->vt1->model()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("Delay"));
    EXPECT_EQ(panel->btn_speed->text(), QStringLiteral("Bat Speed"));
    EXPECT_EQ(panel->linenamesearch->text(), QStringLiteral("Search"));
    EXPECT_EQ(panel->N19->text(), QStringLiteral("copy line name"));
}

} // namespace
