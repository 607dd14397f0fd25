#pragma once

namespace vc {

// Qt's own texts (the standard buttons of message boxes, the edit boxes' menus)
// follow the interface language: Simplified Chinese for 0 and 1, Traditional
// for 3, Qt's English for 2. False when the translation file is missing.
bool followInterfaceLanguage(int langindex);

} // namespace vc
