/*
 * Picks at most one fault rule for a role and path, rewrites the reply's status, headers and body
 * from it, and copies its delay, drip, cut-off and hang settings onto the reply.
 */
#include "emulator/faultinjector.h"

namespace vcemu {

QString injectFault(QList<FaultRule>& rules, const QString& role, const QString& path,
                    HttpResponse& resp) {
    FaultRule* rule = nullptr;
    for (FaultRule& r : rules) {
        if (r.path != path || r.fault.times == 0)
            continue;
        // A rule naming this role replaces any earlier pick, while a rule for every role is taken
        // only if nothing has been picked yet.
        if (r.role == role || (r.role.isEmpty() && !rule))
            rule = &r;
    }
    if (!rule)
        return {};
    Fault& f = rule->fault;
    // A negative count never runs down, so that rule applies on every request; a count of zero was
    // skipped above.
    if (f.times > 0)
        --f.times;
    if (f.status > 0) {
        resp.status = f.status;
        resp.body = "<html><body>" + QByteArray::number(f.status) + "</body></html>\n";
    }
    if (!f.location.isEmpty())
        resp.headers.append({QByteArray("Location"), f.location.toUtf8()});
    if (f.emptyBody)
        resp.body.clear();
    if (f.malformed)
        resp.body = resp.body.left(resp.body.size() / 2) + QByteArray("\xff\xfe{\"\x01", 5);
    // The steps run in this order, so a set body replaces both the status page and the emptied or
    // truncated body.
    if (f.body)
        resp.body = *f.body;
    resp.delayMs = f.delayMs;
    resp.dripIntervalMs = f.dripIntervalMs;
    resp.closeAfterBytes = f.closeAfterBytes;
    resp.hang = f.hang;
    return f.describe();
}

} // namespace vcemu
