/*
 * Supplies the emulator link's two request functions over the client's HTTP helpers. post sends
 * the named fields as a form and returns the reply text, or nothing when the request failed. get
 * is passed straight through.
 */
#include "client/app/emulatorrequests.h"

#include "client/service/http.h"

namespace vc {

EmulatorRequests emulatorRequests() {
    EmulatorRequests r;
    r.post = [](const QString& address, const EmulatorRequests::Fields& fields,
                int timeoutMs) -> std::optional<QString> {
        QList<FormField> form;
        for (const auto& [name, value] : fields)
            form.append({name, value});
        const HttpReply reply = httpPostForm(address, form, timeoutMs);
        // A failed post yields no value at all, which is distinct from an empty reply body.
        if (reply.failed)
            return std::nullopt;
        return reply.text;
    };
    r.get = [](const QString& address, int timeoutMs) { return httpGetText(address, timeoutMs); };
    return r;
}

} // namespace vc
