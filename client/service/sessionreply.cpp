/*
 * Turns the account keys of a user-check reply into session writes, each through a setter that
 * locks the session for that one value.
 */
#include "client/service/sessionreply.h"

#include "client/service/jsonreader.h"

namespace vc {

// The lambda keeps a reference to the session, so the returned setter must not outlive it.
std::function<void(const QString&)> into(Tmysession& session, QString SessionFields::*field) {
    return [&session, field](const QString& v) { session.setValue(field, v); };
}

void readAccountFields(const JsonReader& r, Tmysession& s, bool withExceedsim) {
    const bool complete = r.readRequired({
        {"id", into(s, &SessionFields::id)},
        {"expire", into(s, &SessionFields::expire)},
        {"useup", into(s, &SessionFields::useup)},
        {"realnamevalue", into(s, &SessionFields::realnamevalue)},
        {"remainstr", into(s, &SessionFields::remainstr)},
    });
    // A missing required key also skips the optional ones, so those keep the previous reply's
    // values.
    if (!complete)
        return;
    r.readOptional({
        {"statusvalue", into(s, &SessionFields::statusvalue)},
        {"delrequestvalue", into(s, &SessionFields::delrequestvalue)},
    });
    if (withExceedsim)
        r.readOptional({{"exceedsim", into(s, &SessionFields::exceedsim)}});
}

} // namespace vc
