#include "client/login/ui/languageapply.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>

namespace vc {

namespace {

void setText(QObject* target, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(target))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(target))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(target))
        group->setTitle(text);
    else if (auto* menu = qobject_cast<QMenu*>(target))
        menu->setTitle(text);
    else if (auto* action = qobject_cast<QAction*>(target))
        action->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(target)) {
        // The shown text of a drop-down list is its current item.
        if (combo->isEditable())
            combo->setEditText(text);
        else if (combo->currentIndex() >= 0)
            combo->setItemText(combo->currentIndex(), text);
        else
            combo->addItem(text);
    } else if (auto* page = qobject_cast<QWidget*>(target)) {
        // A page of a tab widget: its caption is the tab's text.
        for (QWidget* w = page->parentWidget(); w; w = w->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
                const int index = tabs->indexOf(page);
                if (index >= 0)
                    tabs->setTabText(index, text);
                break;
            }
    }
}

} // namespace

void applyLanguageTexts(QObject* root, const QString& window, const QList<LanguageText>& texts) {
    if (!root)
        return;
    for (const LanguageText& t : texts) {
        if (t.window != window)
            continue;
        const qsizetype hash = t.control.indexOf(QLatin1Char('#'));
        if (hash >= 0) {
            // A column caption of a list: "vt1#0".
            auto* list = root->findChild<QTreeWidget*>(t.control.left(hash));
            bool ok = false;
            const int column = t.control.mid(hash + 1).toInt(&ok);
            if (list && ok && column >= 0 && column < list->columnCount())
                list->headerItem()->setText(column, t.text);
            continue;
        }
        // Several objects may share a name across menus and windows; set all.
        const QList<QObject*> found = root->findChildren<QObject*>(t.control);
        for (QObject* target : found)
            setText(target, t.text);
    }
}

} // namespace vc
