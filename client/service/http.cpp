#include "client/service/http.h"

// Placeholder until the libcurl client lands.
namespace vc {

namespace {
HttpSettings g_settings;
}

void setHttpSettings(const HttpSettings& settings) { g_settings = settings; }
HttpSettings httpSettings() { return g_settings; }
HttpReply httpPostForm(const QString&, const QList<FormField>&, int) { return {QString(), true}; }
QString httpGetText(const QString&) { return {}; }
QString percentEncode(const QString& value) { return value; }

} // namespace vc
