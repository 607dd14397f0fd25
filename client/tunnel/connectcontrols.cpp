#include "client/tunnel/connectcontrols.h"

#include "client/common/langtext.h"
#include "client/tunnel/tunnelview.h"

#include <QString>
#include <initializer_list>

namespace vc {

namespace {

void enable(TunnelView& view, std::initializer_list<const char*> names, bool enabled) {
    for (const char* name : names)
        view.setControlEnabled(QString::fromLatin1(name), enabled);
}

const auto kLineTools = {"btn_speed", "vt1", "sb", "aichose", "flushline", "adset", "web2"};

} // namespace

void lockForAttempt(TunnelView& view) {
    enable(view, {"IPAddrTxt", "AreaTxt2", "routetype", "btn_conn"}, false);
    showDisconnectButton(view);
    enable(view,
           {"rb_pptp", "rb_lp2p", "sCheckBox1", "cesu", "btn_speed", "vt1", "sb", "aichose",
            "flushline", "adset", "web2", "linenametxt", "linenamesearch", "addgame"},
           false);
}

void unlockWindow(TunnelView& view, bool routetypeEnabled) {
    enable(view, kLineTools, true);
    enable(view,
           {"IPAddrTxt", "AreaTxt2", "btn_conn", "rb_pptp", "rb_lp2p", "sCheckBox1", "cesu",
            "linenametxt", "linenamesearch", "addgame"},
           true);
    view.setControlEnabled(QStringLiteral("routetype"), routetypeEnabled);
    view.setControlEnabled(QStringLiteral("btn_disconn"), false);
    view.setControlShown(QStringLiteral("btn_disconn"), false);
    view.setControlShown(QStringLiteral("btn_conn"), true);
}

void showDisconnectButton(TunnelView& view) {
    view.setControlEnabled(QStringLiteral("btn_conn"), false);
    view.setControlShown(QStringLiteral("btn_conn"), false);
    view.setControlEnabled(QStringLiteral("btn_disconn"), true);
    view.setControlShown(QStringLiteral("btn_disconn"), true);
}

void lockLineTools(TunnelView& view) {
    enable(view, kLineTools, false);
}

void showNoTunnel(TunnelView& view, int langindex) {
    view.setStatusPanel(
        0, langText(langindex, QStringLiteral("Disconnected"), QStringLiteral("连接已断开")));
    view.setStatusPanel(1, {});
    view.setJiasulabel({});
    view.setDatalabel({});
}

} // namespace vc
