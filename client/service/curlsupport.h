#pragma once

#include <curl/curl.h>
#include <memory>

namespace vc {

// Owns one libcurl easy handle.
struct CurlEasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

// libcurl's process-wide set-up, done once by whichever request comes first;
// false when it failed.
bool curlReady();

} // namespace vc
