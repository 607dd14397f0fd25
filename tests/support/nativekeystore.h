#pragma once

// The key store the program uses on the system being built for.
#ifdef _WIN32
#include "client/platform/win/winkeystore.h"
namespace vctest {
using NativeKeyStore = vc::WinKeyStore;
}
#else
#include "client/platform/linux/filekeystore.h"
namespace vctest {
using NativeKeyStore = vc::FileKeyStore;
}
#endif
