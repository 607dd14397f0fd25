#pragma once

#include "client/account/accountpages.h"

#include <QDialog>

namespace vc {

class WebView;

// One of the six page windows (Form8 to Form13): a fixed dialog holding nothing
// but a browser view on the service's page. Made anew for each opening.
class AccountPageWindow : public QDialog {
    Q_OBJECT
public:
    AccountPageWindow(AccountPage page, AccountPages& pages, QWidget* parent = nullptr);

    AccountPage page() const { return m_page; }
    // The address the window was shown with; empty until shown or when it was
    // not a web address (the view then stays blank).
    QString navigated() const { return m_navigated; }

    WebView* web;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    AccountPage m_page;
    AccountPages& m_pages;
    QString m_navigated;
    bool m_closed = false;
};

} // namespace vc
