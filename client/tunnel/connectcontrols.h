#pragma once

namespace vc {

class TunnelView;

// The connect and line controls in the states an attempt moves the window through.

// An attempt has passed its checks: everything that could start another one is off.
void lockForAttempt(TunnelView& view);
// Back to idle. A failed dial and a drop leave the route-type selector disabled
// until the next disconnect procedure.
void unlockWindow(TunnelView& view, bool routetypeEnabled);
// The dial runs: only the disconnect button is offered.
void showDisconnectButton(TunnelView& view);
// The tunnel is up: the line tools stay off while it is.
void lockLineTools(TunnelView& view);
// No tunnel (failed, abandoned, dropped or ended): the status bar, the game line and
// the traffic line say so instead of showing the last session's.
void showNoTunnel(TunnelView& view, int langindex);

} // namespace vc
