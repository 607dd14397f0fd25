#pragma once

#include <QJsonObject>
#include <QString>

namespace vcemu {

// The route-list endpoint's answer for one account. A scenario gives each
// account its route information as a JSON object; every key is optional:
//
//   "id":       sent as given, text or number; "1" by default
//   "simstr":   sent as given; "1" by default, null leaves the key out
//   "gameinfo": {"name", "area", "region", "zone"} -> section [gameinfo]
//   "routes":   ["10.0.0.0|255.0.0.0", ...] -> section [routeinfo], keys r1, r2...
//               in order; an item {"key": k, "value": v} sets its own key
//   "generate": N more routes 10.a.b.0|255.255.255.0 after the listed ones (N <= 65536)
//   "inistr":   sent as given instead of the text built from the three keys above,
//               for route information no generator would write
//
// The reply is {"id", "simstr", "inistr"} in that order; "inistr" is sent when
// one of "gameinfo", "routes", "generate" or "inistr" is given, its line breaks
// written as the four characters \r\n. An account without route information
// answers as one with no game chosen: routeListNoGame().

// Empty when the object is a valid route information, else why not.
QString validateRouteInfo(const QJsonObject& routeinfo);

// The INI text of the route information, lines joined by CRLF; empty when it
// carries none.
QString routeListIni(const QJsonObject& routeinfo);

// CRLF and lone LF or CR as the four characters \r\n, as the service escapes them.
QString escapeInistr(const QString& ini);

// The reply body as text (the caller encodes it in the scenario's code page).
QString routeListReply(const QJsonObject& routeinfo);

// The route information of an account that has none: {"id": "7"}.
QJsonObject routeListNoGame();

} // namespace vcemu
