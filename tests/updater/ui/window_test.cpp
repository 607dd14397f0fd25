/*
 * Drives the Tupdatemain window offscreen against the emulator's update host. It checks the fixed
 * layout, texts and rounded mask of the window. It checks that showing the window starts the
 * update check, and that clicking start installs the new client and opens it through the shell. A
 * forced update hides both buttons and starts on its own. A press and drag anywhere on the surface
 * moves the window.
 */
#include "../update_fixture.h"
#include "updater/updatemain.h"

#include <QBitmap>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

namespace {

using namespace updatetest;

class UpdateWindow : public UpdateFixture {};

TEST_F(UpdateWindow, ControlsSitWhereTheyBelong) {
    startHost(QStringLiteral(R"({"netversion": "2.1.13", "mainfile": "vcwin",
        "notes": ["第一段", "", "第二段"], "files": [{"filename": "vcwin", "text": "new"}]})"));
    // shell is the SimShell, which records the paths the window asks it to open; files does the
    // real file work in the fixture's program folder.
    vc::Tupdatemain w(options(), shell, files);
    EXPECT_EQ(w.objectName(), QStringLiteral("updatemain"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Velocor加速器更新"));
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w.size(), QSize(476, 270));
    // Rounded corners: the corner pixel is cut, the edge's middle is kept.
    EXPECT_FALSE(w.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(w.mask().contains(QPoint(238, 0)));
    EXPECT_EQ(w.titlelabel->geometry(), QRect(24, 15, 153, 17));
    EXPECT_EQ(w.sPanel1->geometry(), QRect(24, 38, 425, 123));
    EXPECT_EQ(w.contentlabel->geometry(), QRect(8, 8, 401, 105));
    EXPECT_EQ(w.ProgressLabel1->geometry(), QRect(24, 169, 153, 17));
    EXPECT_EQ(w.ProgressBar1->geometry(), QRect(24, 192, 425, 9));
    EXPECT_EQ(w.startupdate->geometry(), QRect(102, 230, 75, 25));
    EXPECT_EQ(w.cancelupdate->geometry(), QRect(289, 230, 75, 25));
    EXPECT_EQ(w.startupdate->text(), QStringLiteral("现在更新"));
    EXPECT_EQ(w.cancelupdate->text(), QStringLiteral("取消更新"));
    // The progress controls stay hidden until an update starts.
    EXPECT_TRUE(w.ProgressLabel1->isHidden());
    EXPECT_TRUE(w.ProgressBar1->isHidden());

    w.show();
    // Showing the window starts the check; waitFor keeps the event loop running until the check
    // ends or the wait gives up.
    ASSERT_TRUE(waitFor([&] { return !w.logic().checking(); }));
    EXPECT_EQ(w.titlelabel->text(), QStringLiteral("发现新版本: 2.1.13"));
    // The empty middle paragraph is dropped when the notes are joined.
    EXPECT_EQ(w.contentlabel->text(), QStringLiteral("第一段\r\n\r\n第二段"));

    w.startupdate->click();
    ASSERT_TRUE(waitFor([&] { return w.logic().ended(); }));
    // Once the update ends, the window is hidden, the client holds the new bytes, and the client
    // has been opened through the shell.
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(snapshot(programdir).at("vcwin"), "new");
    EXPECT_TRUE(shell.opened().contains(clientPath()));
}

TEST_F(UpdateWindow, ForcedUpdateHidesTheButtonsAndShowsProgress) {
    // The drip fault is used so that the 600-byte download is still running when progress is
    // checked.
    startHost(QStringLiteral(R"({"netversion": "2.1.13", "mainfile": "vcwin", "forceupdate": "1",
        "notes": ["a"], "files": [{"filename": "vcwin", "size": 600, "fault": "drip",
        "drip": 2}]})"));
    vc::Tupdatemain w(options(), shell, files);
    w.show();
    ASSERT_TRUE(waitFor([&] { return !w.logic().checking(); }));
    // With forceupdate "1", there is nothing to click: the buttons are hidden and the update
    // proceeds by itself.
    EXPECT_TRUE(w.startupdate->isHidden());
    EXPECT_TRUE(w.cancelupdate->isHidden());
    ASSERT_TRUE(waitFor([&] { return w.ProgressBar1->value() > 0; }));
    EXPECT_TRUE(w.ProgressBar1->isVisible());
    // The bar's maximum is the file size in bytes.
    EXPECT_EQ(w.ProgressBar1->maximum(), 600);
    EXPECT_TRUE(w.ProgressLabel1->text().startsWith(QStringLiteral("正在更新 vcwin: ")));
    ASSERT_TRUE(waitFor([&] { return w.logic().ended(); }));
    EXPECT_EQ(snapshot(programdir).at("vcwin").size(), 600);
}

TEST_F(UpdateWindow, APressAnywhereDragsTheWindow) {
    startHost(QStringLiteral(R"({"updateset": "0", "files": []})"));
    vc::Tupdatemain w(options(), shell, files);
    w.move(100, 100);
    w.show();
    const QPoint start = w.pos();
    // This point lies between the controls, so a press there lands on the window itself.
    const QPointF local(200, 120); // on the window's own surface, between the controls
    const QPointF global = w.mapToGlobal(local);
    const QPointF moved = global + QPointF(40, 25);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &press);
    // The move event carries NoButton as its changed button and LeftButton as held, as a real drag
    // does.
    QMouseEvent move(QEvent::MouseMove, w.mapFromGlobal(moved), moved, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &move);
    // The window follows the pointer by exactly the pointer's offset, (40, 25).
    EXPECT_EQ(w.pos(), start + QPoint(40, 25));
}

} // namespace
