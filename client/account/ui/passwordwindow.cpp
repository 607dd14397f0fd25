/*
 * Builds the password window as four labelled rows over two buttons, masks the last three, and
 * hands all four texts to the shared PasswordChange on submit. The window attaches itself to that
 * PasswordChange when built and detaches when destroyed, so the procedure is not left holding a
 * destroyed window.
 */
#include "client/account/ui/passwordwindow.h"

#include "client/base/appstate.h"
#include "client/widgets/skin.h"

#include <QLineEdit>
#include <QPushButton>

namespace vc {

TForm4::TForm4(PasswordChange& change, AppState& app, QWidget* parent)
    : AccountFormWindow(app, "Form4", {290, 181}, {}, passwordCaptions, parent), m_change(change) {
    constexpr int captionWidth = 120;
    // Rows sit 30 pixels apart, from y 14 to 104, each with a 120-wide caption, and the buttons
    // follow at y 140.
    UserID = addRow("sLabel1", &sLabel1, "UserID", FormFocus::UserID, 14, captionWidth);
    Upassword = addRow("sLabel2", &sLabel2, "Upassword", FormFocus::Upassword, 44, captionWidth);
    Upassword1 = addRow("sLabel3", &sLabel3, "Upassword1", FormFocus::Upassword1, 74, captionWidth);
    Upassword2 =
        addRow("sLabel4", &sLabel4, "Upassword2", FormFocus::Upassword2, 104, captionWidth);
    for (QLineEdit* masked : {Upassword, Upassword1, Upassword2})
        maskWithStars(masked);
    addButtons(&sButton1, &sButton2, 140);

    // The designed captions are the Simplified ones; FormShow sets the language.
    setCaptions(1);
    connect(sButton1, &QPushButton::clicked, this, &TForm4::sButton1Click);
    m_change.attach(this);
}

TForm4::~TForm4() {
    m_change.attach(nullptr);
}

void TForm4::sButton1Click() {
    // The four texts go in row order.
    m_change.sButton1Click(
        {UserID->text(), Upassword->text(), Upassword1->text(), Upassword2->text()});
}

} // namespace vc
