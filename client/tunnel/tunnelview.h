#pragma once

#include <QString>

namespace vc {

// Colours the connect steps give `statuslabel`: Keep leaves the current one.
enum class StatusColour { Keep, Window, Red, Yellow };

// The controls the connect steps lock, unlock, show and hide. `IPAddrTxt` and
// `AreaTxt2` are the line and area selectors, which the window shows as the line
// list and the area bar; a view may ignore them.
enum class TunnelControl {
    IPAddrTxt,
    AreaTxt2,
    routetype,
    btn_conn,
    btn_disconn,
    rb_pptp,
    rb_lp2p,
    sCheckBox1,
    cesu,
    btn_speed,
    vt1,
    sb,
    aichose,
    flushline,
    adset,
    web2,
    linenametxt,
    linenamesearch,
    addgame,
};

// What the connect, monitoring and disconnect steps read from and do to the
// main window.
class TunnelView {
public:
    virtual ~TunnelView() = default;
    virtual void setStatuslabel(const QString& text, StatusColour colour) = 0;
    // Panel 0 (state) or 1 (traffic) of `StatusBar1`.
    virtual void setStatusPanel(int panel, const QString& text) = 0;
    virtual void setDatalabel(const QString& text) = 0;
    virtual void setJiasulabel(const QString& text) = 0;
    virtual void setLinelabel(const QString& text) = 0;
    virtual void setProtocollabel(const QString& text) = 0;
    virtual void setControlEnabled(TunnelControl which, bool enabled) = 0;
    virtual void setControlShown(TunnelControl which, bool shown) = 0;
    virtual bool aichoseChecked() const = 0;
    virtual bool lp2pChecked() const = 0;       // `rb_lp2p`: mode two
    virtual bool sCheckBox1Checked() const = 0; // strong encryption
    virtual void focusIPAddrTxt() = 0;
    virtual void focusVt1() = 0;
    // Account windows: created anew, modal, destroyed on close.
    virtual void openRealName() = 0;
    virtual void openRecharge() = 0;
    virtual void minimizeToTray() = 0;
    virtual void setTrayHint(const QString& text) = 0;
    // Handles the window messages that are waiting, once.
    virtual void pumpMessages() = 0;
};

} // namespace vc
