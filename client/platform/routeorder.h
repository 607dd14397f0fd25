#pragma once

#include "client/platform/routetable.h"

#include <QtEndian>
#include <algorithm>
#include <tuple>
#include <vector>

namespace vc {

// The order every RouteTable backend returns: destination as a number, then
// protocol, policy and next hop, so a default route comes first.
inline void sortRouteRows(std::vector<RouteRow>& rows) {
    const auto key = [](const RouteRow& r) {
        return std::make_tuple(qFromBigEndian(r.dest), r.proto, r.policy,
                               qFromBigEndian(r.nextHop));
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [&key](const RouteRow& a, const RouteRow& b) { return key(a) < key(b); });
}

inline void sortAddressRows(std::vector<AddressRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const AddressRow& a, const AddressRow& b) {
        return qFromBigEndian(a.addr) < qFromBigEndian(b.addr);
    });
}

} // namespace vc
