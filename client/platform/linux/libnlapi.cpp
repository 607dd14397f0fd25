#include "client/platform/linux/libnlapi.h"

#include <cstdio>
#include <dlfcn.h>
#include <type_traits>

namespace vc {

namespace {

const LibnlApi* load() {
    // The route library brings the core library with it; its symbols are
    // found through the same handle.
    void* library = dlopen("libnl-route-3.so.200", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "cannot load libnl: %s\n", dlerror());
        return nullptr;
    }
    static LibnlApi api{};
    bool complete = true;
    const auto take = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(library, name));
        complete = complete && slot != nullptr;
    };
#define VC_LIBNL_TAKE(name) take(api.name, #name);
    VC_LIBNL_ENTRIES(VC_LIBNL_TAKE)
#undef VC_LIBNL_TAKE
    if (!complete) {
        std::fprintf(stderr, "libnl lacks an entry point this program calls\n");
        return nullptr;
    }
    return &api;
}

} // namespace

const LibnlApi* libnlApi() {
    static const LibnlApi* const api = load();
    return api;
}

} // namespace vc
