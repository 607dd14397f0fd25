#pragma once

namespace vc {

// Makes the GL context the engine shares with the windows, once, before the
// engine starts. Qt makes it at start when asked; the program does not ask, so
// that its first window does not wait for GL. Window thread only.
void shareGlContext();

} // namespace vc
