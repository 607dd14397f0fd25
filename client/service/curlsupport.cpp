/*
 * Runs libcurl's process-wide set-up once, whichever thread asks first, and reports whether it
 * succeeded.
 */
#include "client/service/curlsupport.h"

#include <mutex>

namespace vc {

bool curlReady() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

} // namespace vc
