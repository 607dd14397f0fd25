/*
 * Loads libcurl at run time and fills the shared function table from it by symbol name, then runs
 * libcurl's global set-up. `curlApi` keeps the result in a function-local static, so loading and
 * set-up happen once, and a failure stays null for the whole process.
 */
#include "client/service/curlsupport.h"

#include "client/base/sharedlibrary.h"

namespace vc {

namespace {

const CurlApi* load() {
    // Stays loaded for the life of the process: requests may still run on
    // worker threads while it ends.
    SharedLibrary library("libcurl.so.4");
    // Static, so the returned pointer stays valid after this call; each `take` fills one entry in
    // place.
    static CurlApi api{};
    library.take(api.global_init, "curl_global_init");
    library.take(api.easy_init, "curl_easy_init");
    library.take(api.easy_cleanup, "curl_easy_cleanup");
    library.take(api.easy_setopt, "curl_easy_setopt");
    library.take(api.easy_perform, "curl_easy_perform");
    library.take(api.easy_getinfo, "curl_easy_getinfo");
    library.take(api.easy_strerror, "curl_easy_strerror");
    library.take(api.multi_init, "curl_multi_init");
    library.take(api.multi_cleanup, "curl_multi_cleanup");
    library.take(api.multi_add_handle, "curl_multi_add_handle");
    library.take(api.multi_remove_handle, "curl_multi_remove_handle");
    library.take(api.multi_perform, "curl_multi_perform");
    library.take(api.multi_poll, "curl_multi_poll");
    library.take(api.multi_info_read, "curl_multi_info_read");
    library.take(api.slist_append, "curl_slist_append");
    library.take(api.slist_free_all, "curl_slist_free_all");
    // When the library reports itself incomplete, set-up is never attempted; either failure gives
    // null.
    if (!library.complete() || api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return nullptr;
    return &api;
}

} // namespace

const CurlApi* curlApi() {
    // A local static is initialised once even when several threads ask first at the same time.
    static const CurlApi* const api = load();
    return api;
}

} // namespace vc
