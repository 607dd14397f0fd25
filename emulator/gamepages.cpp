/*
 * Serves the game host's selection pages: a fixed list of three games, an HTML list of links that
 * choose them, and a choice page that reports which game a query picked. withChosenGame then folds
 * the picked game into an account's route information. If that information has no usable route, it
 * gets a default one.
 */
#include "emulator/gamepages.h"

#include <QJsonArray>
#include <QUrl>

namespace vcemu {

namespace {

// Every selection page path starts with this prefix, and gameApiPage strips it to get the page
// name.
const QString kApi = QStringLiteral("/sysadmin/gameapi/");

// Names go into the address encoded, as a careful page does; the demo also keeps a
// raw blank and a short link, as careless pages have.
QString link(const OfferedGame& g) {
    // Percent-encodes each value as UTF-8, so "Dota 2" goes into the address as "Dota%202".
    const auto enc = [](const QString& s) {
        return QString::fromLatin1(QUrl::toPercentEncoding(s));
    };
    // The id appears twice: once as the game query the choice page reads, and again in the
    // fragment.
    return QStringLiteral("choosevc2180.php?game=%1#WebGameJqId=%1#name=%2#area=%3#class=%4")
        .arg(enc(g.id), enc(g.name), enc(g.area), enc(g.klass));
}

QString anchor(const QString& href, const QString& text) {
    // Both the address and the text are HTML-escaped, so the raw links below keep their blanks and
    // non-ASCII characters as written.
    return QStringLiteral("<li><a href=\"%1\">%2</a></li>\n")
        .arg(href.toHtmlEscaped(), text.toHtmlEscaped());
}

} // namespace

const QList<OfferedGame>& offeredGames() {
    // Built once on the first call; the ids are the strings compared with the game query.
    static const QList<OfferedGame> games{
        {QStringLiteral("1"), QStringLiteral("英雄联盟"), QStringLiteral("电信"),
         QStringLiteral("国服")},
        {QStringLiteral("2"), QStringLiteral("Dota 2"), QStringLiteral("华东"),
         QStringLiteral("亚服")},
        {QStringLiteral("3"), QStringLiteral("绝地求生"), QStringLiteral("网通"),
         QStringLiteral("Steam")},
    };
    return games;
}

QString gameLinksHtml() {
    QString html = QStringLiteral("<ul>\n");
    for (const OfferedGame& g : offeredGames())
        html += anchor(link(g), g.name + QStringLiteral(" | ") + g.area);
    // Two extra links stay unencoded: one keeps a literal blank, and one lacks the area and class
    // parts.
    html += anchor(QStringLiteral("choosevc2180.php?game=2#WebGameJqId=2#name=Dota 2#area=华东#"
                                  "class=亚服"),
                   QStringLiteral("Dota 2 (raw blank)"));
    html += anchor(QStringLiteral("choosevc2180.php?game=1#WebGameJqId=1#name=英雄联盟"),
                   QStringLiteral("英雄联盟 (short link)"));
    return html + QStringLiteral("</ul>");
}

std::optional<GameApiReply> gameApiPage(const QString& path, const QString& gameQuery) {
    if (!path.startsWith(kApi))
        return std::nullopt;
    const QString name = path.mid(kApi.size());
    const QString check = QStringLiteral("<input id=\"vccheck\" type=\"hidden\" value=\"2022\">\n");
    if (name == QLatin1String("hotvc2180.php"))
        return GameApiReply{check + QStringLiteral("<h3>热门游戏</h3>\n") + gameLinksHtml(), {}};
    if (name == QLatin1String("gamelistvc2180.php"))
        return GameApiReply{check + QStringLiteral("<h3>游戏大全</h3>\n") + gameLinksHtml(), {}};
    // Any other page under the prefix is not served here.
    if (name != QLatin1String("choosevc2180.php"))
        return std::nullopt;
    for (const OfferedGame& g : offeredGames())
        if (g.id == gameQuery)
            return GameApiReply{check +
                                    QStringLiteral("<h3>已选择: %1 | %2</h3>\n")
                                        .arg(g.name.toHtmlEscaped(), g.area.toHtmlEscaped()) +
                                    gameLinksHtml(),
                                g};
    // An id that matches no offered game still gets a page, but with nothing chosen.
    return GameApiReply{check + QStringLiteral("<h3>没有这个游戏</h3>\n") + gameLinksHtml(), {}};
}

QJsonObject withChosenGame(const std::optional<QJsonObject>& routeinfo, const OfferedGame& game) {
    QJsonObject out = routeinfo.value_or(QJsonObject{});
    if (out.value(QStringLiteral("id")).toString() != QLatin1String("1") ||
        out.value(QStringLiteral("routes")).toArray().isEmpty()) {
        out.insert(QStringLiteral("id"), QStringLiteral("1"));
        out.insert(QStringLiteral("routes"), QJsonArray{QStringLiteral("10.0.0.0|255.0.0.0")});
    }
    // An existing simstr is kept, and only a missing one is set to "1".
    if (!out.contains(QStringLiteral("simstr")))
        out.insert(QStringLiteral("simstr"), QStringLiteral("1"));
    // gameinfo is always replaced; region is sent empty and zone carries the game's class.
    out.insert(QStringLiteral("gameinfo"), QJsonObject{{QStringLiteral("name"), game.name},
                                                       {QStringLiteral("area"), game.area},
                                                       {QStringLiteral("region"), QString()},
                                                       {QStringLiteral("zone"), game.klass}});
    return out;
}

} // namespace vcemu
