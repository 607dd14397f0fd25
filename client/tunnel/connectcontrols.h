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

} // namespace vc
