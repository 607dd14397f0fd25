#pragma once

#include "client/service/session.h"

#include <QString>
#include <functional>

namespace vc {

class JsonReader;

// A sink that replaces one session value whole, so the domain-check thread never
// sees half a host.
std::function<void(const QString&)> into(Tmysession& session, QString SessionFields::*field);

// The account keys of the user check (and of the re-check, which has no
// `exceedsim`) into the session; reading stops at a missing required key.
void readAccountFields(const JsonReader& reply, Tmysession& session, bool withExceedsim);

} // namespace vc
