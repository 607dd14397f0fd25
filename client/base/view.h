#pragma once

#include <QString>

namespace vc {

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, YesNo };
enum class MsgResult { Ok, Yes, No };

// What logic may ask of the windows: message boxes and tray balloons. The window
// code implements it with real dialogs; tests answer with a recording fake.
class MessageView {
public:
    virtual ~MessageView() = default;
    // Modal; the caption is the application title unless one is given.
    virtual MsgResult messageBox(const QString& text, MsgIcon icon = MsgIcon::Information,
                                 MsgButtons buttons = MsgButtons::Ok,
                                 const QString& caption = QString()) = 0;
    virtual void balloon(const QString& title, const QString& text, int seconds) = 0;
};

} // namespace vc
