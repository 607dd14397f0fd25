#include "client/platform/linux/libnlapi.h"

#include "client/base/sharedlibrary.h"

namespace vc {

namespace {

const LibnlApi* load() {
    // The route library brings the core library with it; its symbols are
    // found through the same handle.
    SharedLibrary library("libnl-route-3.so.200");
    static LibnlApi api{};
#define VC_LIBNL_TAKE(name) library.take(api.name, #name);
    VC_LIBNL_ENTRIES(VC_LIBNL_TAKE)
#undef VC_LIBNL_TAKE
    return library.complete() ? &api : nullptr;
}

} // namespace

const LibnlApi* libnlApi() {
    static const LibnlApi* const api = load();
    return api;
}

} // namespace vc
