/*
 * Takes the five host values under one lock, and fills address templates from that one copy rather
 * than from separate reads.
 */
#include "client/service/session.h"

namespace vc {

HostValues Tmysession::hosts() const {
    std::lock_guard lock(mutex_);
    return {fields_.sysdomainname, fields_.sys2domainname, fields_.webdomainname,
            fields_.wapdomainname, fields_.ipdomainname};
}

QString Tmysession::address(const QString& addressTemplate) const {
    return fillPlaceholders(addressTemplate, hosts());
}

} // namespace vc
