#pragma once

#include <QList>
#include <QString>

namespace vc {

// One text that the language switch sets. `window` is "login", "main" or "menu";
// `control` is the control's object name. Column captions of the line list are
// "vt1#0".."vt1#2"; the shown text of a combo box is the combo's name.
struct LanguageText {
    QString window;
    QString control;
    QString text;
};

struct LanguageChoice {
    int langindex = 1;
    QString title;             // application title
    QList<LanguageText> texts; // every text of the login window, main window and menus
};

// `langChange` for an item of `lang`: 0 Simplified, 1 English, 2 Traditional;
// any other item counts as Simplified. No item selected (-1) is nullopt at the caller.
LanguageChoice languageFor(int item);

} // namespace vc
