#include "client/service/curlsupport.h"

#include <cstdio>
#include <dlfcn.h>
#include <type_traits>

namespace vc {

namespace {

// Fills the table from the library; false when an entry point is missing.
bool fill(CurlApi& api, void* library) {
    bool complete = true;
    const auto take = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(library, name));
        complete = complete && slot != nullptr;
    };
    take(api.global_init, "curl_global_init");
    take(api.easy_init, "curl_easy_init");
    take(api.easy_cleanup, "curl_easy_cleanup");
    take(api.easy_setopt, "curl_easy_setopt");
    take(api.easy_perform, "curl_easy_perform");
    take(api.easy_getinfo, "curl_easy_getinfo");
    take(api.easy_strerror, "curl_easy_strerror");
    take(api.multi_init, "curl_multi_init");
    take(api.multi_cleanup, "curl_multi_cleanup");
    take(api.multi_add_handle, "curl_multi_add_handle");
    take(api.multi_remove_handle, "curl_multi_remove_handle");
    take(api.multi_perform, "curl_multi_perform");
    take(api.multi_poll, "curl_multi_poll");
    take(api.multi_info_read, "curl_multi_info_read");
    take(api.slist_append, "curl_slist_append");
    take(api.slist_free_all, "curl_slist_free_all");
    return complete;
}

const CurlApi* load() {
    // Stays loaded for the life of the process: requests may still run on
    // worker threads while it ends.
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "cannot load libcurl: %s\n", dlerror());
        return nullptr;
    }
    static CurlApi api{};
    if (!fill(api, library)) {
        std::fprintf(stderr, "libcurl.so.4 lacks an entry point this program calls\n");
        return nullptr;
    }
    if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return nullptr;
    return &api;
}

} // namespace

const CurlApi* curlApi() {
    static const CurlApi* const api = load();
    return api;
}

} // namespace vc
