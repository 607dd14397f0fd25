#pragma once

namespace vc {

// Settings the web engine reads from the environment, made before the
// application object exists: no sandbox when running as root (Chromium refuses
// to start otherwise) and no GPU on the offscreen platform or without a display.
// Values the user has set are kept.
void prepareWebEngineEnvironment();

} // namespace vc
