#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace vc {

class Shell;
class Tmysession;

// The update prompt: the versions and "立即下载" / "下次再说". Chinese in every
// interface language.
class TForm6 : public QDialog {
    Q_OBJECT
public:
    TForm6(Tmysession& mysession, Shell& shell, QString ownVersion, QWidget* parent = nullptr);

    QLabel* sLabel1;
    QPushButton* sButton1;
    QPushButton* sButton2;

    void sButton1Click();
    void sButton2Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    Tmysession& m_session;
    Shell& m_shell;
    QString m_version;
};

} // namespace vc
