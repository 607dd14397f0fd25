/*
 * Declares the updater's window, which implements UpdateView by forwarding each call to one of its
 * child widgets. It owns its UpdateLogic, which the buttons drive. The public widget pointers and
 * logic() give access to the parts from outside.
 */
#pragma once

#include "updater/updatelogic.h"

#include <QPoint>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QFrame;

namespace vc {

// The updater's one window: borderless, 476 x 270 with a rounded outline, dragged
// by a press anywhere on its surface. The work is UpdateLogic's.
class Tupdatemain : public QWidget, public UpdateView {
    Q_OBJECT
public:
    Tupdatemain(UpdaterOptions options, Shell& shell, FileOps& files, QWidget* parent = nullptr);

    QLabel* titlelabel;
    QFrame* sPanel1;
    QLabel* contentlabel;
    QLabel* ProgressLabel1;
    QProgressBar* ProgressBar1;
    QPushButton* startupdate;
    QPushButton* cancelupdate;

    UpdateLogic& logic() { return logic_; }

    void setTitle(const QString& text) override;
    void setNotes(const QString& text) override;
    void showProgressText(const QString& text) override;
    void showProgressBar() override;
    void setProgress(qint64 position, qint64 maximum) override;
    void setButtonsVisible(bool visible) override;
    void setButtonsEnabled(bool start, bool cancel) override;
    void endApplication() override;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void FormCreate();
    void FormMouseDown(QMouseEvent* event);

    // Built in the constructor's initializer list, before the body creates the widgets that the
    // view methods use.
    UpdateLogic logic_;
    // Makes sure the update check starts on the first showEvent only.
    bool shown_ = false;
    // Set only when the system move is unavailable; a mouse release clears it.
    bool dragging_ = false;
    QPoint dragOffset_;
};

} // namespace vc
