#include "client/widgets/passwordmask.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>

namespace vc {

void maskPassword(QLineEdit* edit) {
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    // Under its window's own style sheet the edit keeps the default mask until
    // told that its style changed.
    edit->ensurePolished();
    QEvent changed(QEvent::StyleChange);
    QCoreApplication::sendEvent(edit, &changed);
}

} // namespace vc
