/*
 * Gives the function table on builds that link libcurl directly, and runs its global set-up once
 * on the first call.
 */
#include "client/service/curlsupport.h"

namespace vc {

// Linked in: the table holds libcurl's own addresses.
const CurlApi* curlApi() {
    static const CurlApi api{&curl_global_init,      &curl_easy_init,           &curl_easy_cleanup,
                             &curl_easy_setopt,      &curl_easy_perform,        &curl_easy_getinfo,
                             &curl_easy_strerror,    &curl_multi_init,          &curl_multi_cleanup,
                             &curl_multi_add_handle, &curl_multi_remove_handle, &curl_multi_perform,
                             &curl_multi_poll,       &curl_multi_info_read,     &curl_slist_append,
                             &curl_slist_free_all};
    // Evaluated once; if set-up fails, every later call returns null, so requests treat libcurl as
    // unavailable.
    static const bool ready = api.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready ? &api : nullptr;
}

} // namespace vc
