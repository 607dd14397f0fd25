/*
 * Helpers for UI tests that build the client the way the program assembles it, start the demo
 * emulator and point the client's seed addresses at it. They also deliver synthetic mouse and key
 * input and answer message boxes without a person. The seed helper edits a DeployConfig that
 * simClient then copies into the setup, so useEmulatorSeeds has to run before simClient for the
 * client to see the emulator. Events go through QApplication::sendEvent, so they are handled
 * before the helper returns. BoxAnswerer polls on a timer, which keeps firing inside the event
 * loop of a modal box while the code that raised the box waits.
 */
#pragma once

#include "client/app/clientassembly.h"
#include "emulator/emulator.h"
#include "tests/support/emulatorstart.h"
#include "tests/support/simconfig.h"
#include "tests/support/waitfor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace vctest {

// The client as the program assembles it, on `config`.
inline std::unique_ptr<vc::ClientAssembly> simClient(const vc::DeployConfig& config) {
    vc::ClientSetup setup;
    // The config is assigned into the setup here, so edits the caller makes to its own config
    // after this call do not reach the client.
    setup.config = config;
    setup.programDir = QStringLiteral("/nonexistent/");
    setup.programFile = QStringLiteral("/nonexistent/vcwin");
    return std::make_unique<vc::ClientAssembly>(std::move(setup));
}

// Starts `emu` with the demo scenario on ephemeral loopback ports.
inline ::testing::AssertionResult startDemoEmulator(vcemu::Emulator& emu) {
    return startScenarioFile(emu, QStringLiteral(VC_SOURCE_DIR "/emulator/demo.json"));
}

// Sends the client's first requests (seed and backup seed) to `emu`'s roles.
inline void useEmulatorSeeds(vc::DeployConfig& config, const vcemu::Emulator& emu) {
    const auto hostPort = [&emu](const char* role) {
        const QStringList parts = emu.authority(QString::fromLatin1(role)).split(QLatin1Char(':'));
        return vc::HostPort{parts.value(0), parts.value(1).toInt()};
    };
    config.seed = hostPort("seed");
    config.backupSeed = hostPort("backupseed");
}

// A left click in the middle of `w`, as press and release.
inline void clickWidget(QWidget* w) {
    const QPointF at = QRectF(w->rect()).center();
    const QPointF global = w->mapToGlobal(at);
    // The press lists the left button as held; the release lists no held button, since none is
    // down after it.
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

inline void pressKey(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Answers every message box that comes up with `answer` and keeps its text.
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok) : m_answer(answer) {
        // Every 20 ms the active modal widget is checked. Because the timer also fires inside a
        // box's own exec loop, the box is answered while the code that opened it is still blocked.
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The property marks a box already handled, so a box still on screen after its click
            // is neither recorded nor clicked a second time.
            if (!box || box->property("answered").toBool())
                return;
            box->setProperty("answered", true);
            texts << box->windowTitle() + QLatin1Char('|') + box->text();
            QAbstractButton* button = box->button(m_answer);
            // If the box has no button of the chosen kind, its first button is used. A box with no
            // buttons is recorded but left open.
            if (!button)
                button = box->buttons().value(0);
            if (button)
                button->click();
        });
        m_poll.start(20);
    }
    // The new answer applies only to boxes that appear later.
    void setAnswer(QMessageBox::StandardButton answer) { m_answer = answer; }

    // One entry per box, in the order the boxes appeared, as "title|text".
    QStringList texts;

private:
    QMessageBox::StandardButton m_answer;
    QTimer m_poll;
};

} // namespace vctest
