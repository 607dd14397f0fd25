#pragma once

#include "client/service/http.h"

#include <QLatin1StringView>
#include <functional>

namespace vc {

class Tmysession;

// A form POST as the callers send it; tests put a fake in its place.
using FormPost =
    std::function<HttpReply(const QString& address, const QList<FormField>& fields, int timeoutMs)>;

// Sends the form to the template on `sysdomainname`; after a transport failure
// once more on `sysdomainname2`, which becomes `sysdomainname` when it answers.
// An empty answer without a failure is not repeated.
HttpReply postWithSysFallback(Tmysession& session, QLatin1StringView addressTemplate,
                              const QList<FormField>& fields, int readTimeoutMs,
                              const FormPost& post = httpPostForm);

} // namespace vc
