#pragma once

#include "client/account/picturecode.h"
#include "client/account/registration.h"
#include "client/account/ui/accountformwindow.h"

#include <functional>

class QRadioButton;

namespace vc {

// The registration window "帐户注册": fixed, on top, centred on the screen.
// Made anew for each opening; its submit runs in the client's Registration.
class TForm2 : public AccountFormWindow {
    Q_OBJECT
public:
    struct Links {
        // The legal-page windows; empty ones do nothing.
        std::function<void()> openUserService;
        std::function<void()> openUserPrivacy;
    };

    TForm2(Registration& registration, AppState& app, Links links, RandomInt random = {},
           QWidget* parent = nullptr);
    ~TForm2() override;

    QLabel* sLabel1;
    QLineEdit* UserID;
    QLabel* sLabel2;
    QLineEdit* Upassword;
    QLabel* sLabel3;
    QLineEdit* Upassword2;
    QLabel* sLabel5;
    QLineEdit* User_Mobile;
    QLabel* sLabel6;
    QLineEdit* Email_Address;
    QLabel* sLabel10; // "验证码:"
    QLineEdit* yzmstr;
    QLabel* Image1;
    QRadioButton* myagree;
    QLabel* userservice;
    QLabel* userprivacy;
    QPushButton* sButton1;
    QPushButton* sButton2;
    // Hidden: always sent empty, the hint not enforced.
    QLabel* sLabel4;
    QLineEdit* User_True;
    QLabel* sLabel8;
    QLineEdit* User_QQ;
    QLabel* sLabel7;
    QLineEdit* User_Address;
    QLabel* sLabel9;

    // The code drawn last.
    QString yzmcode() const { return m_code.text; }

    void Image1Click();
    void sButton1Click();
    void userserviceClick();
    void userprivacyClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void drawPicture();

    Registration& m_registration;
    Links m_links;
    RandomInt m_random;
    PictureCode m_code;
};

} // namespace vc
