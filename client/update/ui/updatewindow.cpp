#include "client/update/ui/updatewindow.h"

#include "client/platform/shell.h"
#include "client/service/session.h"
#include "client/update/versioncheck.h"

#include <QLabel>
#include <QPushButton>

namespace vc {

TForm6::TForm6(Tmysession& mysession, Shell& shell, QString ownVersion, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_session(mysession), m_shell(shell), m_version(std::move(ownVersion)) {
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("软件更新"));
    setFixedSize(379, 94);

    sLabel1 = new QLabel(this);
    sLabel1->setObjectName(QStringLiteral("sLabel1"));
    sLabel1->setGeometry(8, 10, 363, 44);
    sLabel1->setWordWrap(true);
    sLabel1->setAutoFillBackground(true);
    sLabel1->setStyleSheet(QStringLiteral(
        "QLabel { color: yellow; background-color: red; font-family: Arial; font-size: 12px; }"));

    sButton1 = new QPushButton(QStringLiteral("立即下载"), this);
    sButton1->setObjectName(QStringLiteral("sButton1"));
    sButton1->setGeometry(48, 60, 80, 25);
    sButton2 = new QPushButton(QStringLiteral("下次再说"), this);
    sButton2->setObjectName(QStringLiteral("sButton2"));
    sButton2->setGeometry(253, 60, 80, 25);

    connect(sButton1, &QPushButton::clicked, this, &TForm6::sButton1Click);
    connect(sButton2, &QPushButton::clicked, this, &TForm6::sButton2Click);
}

void TForm6::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TForm6::FormShow() {
    setWindowTitle(QStringLiteral("软件更新"));
    sLabel1->setText(versionPromptText(m_version, m_session.value(&SessionFields::netversion)));
    sButton1->setText(QStringLiteral("立即下载"));
    sButton2->setText(QStringLiteral("下次再说"));
}

void TForm6::sButton1Click() {
    m_shell.openAddress(m_session.value(&SessionFields::downwebsite));
    m_session.setValue(&SessionFields::updatechoice, QStringLiteral("2"));
    close();
}

void TForm6::sButton2Click() {
    close();
}

} // namespace vc
