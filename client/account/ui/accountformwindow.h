#pragma once

#include "client/account/accountform.h"

#include <QDialog>
#include <array>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vc {

struct AppState;

// What the registration and password windows share: fixed size and centred,
// rows of a caption and an edit, messages with the application title, and the
// submit button that rests while a request is out.
class AccountFormWindow : public QDialog, public AccountFormView {
    Q_OBJECT
public:
    // AccountFormView
    void warn(const QString& text) override;
    void focus(FormFocus field) override;
    void setSubmitEnabled(bool enabled) override;
    void closeForm() override;

protected:
    // The window's captions (control name, text) in a language.
    using CaptionTable = std::vector<std::pair<QString, QString>> (*)(int langindex);

    AccountFormWindow(AppState& app, const char* name, QSize size, Qt::WindowFlags extraFlags,
                      CaptionTable captions, QWidget* parent);

    // FormShow: the captions of the interface language, centred on the screen.
    void showEvent(QShowEvent* event) override;
    void setCaptions(int langindex);

    // A right-aligned caption and its edit on one row; `field` takes the focus
    // moves of the checks.
    QLineEdit* addRow(const char* label, QLabel** caption, const char* edit, FormFocus field, int y,
                      int captionWidth);
    // The submit and cancel buttons side by side.
    void addButtons(QPushButton** submit, QPushButton** cancel, int y);
    void centreOnScreen();

    AppState& m_app;

private:
    CaptionTable m_captions;
    QPushButton* m_submit = nullptr;
    std::array<QLineEdit*, 5> m_focusTargets{};
};

} // namespace vc
