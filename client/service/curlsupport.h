#pragma once

#include <curl/curl.h>
#include <memory>

namespace vc {

// The libcurl calls the programs make, through one table. On Linux libcurl is
// loaded by the first request instead of at start: the start-up of the
// libraries it brings along held the login window's first frame back ~12 ms.
struct CurlApi {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
};

// libcurl with its process-wide set-up done, by whichever request comes first;
// null when it could not be loaded or set up.
const CurlApi* curlApi();

// Owns one libcurl easy handle (made through curlApi()).
struct CurlEasyDeleter {
    void operator()(CURL* h) const { curlApi()->easy_cleanup(h); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

} // namespace vc
