#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace vcemu {

struct OfferedGame {
    QString id;
    QString name;
    QString area;
    QString klass;
};

// The games the selection pages offer, from the game list page's point of view.
const QList<OfferedGame>& offeredGames();

// The links of the game pages: each one chooses its game at the service and lands
// on an address ending "#WebGameJqId=<id>#name=<name>#area=<area>#class=<class>".
QString gameLinksHtml();

// A page of the game host's selection pages (hot games, the game list, a choice),
// or nothing for another path. `chosen` is set when the request chooses a game.
struct GameApiReply {
    QString body; // the inside of <body>
    std::optional<OfferedGame> chosen;
};
std::optional<GameApiReply> gameApiPage(const QString& path, const QString& gameQuery);

// `routeinfo` with the chosen game in its [gameinfo]; an account without routes gets one.
QJsonObject withChosenGame(const std::optional<QJsonObject>& routeinfo, const OfferedGame& game);

// The cookie the game page leaves so that the selection pages know the account.
inline constexpr char kUserCookie[] = "vcemuuser";

} // namespace vcemu
