// What startup_bench measures the login window against: a plain Qt dialog of
// the login window's size with a few ordinary controls where the login
// window has its own, in a program that links Qt Widgets only.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--shared-gl")
        QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setFixedSize(400, 320);
    auto* label = new QLabel(QStringLiteral("用户名:"), &dialog);
    label->setGeometry(28, 132, 64, 22);
    auto* edit = new QLineEdit(&dialog);
    edit->setGeometry(96, 132, 180, 22);
    auto* button = new QPushButton(QStringLiteral("登  陆"), &dialog);
    button->setGeometry(70, 230, 110, 30);
    dialog.show();
    return app.exec();
}
