/*
 * Holds the route information of the chosen game and fills it from the route-list service.
 * getgrthreadExecute resets the record, posts the session's credentials and hands the reply text
 * to applyRouteListReply. That function sets simstr, then nogame or routeerror by the reply's id,
 * or for id "1" parses its inistr into an IniDocument and copies the gameinfo fields out.
 * routeinfoready is set only after everything else, so a reader that sees it set finds the texts
 * and document in place.
 */
#include "client/routing/routeinfo.h"

#include "client/service/endpoints.h"
#include "client/service/http.h"
#include "client/service/jsonreader.h"
#include "client/service/session.h"

namespace vc {

// Each single-field getter below copies the whole record under one lock and returns one field of
// it.
RouteInfoTexts RouteInfo::texts() const {
    std::lock_guard lock(m_mutex);
    return m_texts;
}

QString RouteInfo::routeerror() const {
    return texts().routeerror;
}

QString RouteInfo::nogame() const {
    return texts().nogame;
}

QString RouteInfo::simstr() const {
    return texts().simstr;
}

QString RouteInfo::gamename() const {
    return texts().gamename;
}

QString RouteInfo::gamearea() const {
    return texts().gamearea;
}

QString RouteInfo::gameregion() const {
    return texts().gameregion;
}

QString RouteInfo::gamezone() const {
    return texts().gamezone;
}

std::shared_ptr<const IniDocument> RouteInfo::routeinfodoc() const {
    std::lock_guard lock(m_mutex);
    return m_doc;
}

void RouteInfo::setRouteinfodoc(std::shared_ptr<const IniDocument> doc) {
    std::lock_guard lock(m_mutex);
    m_doc = std::move(doc);
}

// The flags are cleared before the texts, so once routeinfoready reads false no reader relies on
// the texts and document cleared below.
void RouteInfo::reset() {
    setRouteinfoready(false);
    setAichosen(false);
    std::lock_guard lock(m_mutex);
    m_texts = RouteInfoTexts();
    m_doc.reset();
}

// Only the four-character sequence is replaced: "a\\r\\nb" becomes two lines, while a lone "\\n"
// stays as it is.
QString unescapeInistr(const QString& inistr) {
    QString text = inistr;
    text.replace(QLatin1String("\\r\\n"), QLatin1String("\r\n"));
    return text;
}

void applyRouteListReply(RouteInfo& info, const QString& reply) {
    if (reply.isEmpty())
        return;
    const JsonReader json(reply);
    if (!json.ok())
        return;
    // simstr is applied whatever the id, even when the reply then turns out to be an error.
    if (json.has(QLatin1StringView("simstr"))) {
        const QString simstr = json.text(QLatin1StringView("simstr"));
        info.update([&](RouteInfoTexts& t) { t.simstr = simstr; });
    }
    if (!json.has(QLatin1StringView("id")))
        return;
    const QString id = json.text(QLatin1StringView("id"));
    // Id "7" sets nogame "2" and counts as ready without a document. Any id other than "7" or "1"
    // sets routeerror "2" and leaves ready false.
    if (id == QLatin1String("7")) {
        info.update([](RouteInfoTexts& t) { t.nogame = QStringLiteral("2"); });
        info.setRouteinfoready(true);
        return;
    }
    if (id != QLatin1String("1")) {
        info.update([](RouteInfoTexts& t) { t.routeerror = QStringLiteral("2"); });
        return;
    }
    // An answer that claims routes but carries none is as broken as one without an id.
    if (!json.has(QLatin1StringView("inistr")))
        return;
    // The document is read and published, and the texts set, all before ready.
    auto doc = std::make_shared<const IniDocument>(
        IniDocument::parse(unescapeInistr(json.text(QLatin1StringView("inistr")))));
    const QString section = QStringLiteral("gameinfo");
    const QString name = doc->value(section, QStringLiteral("name"));
    const QString area = doc->value(section, QStringLiteral("area"));
    const QString region = doc->value(section, QStringLiteral("region"));
    const QString zone = doc->value(section, QStringLiteral("zone"));
    info.setRouteinfodoc(std::move(doc));
    info.update([&](RouteInfoTexts& t) {
        t.gamename = name;
        t.gamearea = area;
        t.gameregion = region;
        t.gamezone = zone;
    });
    info.setRouteinfoready(true);
}

// The reply is applied even when the POST failed: its empty text makes applyRouteListReply return
// at once, leaving the defaults from reset().
void getgrthreadExecute(RouteInfo& info, const Tmysession& session) {
    info.reset();
    const SessionFields s = session.snapshot();
    const HttpReply reply = httpPostForm(session.address(QString(kRouteList)),
                                         {{QStringLiteral("UserID"), s.loginuser},
                                          {QStringLiteral("Upassword"), s.loginpass},
                                          {QStringLiteral("checkcode"), s.checkcode}},
                                         kPostReadTimeoutMs);
    try {
        applyRouteListReply(info, reply.text);
    } catch (...) {
        // Whatever was set stays; `routeinfoready` is only ever set last.
    }
}

} // namespace vc
