/*
 * Implements the shared base of the registration and password dialogs: a fixed-size frame,
 * caption-and-edit rows laid out from the left margin, and a centred submit and cancel pair. It
 * also provides the AccountFormView calls used by the request logic. Edits added through addRow
 * become focus targets by their FormFocus value, and addButtons records the submit button that
 * setSubmitEnabled toggles.
 */
#include "client/account/ui/accountformwindow.h"

#include "client/base/appstate.h"
#include "client/widgets/captions.h"
#include "client/widgets/makewidget.h"
#include "client/widgets/messagebox.h"
#include "client/widgets/skin.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace vc {

namespace {

constexpr int kMargin = 8;
constexpr int kRowHeight = 22;
constexpr int kButtonWidth = 84;
constexpr int kButtonHeight = 30;

} // namespace

AccountFormWindow::AccountFormWindow(AppState& app, const char* name, QSize size,
                                     Qt::WindowFlags extraFlags, CaptionTable captions,
                                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint |
                          extraFlags),
      m_app(app), m_captions(captions) {
    setObjectName(QString::fromLatin1(name));
    // addRow and addButtons both read width(), so the size must be fixed before a subclass adds
    // its controls.
    setFixedSize(size);
    setStyleSheet(skinStyleSheet());
}

QLineEdit* AccountFormWindow::addRow(const char* label, QLabel** caption, const char* edit,
                                     FormFocus field, int y, int captionWidth) {
    *caption = make<QLabel>(this, label, {kMargin, y, captionWidth, kRowHeight});
    (*caption)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Example: with a 60-pixel caption the edit starts at x 72 and ends 8 pixels short of the
    // right edge.
    const int x = kMargin + captionWidth + 4;
    auto* box = make<QLineEdit>(this, edit, {x, y, width() - x - kMargin, kRowHeight});
    // FormFocus values index the five slots directly; a field with no row added stays null, so
    // focusing it does nothing.
    m_focusTargets[static_cast<size_t>(field)] = box;
    return box;
}

void AccountFormWindow::addButtons(QPushButton** submit, QPushButton** cancel, int y) {
    const int gap = 20;
    // Example: a 300-pixel-wide window places the two buttons at x 56 and x 160.
    const int left = (width() - 2 * kButtonWidth - gap) / 2;
    *submit = make<QPushButton>(this, "sButton1", {left, y, kButtonWidth, kButtonHeight});
    *cancel = make<QPushButton>(this, "sButton2",
                                {left + kButtonWidth + gap, y, kButtonWidth, kButtonHeight});
    (*submit)->setDefault(true);
    (*cancel)->setAutoDefault(false);
    m_submit = *submit;
    connect(*cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void AccountFormWindow::showEvent(QShowEvent* event) {
    // Only shows the program asks for, not the system's, re-apply the captions and re-centre, so
    // each opening picks up the current language.
    if (!event->spontaneous()) {
        setCaptions(m_app.langindex);
        centreOnScreen();
    }
    QDialog::showEvent(event);
}

void AccountFormWindow::setCaptions(int langindex) {
    applyCaptions(this, m_captions(langindex));
}

void AccountFormWindow::centreOnScreen() {
    // Falls back to the primary screen before the window has a screen of its own; with neither,
    // the window stays where it is.
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void AccountFormWindow::warn(const QString& text) {
    showMessageBox(this, m_app.title, text, MsgIcon::Warning, MsgButtons::Ok, {});
}

void AccountFormWindow::focus(FormFocus field) {
    if (QLineEdit* box = m_focusTargets[static_cast<size_t>(field)])
        box->setFocus();
}

void AccountFormWindow::setSubmitEnabled(bool enabled) {
    if (m_submit)
        m_submit->setEnabled(enabled);
}

void AccountFormWindow::closeForm() {
    // Closing on success goes through accept(), while cancel rejects.
    accept();
}

} // namespace vc
