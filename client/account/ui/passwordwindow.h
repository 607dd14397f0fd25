#pragma once

#include "client/account/passwordchange.h"
#include "client/account/ui/accountformwindow.h"

namespace vc {

// The password window "修改密码": fixed, centred on the screen. Made anew for
// each opening; its submit runs in the client's PasswordChange.
class TForm4 : public AccountFormWindow {
    Q_OBJECT
public:
    TForm4(PasswordChange& change, AppState& app, QWidget* parent = nullptr);
    ~TForm4() override;

    QLabel* sLabel1;
    QLineEdit* UserID;
    QLabel* sLabel2;
    QLineEdit* Upassword;
    QLabel* sLabel3;
    QLineEdit* Upassword1;
    QLabel* sLabel4;
    QLineEdit* Upassword2;
    QPushButton* sButton1;
    QPushButton* sButton2;

    void sButton1Click();

private:
    PasswordChange& m_change;
};

} // namespace vc
