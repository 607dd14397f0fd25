#pragma once

#include "client/base/view.h"

#include <QString>

namespace vc {

struct AreaBar;

// What the line logic reads from and does to the windows: the main window's
// line controls and the speed-test window `TForm1`. Message boxes come from
// MessageView.
class LineView : public MessageView {
public:
    virtual QString searchText() const = 0; // linenametxt
    virtual void setSearchText(const QString& text) = 0;
    virtual void setLinelabel(const QString& text) = 0;
    // The area bar `sb`: `rebuilt` when its buttons were replaced, else only
    // their looks or the pressed button changed.
    virtual void showAreaBar(const AreaBar& bar, bool rebuilt) = 0;
    virtual void focusLineSelector() = 0; // keyboard focus on `IPAddrTxt`
    virtual void copyToClipboard(const QString& text) = 0;
    virtual void setBtnSpeedCaption(const QString& caption) = 0;
    virtual void pumpMessages() = 0; // one round of pending window messages

    // The speed-test window and its `cesu` button.
    virtual void clearSpeedResults() = 0; // ListBox1
    virtual void addSpeedResult(const QString& line) = 0;
    virtual void showSpeedWindow() = 0;
    virtual void setCesuEnabled(bool enabled) = 0;
};

} // namespace vc
