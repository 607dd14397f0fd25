/*
 * Produces the HTML pages the emulator serves and the per-user configuration they depend on.
 * configFor merges an account's overrides into the scenario configuration. configuredPage uses
 * that configuration to recognize requests for pages it names, adding notes for a wrong game-page
 * query. gameSelection then supplies a user cookie for those pages. For the game selection pages,
 * it records the chosen game in the account named by that cookie. All pages are wrapped by
 * htmlPage with the scenario code page.
 */
#include "emulator/pages.h"

#include "emulator/codes.h"
#include "emulator/gamepages.h"
#include "emulator/recorder.h"
#include "emulator/scenario.h"

#include <QList>
#include <QPair>
#include <QUrl>

namespace vcemu {

namespace {

const QString kClientPages = QStringLiteral("/api/pc/vcnetclient2112/");

// The configuration keys that name pages, and whether the page is a game page.
const QList<QPair<QString, bool>>& pageKeys() {
    // The flag selects gamePage with its query check; other keys get a plain page titled by the
    // key.
    static const QList<QPair<QString, bool>> keys{
        {QStringLiteral("gamewebpre"), true},   {QStringLiteral("gamewebpage"), true},
        {QStringLiteral("gamewebpage2"), true}, {QStringLiteral("downwebsite"), false},
        {QStringLiteral("leftbtn1url"), false}, {QStringLiteral("leftbtn2url"), false},
        {QStringLiteral("leftbtn3url"), false}, {QStringLiteral("leftbtn4url"), false},
    };
    return keys;
}

// Key and user are escaped here because htmlPage inserts the body unescaped. Without a user the
// heading names vcemu.
QString gamePage(const QString& codePage, const QString& key, const QString& user) {
    return htmlPage(codePage, QStringLiteral("游戏"),
                    QStringLiteral("<input id=\"vccheck\" type=\"hidden\" value=\"2022\">\n"
                                   "<h3>热门游戏 (%1)</h3>\n<p>%2</p>\n%3")
                        .arg(key.toHtmlEscaped(),
                             user.isEmpty() ? QStringLiteral("vcemu")
                                            : QStringLiteral("用户 ") + user.toHtmlEscaped(),
                             gameLinksHtml()));
}

} // namespace

// Code page and title are escaped, but the body is inserted as given, so callers escape anything
// they put in it.
QString htmlPage(const QString& codePage, const QString& title, const QString& body) {
    return QStringLiteral(
               "<!DOCTYPE html>\n<html><head><meta charset=\"%1\"><title>%2</title></head>\n"
               "<body style=\"margin:0;background:#353b4a;color:#ffffff;"
               "font:14px sans-serif\">\n%3\n</body></html>\n")
        .arg(codePage.toHtmlEscaped(), title.toHtmlEscaped(), body);
}

// Starts from a copy of the scenario configuration. The account's overrides replace keys, and its
// removals run afterwards, so a key that is both set and removed ends up absent. An unknown user
// gets the scenario configuration unchanged.
QJsonObject configFor(const Scenario& scenario, const QString& user) {
    QJsonObject config = scenario.config;
    if (const Account* a = scenario.account(user)) {
        for (auto it = a->config.begin(); it != a->config.end(); ++it)
            config.insert(it.key(), it.value());
        for (const QString& key : a->configRemove)
            config.remove(key);
    }
    return config;
}

std::optional<QString> configuredPage(const Scenario& scenario, const QString& role,
                                      const QString& here, RecordedRequest& rec,
                                      const std::function<QString(const QString&)>& substitute) {
    const QString& codePage = scenario.codePage;
    // Only top.htm and maintop.htm are built in; other names under the prefix still go on to the
    // configuration check.
    if (role == QLatin1String("web") && rec.path.startsWith(kClientPages)) {
        const QString name = rec.path.mid(kClientPages.size());
        if (name == QLatin1String("top.htm") || name == QLatin1String("maintop.htm"))
            return htmlPage(codePage, QStringLiteral("Velocor加速器"),
                            QStringLiteral("<div id=\"banner\" style=\"text-align:center;"
                                           "line-height:60px;font-size:18px\">Velocor加速器 "
                                           "&middot; %1</div>")
                                .arg(name == QLatin1String("top.htm")
                                         ? QStringLiteral("欢迎登录")
                                         : QStringLiteral("畅玩全球游戏")));
    }
    // Pages named by the configuration; the game pages carry the user in their query.
    const QString user = rec.queryItem(QStringLiteral("userid"));
    const QJsonObject config = configFor(scenario, user);
    for (const auto& [key, game] : pageKeys()) {
        const QUrl url(substitute(config.value(key).toString()));
        if (!url.isValid() || url.scheme() != QLatin1String("http") || url.authority() != here ||
            url.path() != rec.path)
            continue;
        // A game page requested with no query is served without checks. With a query, wrong names
        // or a wrong checkcode only add notes.
        if (game && !rec.queryItems.isEmpty()) {
            expectNames(rec.queryItems, {QStringLiteral("userid"), QStringLiteral("checkcode")},
                        QStringLiteral("query"), rec.notes);
            const QString code = rec.queryItem(QStringLiteral("checkcode"));
            if (code != expectedCheckCode(user))
                rec.notes << QStringLiteral("checkcode \"%1\" does not match \"%2\"")
                                 .arg(code, expectedCheckCode(user));
        }
        return game ? gamePage(codePage, key, user) : htmlPage(codePage, key, key.toHtmlEscaped());
    }
    return std::nullopt;
}

// pageText is both input and output. When a configured page was already found, only a cookie value
// is returned; otherwise a game selection page may be written into it.
QByteArray gameSelection(Scenario& scenario, RecordedRequest& rec,
                         std::optional<QString>& pageText) {
    // The game page names its account; the selection pages know it by the cookie.
    const QString user = rec.queryItem(QStringLiteral("userid"));
    // The value takes the Set-Cookie form: the cookie name, "=", the percent-encoded user and ";
    // Path=/". It is empty when the query names no user.
    if (pageText)
        return user.isEmpty()
                   ? QByteArray()
                   : QByteArray(kUserCookie) + '=' + QUrl::toPercentEncoding(user) + "; Path=/";
    const auto reply = gameApiPage(rec.path, rec.queryItem(QStringLiteral("game")));
    if (!reply)
        return {};
    pageText = htmlPage(scenario.codePage, QStringLiteral("游戏"), reply->body);
    // Pages that choose nothing need no account.
    if (!reply->chosen)
        return {};
    QString chooser;
    // Every Cookie header and every pair in it is scanned, so the last matching pair wins.
    for (const auto& [name, value] : rec.headers)
        if (name.compare(QLatin1String("Cookie"), Qt::CaseInsensitive) == 0)
            for (const QString& pair : value.split(QLatin1Char(';')))
                if (pair.trimmed().startsWith(QLatin1String(kUserCookie) + QLatin1Char('=')))
                    chooser = QUrl::fromPercentEncoding(
                        pair.trimmed().mid(qsizetype(sizeof kUserCookie)).toLatin1());
    // The account's routeinfo is replaced by one that includes the chosen game. With no matching
    // account, only a note is kept.
    if (Account* a = scenario.account(chooser))
        a->routeinfo = withChosenGame(a->routeinfo, *reply->chosen);
    else
        rec.notes << QStringLiteral("game choice without a known account (\"%1\")").arg(chooser);
    return {};
}

} // namespace vcemu
