/*
 * Sends a form to an address built on the sys host, and after a failed reply retries once on the
 * fallback host.
 */
#include "client/service/fallbackpost.h"

#include "client/service/session.h"

namespace vc {

HttpReply postWithSysFallback(Tmysession& session, QLatin1StringView addressTemplate,
                              const QList<FormField>& fields, int readTimeoutMs,
                              const FormPost& post) {
    const QString addressTemplateText(addressTemplate);
    HttpReply reply = post(session.address(addressTemplateText), fields, readTimeoutMs);
    if (!reply.failed)
        return reply;
    // This copies the session's host values and replaces only the sys host, so the other
    // placeholders keep their values.
    HostValues hosts = session.hosts();
    const QString fallback = session.value(&SessionFields::sysdomainname2);
    hosts.sysdomainname = fallback;
    reply = post(fillPlaceholders(addressTemplateText, hosts), fields, readTimeoutMs);
    // The fallback is stored only when the retry did not fail, so later session addresses use the
    // host that answered.
    if (!reply.failed)
        session.setValue(&SessionFields::sysdomainname, fallback);
    return reply;
}

} // namespace vc
