/*
 * The speed-test window: a fixed-size, stay-on-top top-level window holding the result list and
 * the retry button. The constructor lays out both children at fixed positions with Chinese
 * captions. Each showEvent resets the title and button caption from the current langindex and
 * centres the window on its screen.
 */
#include "client/lines/ui/speedtestwindow.h"

#include "client/base/appstate.h"
#include "client/common/langtext.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

namespace vc {

TForm1::TForm1(const AppState& app, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      ListBox1(new QListWidget(this)), Button1(new QPushButton(this)), m_app(app) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("速度测试"));
    setFixedSize(254, 205);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(4, 4, 245, 161);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setText(QStringLiteral("重新测试"));
    Button1->setGeometry(87, 172, 80, 25);
}

void TForm1::showEvent(QShowEvent* event) {
    setWindowTitle(
        langText(m_app.langindex, QStringLiteral("Test Speed"), QStringLiteral("速度测试")));
    Button1->setText(
        langText(m_app.langindex, QStringLiteral("Retry Test"), QStringLiteral("重新测试")));
    // If the window has no screen yet, the primary screen is used; with neither, the position is
    // left unchanged. The window's centre is moved onto the centre of the available geometry.
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QWidget::showEvent(event);
}

} // namespace vc
