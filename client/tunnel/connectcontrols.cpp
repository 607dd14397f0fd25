/*
 * Moves the tunnel window's connect and line controls between the states of a connection attempt,
 * acting only through TunnelView's enable, show and status calls. Each function sets a complete
 * state for the controls it names, so it does not depend on which state came before.
 */
#include "client/tunnel/connectcontrols.h"

#include "client/common/langtext.h"
#include "client/tunnel/tunnelview.h"

#include <QString>
#include <initializer_list>

namespace vc {

namespace {

using enum TunnelControl;

// Gives every listed control the same enabled state, in list order.
void enable(TunnelView& view, std::initializer_list<TunnelControl> controls, bool enabled) {
    for (TunnelControl control : controls)
        view.setControlEnabled(control, enabled);
}

// Deduced as an initializer_list of TunnelControl; unlockWindow and lockLineTools use it, so both
// switch exactly the same line tools.
const auto kLineTools = {btn_speed, vt1, sb, aichose, flushline, adset, web2};

} // namespace

void lockForAttempt(TunnelView& view) {
    enable(view, {IPAddrTxt, AreaTxt2, routetype, btn_conn}, false);
    // Runs after btn_conn is disabled, so it ends hidden while btn_disconn is enabled and shown.
    showDisconnectButton(view);
    enable(view,
           {rb_pptp, rb_lp2p, sCheckBox1, cesu, btn_speed, vt1, sb, aichose, flushline, adset, web2,
            linenametxt, linenamesearch, addgame},
           false);
}

void unlockWindow(TunnelView& view, bool routetypeEnabled) {
    enable(view, kLineTools, true);
    enable(view,
           {IPAddrTxt, AreaTxt2, btn_conn, rb_pptp, rb_lp2p, sCheckBox1, cesu, linenametxt,
            linenamesearch, addgame},
           true);
    // The caller decides this one: dialFailed passes true, and per the header a drop passes false.
    view.setControlEnabled(routetype, routetypeEnabled);
    // btn_disconn is disabled as well as hidden, so it cannot be triggered while btn_conn is on
    // offer.
    view.setControlEnabled(btn_disconn, false);
    view.setControlShown(btn_disconn, false);
    view.setControlShown(btn_conn, true);
}

void showDisconnectButton(TunnelView& view) {
    view.setControlEnabled(btn_conn, false);
    view.setControlShown(btn_conn, false);
    view.setControlEnabled(btn_disconn, true);
    view.setControlShown(btn_disconn, true);
}

void lockLineTools(TunnelView& view) {
    enable(view, kLineTools, false);
}

void showNoTunnel(TunnelView& view, int langindex) {
    view.setStatusPanel(
        0, langText(langindex, QStringLiteral("Disconnected"), QStringLiteral("连接已断开")));
    // Status panel 1, the game line and the traffic line are emptied rather than given a message.
    view.setStatusPanel(1, {});
    view.setJiasulabel({});
    view.setDatalabel({});
}

} // namespace vc
