#include "emulator/emulator.h"
#include "emulator/gamepages.h"

#include "emulator/accountchecks.h"
#include "emulator/accountforms.h"
#include "emulator/routelist.h"
#include "emulator/updatehost.h"

#include "client/common/codepage.h"
#include "emulator/codes.h"
#include "emulator/encoders.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

namespace vcemu {

QString RecordedRequest::field(const QString& name) const {
    for (const RecordedField& f : fields)
        if (f.name == name)
            return f.value;
    return {};
}

QString RecordedRequest::queryItem(const QString& name) const {
    for (const RecordedField& f : queryItems)
        if (f.name == name)
            return f.value;
    return {};
}

QString RecordedRequest::header(const QString& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QStringList RecordedRequest::fieldNames() const {
    QStringList names;
    for (const RecordedField& f : fields)
        names << f.name;
    return names;
}

QStringList RecordedRequest::headerNames() const {
    QStringList names;
    for (const auto& h : headers)
        names << h.first;
    return names;
}

namespace {

constexpr qsizetype kMaxRecords = 10000;
const QString kControlPrefix = QStringLiteral("/__vcemu");

enum class Kind { DomainCheck, ConfigCheck, UserCheck, LineList, RouteList, ConnectCheck };

struct Endpoint {
    QString path;
    QStringList roles;
    QString method;
    Kind kind;
};

const QList<Endpoint>& endpoints() {
    static const QList<Endpoint> table{
        {QStringLiteral("/api/pc/int/domaincheckvcnet2112.php"),
         {QStringLiteral("seed")},
         QStringLiteral("POST"),
         Kind::DomainCheck},
        {QStringLiteral("/api/pc/int/mainnetcheckvcnet2112.php"),
         {QStringLiteral("sys")},
         QStringLiteral("GET"),
         Kind::ConfigCheck},
        {QStringLiteral("/api/pc/int/baknetcheckvcnet2112.php"),
         {QStringLiteral("backupseed")},
         QStringLiteral("GET"),
         Kind::ConfigCheck},
        {QStringLiteral("/api/pc/int/usercheckvcnet2112.php"),
         {QStringLiteral("sys"), QStringLiteral("sysfallback")},
         QStringLiteral("POST"),
         Kind::UserCheck},
        {QStringLiteral("/api/pc/int/linelistvcnet2112.php"),
         {QStringLiteral("sys2")},
         QStringLiteral("GET"),
         Kind::LineList},
        {QStringLiteral("/api/pc/int/flushlinelistvcnet2112.php"),
         {QStringLiteral("sys2")},
         QStringLiteral("GET"),
         Kind::LineList},
        {QStringLiteral("/api/pc/int/routelistvcnet2112.php"),
         {QStringLiteral("sys2")},
         QStringLiteral("POST"),
         Kind::RouteList},
        {QStringLiteral("/api/pc/int/ipcheckvcnet2112.php"),
         {QStringLiteral("sys")},
         QStringLiteral("POST"),
         Kind::ConnectCheck},
    };
    return table;
}

// Key orders the service writes; keys not listed follow in name order.
const QStringList& domainCheckOrder() {
    static const QStringList keys{QStringLiteral("id"), QStringLiteral("webdomainname"),
                                  QStringLiteral("sysdomainname")};
    return keys;
}

const QStringList& configOrder() {
    static const QStringList keys =
        QStringLiteral(
            "userpeerip localiprange domainnameip netversion netversionid remindonoff "
            "webdomainname "
            "web2domainname sysdomainname sys2domainname ipdomainname ipqueryonoff wapdomainname "
            "sysdomainname2 autoiponoff aiareaindex gfareaindex autogameonoff downwebsite "
            "gamewebpre "
            "gamewebpage gamewebpage2 leftbtn1txt leftbtn1url leftbtn2txt leftbtn2url leftbtn3txt "
            "leftbtn3url leftbtn4txt leftbtn4url statusprompt norealnotime yesrealnotime noreal "
            "advset")
            .split(QLatin1Char(' '));
    return keys;
}

QString jsonString(const QString& s) {
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

QString jsonValue(const QJsonValue& v) {
    if (v.isString())
        return jsonString(v.toString());
    const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// Non-ASCII text goes out unescaped, so the code page of the reply matters.
template <typename Substitute>
QString orderedJson(const QJsonObject& o, const QStringList& order, Substitute substitute) {
    QStringList keys;
    for (const QString& k : order)
        if (o.contains(k))
            keys << k;
    for (const QString& k : o.keys())
        if (!order.contains(k))
            keys << k;
    QStringList parts;
    for (const QString& k : keys) {
        QJsonValue v = o.value(k);
        if (v.isString())
            v = substitute(v.toString());
        parts << jsonString(k) + QLatin1Char(':') + jsonValue(v);
    }
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString decodeText(const QByteArray& bytes, const QString& codePage) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return vc::decodeCodePage(bytes, codePage);
}

// "a=1&&b=2": pieces split at "&", empty pieces skipped as PHP does.
QList<RecordedField> decodePairs(const QByteArray& text, const QString& codePage) {
    QList<RecordedField> out;
    for (const QByteArray& piece : text.split('&')) {
        if (piece.isEmpty())
            continue;
        const qsizetype eq = piece.indexOf('=');
        const QByteArray name = eq < 0 ? piece : piece.left(eq);
        const QByteArray raw = eq < 0 ? QByteArray() : piece.mid(eq + 1);
        const auto decode = [&](QByteArray b) {
            b.replace('+', ' ');
            return decodeText(QByteArray::fromPercentEncoding(b), codePage);
        };
        out.append({decode(name), QString::fromLatin1(raw), decode(raw)});
    }
    return out;
}

QStringList namesOf(const QList<RecordedField>& fields) {
    QStringList names;
    for (const RecordedField& f : fields)
        names << f.name;
    return names;
}

QString valueOf(const QList<RecordedField>& fields, const QString& name) {
    for (const RecordedField& f : fields)
        if (f.name == name)
            return f.value;
    return {};
}

void expectNames(const QList<RecordedField>& got, const QStringList& expected, const QString& what,
                 QStringList& notes) {
    const QStringList names = namesOf(got);
    if (names != expected)
        notes << QStringLiteral("%1 sent as [%2], expected [%3]")
                     .arg(what, names.join(QLatin1Char(',')), expected.join(QLatin1Char(',')));
}

QJsonObject recordJson(const RecordedRequest& r) {
    const auto pairs = [](const QList<RecordedField>& list) {
        QJsonArray a;
        for (const RecordedField& f : list)
            a.append(QJsonObject{{QStringLiteral("name"), f.name},
                                 {QStringLiteral("raw"), f.raw},
                                 {QStringLiteral("value"), f.value}});
        return a;
    };
    QJsonArray headers;
    for (const auto& [name, value] : r.headers)
        headers.append(QJsonArray{name, value});
    return QJsonObject{
        {QStringLiteral("seq"), r.seq},
        {QStringLiteral("time"), r.time.toString(Qt::ISODateWithMs)},
        {QStringLiteral("role"), r.role},
        {QStringLiteral("method"), r.method},
        {QStringLiteral("path"), r.path},
        {QStringLiteral("query"), r.query},
        {QStringLiteral("queryitems"), pairs(r.queryItems)},
        {QStringLiteral("headers"), headers},
        {QStringLiteral("body"), QString::fromUtf8(r.body)},
        {QStringLiteral("fields"), pairs(r.fields)},
        {QStringLiteral("status"), r.status},
        {QStringLiteral("refused"), r.refused},
        {QStringLiteral("fault"), r.fault},
        {QStringLiteral("notes"), QJsonArray::fromStringList(r.notes)},
    };
}

HttpResponse textResponse(int status, const QByteArray& contentType, const QByteArray& body) {
    HttpResponse r;
    r.status = status;
    r.headers.append({QByteArray("Content-Type"), contentType});
    r.body = body;
    return r;
}

HttpResponse controlReply(int status, const QJsonObject& o) {
    return textResponse(status, "application/json",
                        QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
}

HttpResponse controlError(const QString& message) {
    return controlReply(400, {{QStringLiteral("ok"), false}, {QStringLiteral("error"), message}});
}

HttpResponse controlOk() {
    return controlReply(200, {{QStringLiteral("ok"), true}});
}

const QString kClientPages = QStringLiteral("/api/pc/vcnetclient2112/");

// The configuration keys that name pages, and whether the page is a game page.
const QList<QPair<QString, bool>>& pageKeys() {
    static const QList<QPair<QString, bool>> keys{
        {QStringLiteral("gamewebpre"), true},   {QStringLiteral("gamewebpage"), true},
        {QStringLiteral("gamewebpage2"), true}, {QStringLiteral("downwebsite"), false},
        {QStringLiteral("leftbtn1url"), false}, {QStringLiteral("leftbtn2url"), false},
        {QStringLiteral("leftbtn3url"), false}, {QStringLiteral("leftbtn4url"), false},
    };
    return keys;
}

// The login window's placeholder uses the same colours, so a loaded banner does not flash.
QString page(const QString& codePage, const QString& title, const QString& body) {
    return QStringLiteral(
               "<!DOCTYPE html>\n<html><head><meta charset=\"%1\"><title>%2</title></head>\n"
               "<body style=\"margin:0;background:#353b4a;color:#ffffff;"
               "font:14px sans-serif\">\n%3\n</body></html>\n")
        .arg(codePage.toHtmlEscaped(), title.toHtmlEscaped(), body);
}

QString gamePage(const QString& codePage, const QString& key, const QString& user) {
    return page(codePage, QStringLiteral("游戏"),
                QStringLiteral("<input id=\"vccheck\" type=\"hidden\" value=\"2022\">\n"
                               "<h3>热门游戏 (%1)</h3>\n<p>%2</p>\n%3")
                    .arg(key.toHtmlEscaped(),
                         user.isEmpty() ? QStringLiteral("vcemu")
                                        : QStringLiteral("用户 ") + user.toHtmlEscaped(),
                         gameLinksHtml()));
}

const char kControlHelp[] =
    "vcemu control, on every role:\n"
    "  GET  /__vcemu/requests            recorded requests as JSON\n"
    "  POST /__vcemu/requests/clear      forget them\n"
    "  POST /__vcemu/fault               path=...&role=...&delay=ms&status=code&location=url\n"
    "                                    &empty=1&malformed=1&body=text&drip=ms&closeafter=n\n"
    "                                    &hang=1&times=n   (or the same as a JSON object)\n"
    "  POST /__vcemu/faults/clear        all faults, or only path=...(&role=...)\n"
    "  POST /__vcemu/account             user=...&expire=1&...&remove=field,field\n"
    "  POST /__vcemu/config              key=value...&remove=key,key\n"
    "  POST /__vcemu/tunnel/dial         server=...&user=...&password=...\n"
    "                                    -> {\"error\":0|691,\"clientaddress\":\"...\"}\n"
    "  POST /__vcemu/tunnel/hang         on=1|0  (dials are never answered while on)\n"
    "  POST /__vcemu/tunnel/drop         the far end ends every live session\n"
    "  GET  /__vcemu/tunnel/sessions     sessions as JSON\n";

} // namespace

Emulator::Emulator() = default;

Emulator::~Emulator() {
    stop();
}

bool Emulator::loadScenario(const QByteArray& json, QString* error) {
    std::optional<Scenario> s = parseScenario(json, error);
    if (!s)
        return false;
    std::lock_guard lock(mutex_);
    scenario_ = std::move(*s);
    return true;
}

bool Emulator::loadScenarioFile(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    QString why;
    if (!loadScenario(f.readAll(), &why)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    return true;
}

void Emulator::useEphemeralPorts() {
    std::lock_guard lock(mutex_);
    for (auto& [role, binding] : scenario_.hosts)
        binding.port = 0;
}

bool Emulator::start(QString* reason) {
    if (server_) {
        if (reason)
            *reason = QStringLiteral("already running");
        return false;
    }
    // Held until every role is bound, so no request sees half-known addresses.
    std::lock_guard lock(mutex_);
    QList<HttpServer::Listen> listens;
    for (const QString& role : roleNames()) {
        const auto it = scenario_.hosts.find(role);
        if (it != scenario_.hosts.end())
            listens.append({role, it->second.address, it->second.port});
    }
    if (listens.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("the scenario has no hosts");
        return false;
    }
    auto server = std::make_unique<HttpServer>(
        [this](const QString& role, const HttpRequest& req) { return handle(role, req); });
    if (!server->start(listens, reason))
        return false;
    bound_.clear();
    for (const auto& l : listens)
        bound_[l.role] = l.address + QLatin1Char(':') + QString::number(server->boundPort(l.role));
    server_ = std::move(server);
    running_ = true;
    return true;
}

void Emulator::stop() {
    if (!server_)
        return;
    // Not under the lock: handlers still running need it to finish.
    running_ = false;
    server_->stop();
    server_.reset();
    std::lock_guard lock(mutex_);
    bound_.clear();
}

bool Emulator::isRunning() const {
    return running_;
}

QString Emulator::authorityLocked(const QString& role) const {
    const auto b = bound_.find(role);
    if (b != bound_.end())
        return b->second;
    const auto h = scenario_.hosts.find(role);
    return h == scenario_.hosts.end() ? QString() : h->second.authority();
}

QString Emulator::authority(const QString& role) const {
    std::lock_guard lock(mutex_);
    return authorityLocked(role);
}

QString Emulator::url(const QString& role, const QString& path) const {
    return QStringLiteral("http://") + authority(role) + path;
}

QStringList Emulator::roles() const {
    std::lock_guard lock(mutex_);
    QStringList out;
    for (const QString& role : roleNames())
        if (scenario_.hosts.count(role))
            out << role;
    return out;
}

QList<RecordedRequest> Emulator::requests() const {
    std::lock_guard lock(mutex_);
    return records_;
}

QList<RecordedRequest> Emulator::requests(const QString& path) const {
    std::lock_guard lock(mutex_);
    QList<RecordedRequest> out;
    for (const RecordedRequest& r : records_)
        if (r.path == path)
            out << r;
    return out;
}

void Emulator::clearRequests() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

void Emulator::setFault(const QString& path, const Fault& fault, const QString& role) {
    std::lock_guard lock(mutex_);
    for (FaultRule& rule : scenario_.faults) {
        if (rule.path == path && rule.role == role) {
            rule.fault = fault;
            return;
        }
    }
    scenario_.faults.append({path, role, fault});
}

void Emulator::clearFault(const QString& path, const QString& role) {
    std::lock_guard lock(mutex_);
    scenario_.faults.removeIf(
        [&](const FaultRule& rule) { return rule.path == path && rule.role == role; });
}

void Emulator::clearFaults() {
    std::lock_guard lock(mutex_);
    scenario_.faults.clear();
}

Scenario Emulator::scenario() const {
    std::lock_guard lock(mutex_);
    return scenario_;
}

bool Emulator::editScenario(const std::function<void(Scenario&)>& edit, QString* error) {
    std::lock_guard lock(mutex_);
    Scenario copy = scenario_;
    edit(copy);
    const QString why = validateScenario(copy);
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    scenario_ = std::move(copy);
    return true;
}

void Emulator::setAccount(const Account& account) {
    std::lock_guard lock(mutex_);
    if (Account* a = scenario_.account(account.user))
        *a = account;
    else
        scenario_.accounts.append(account);
}

bool Emulator::setAccountField(const QString& user, const QString& key, const QJsonValue& value) {
    std::lock_guard lock(mutex_);
    Account* a = scenario_.account(user);
    if (!a)
        return false;
    if (value.isUndefined())
        a->fields.remove(key);
    else
        a->fields.insert(key, value);
    return true;
}

bool Emulator::setRouteInfo(const QString& user, const QJsonObject& routeinfo) {
    std::lock_guard lock(mutex_);
    Account* a = scenario_.account(user);
    if (!a)
        return false;
    a->routeinfo = routeinfo;
    return true;
}

std::optional<QJsonObject> Emulator::routeInfo(const QString& user) const {
    std::lock_guard lock(mutex_);
    const Account* a = scenario_.account(user);
    return a ? a->routeinfo : std::nullopt;
}

void Emulator::setConfigValue(const QString& key, const QJsonValue& value) {
    std::lock_guard lock(mutex_);
    if (value.isUndefined())
        scenario_.config.remove(key);
    else
        scenario_.config.insert(key, value);
}

QJsonObject Emulator::configForLocked(const QString& user) const {
    QJsonObject config = scenario_.config;
    if (const Account* a = scenario_.account(user)) {
        for (auto it = a->config.begin(); it != a->config.end(); ++it)
            config.insert(it.key(), it.value());
        for (const QString& key : a->configRemove)
            config.remove(key);
    }
    return config;
}

std::optional<QString> Emulator::pageLocked(const QString& role, RecordedRequest& rec) const {
    const QString& codePage = scenario_.codePage;
    if (role == QLatin1String("web") && rec.path.startsWith(kClientPages)) {
        const QString name = rec.path.mid(kClientPages.size());
        if (name == QLatin1String("top.htm") || name == QLatin1String("maintop.htm"))
            return page(codePage, QStringLiteral("Velocor加速器"),
                        QStringLiteral("<div id=\"banner\" style=\"text-align:center;"
                                       "line-height:60px;font-size:18px\">Velocor加速器 &middot; "
                                       "%1</div>")
                            .arg(name == QLatin1String("top.htm")
                                     ? QStringLiteral("欢迎登录")
                                     : QStringLiteral("畅玩全球游戏")));
    }
    // Pages named by the configuration; the game pages carry the user in their query.
    const QString user = rec.queryItem(QStringLiteral("userid"));
    const QJsonObject config = configForLocked(user);
    const QString here = authorityLocked(role);
    for (const auto& [key, game] : pageKeys()) {
        const QUrl url(substituteLocked(config.value(key).toString()));
        if (!url.isValid() || url.scheme() != QLatin1String("http") || url.authority() != here ||
            url.path() != rec.path)
            continue;
        if (game && !rec.queryItems.isEmpty()) {
            expectNames(rec.queryItems, {QStringLiteral("userid"), QStringLiteral("checkcode")},
                        QStringLiteral("query"), rec.notes);
            const QString code = rec.queryItem(QStringLiteral("checkcode"));
            if (code != expectedCheckCode(user))
                rec.notes << QStringLiteral("checkcode \"%1\" does not match \"%2\"")
                                 .arg(code, expectedCheckCode(user));
        }
        return game ? gamePage(codePage, key, user) : page(codePage, key, key.toHtmlEscaped());
    }
    return std::nullopt;
}

QByteArray Emulator::gameSelectionLocked(RecordedRequest& rec, const QString& codePage,
                                         std::optional<QString>& pageText) {
    // The game page names its account; the selection pages know it by the cookie.
    const QString user = rec.queryItem(QStringLiteral("userid"));
    if (pageText)
        return user.isEmpty()
                   ? QByteArray()
                   : QByteArray(kUserCookie) + '=' + QUrl::toPercentEncoding(user) + "; Path=/";
    const auto reply = gameApiPage(rec.path, rec.queryItem(QStringLiteral("game")));
    if (!reply)
        return {};
    pageText = page(codePage, QStringLiteral("游戏"), reply->body);
    if (!reply->chosen)
        return {};
    QString chooser;
    for (const auto& [name, value] : rec.headers)
        if (name.compare(QLatin1String("Cookie"), Qt::CaseInsensitive) == 0)
            for (const QString& pair : value.split(QLatin1Char(';')))
                if (pair.trimmed().startsWith(QLatin1String(kUserCookie) + QLatin1Char('=')))
                    chooser = QUrl::fromPercentEncoding(
                        pair.trimmed().mid(qsizetype(sizeof kUserCookie)).toLatin1());
    if (Account* a = scenario_.account(chooser))
        a->routeinfo = withChosenGame(a->routeinfo, *reply->chosen);
    else
        rec.notes << QStringLiteral("game choice without a known account (\"%1\")").arg(chooser);
    return {};
}

QString Emulator::substituteLocked(const QString& text) const {
    if (!text.contains(QStringLiteral("${")))
        return text;
    QString out = text;
    for (const QString& role : roleNames())
        out.replace(QStringLiteral("${%1}").arg(role), authorityLocked(role));
    return out;
}

HttpResponse Emulator::handle(const QString& role, const HttpRequest& req) {
    const QString path = QString::fromLatin1(req.path);
    if (path == kControlPrefix || path.startsWith(kControlPrefix + QLatin1Char('/')))
        return control(req);

    std::lock_guard lock(mutex_);
    const QString codePage = scenario_.codePage;
    RecordedRequest rec;
    rec.time = QDateTime::currentDateTime();
    rec.role = role;
    rec.method = QString::fromLatin1(req.method);
    rec.path = path;
    rec.query = QString::fromLatin1(req.query);
    rec.queryItems = decodePairs(req.query, codePage);
    for (const auto& [name, value] : req.headers)
        rec.headers.append({QString::fromLatin1(name), decodeText(value, codePage)});
    rec.body = req.body;
    if (req.header("Content-Type").toLower().startsWith("application/x-www-form-urlencoded"))
        rec.fields = decodePairs(req.body, codePage);

    const auto sub = [this](const QString& s) { return substituteLocked(s); };
    const QByteArray contentType = "text/html; charset=" + codePage.toLatin1();
    const QString refusedJson = QStringLiteral("{\"id\":\"0\"}");

    const Endpoint* endpoint = nullptr;
    for (const Endpoint& e : endpoints())
        if (e.path == path && e.roles.contains(role))
            endpoint = &e;

    HttpResponse resp = textResponse(200, contentType, {});
    QString replyText;
    // The session checks and the account pages answer from their own unit.
    std::optional<AccountReply> checked = accountReply(scenario_, role, rec, sub);
    if (!checked)
        checked = accountFormReply(scenario_, role, rec);
    std::optional<QString> pageText;
    if (!checked && !endpoint && rec.method == QLatin1String("GET"))
        pageText = pageLocked(role, rec);
    QByteArray gameCookie;
    if (!endpoint && rec.method == QLatin1String("GET") && role == QLatin1String("game"))
        gameCookie = gameSelectionLocked(rec, codePage, pageText);
    std::optional<HttpResponse> update;
    if (role == QLatin1String("update"))
        update = serveUpdate(scenario_.update, rec, codePage, sub);
    if (update) {
        resp = std::move(*update);
    } else if (checked) {
        resp.body = vc::encodeCodePage(checked->text, codePage);
        resp.hang = checked->silent;
    } else if (pageText) {
        resp.body = vc::encodeCodePage(*pageText, codePage);
        if (!gameCookie.isEmpty())
            resp.headers.append({"Set-Cookie", gameCookie});
    } else if (!endpoint) {
        resp = textResponse(404, "text/html", "<html><body>404 Not Found</body></html>\n");
        rec.notes << QStringLiteral("no such endpoint on role %1").arg(role);
    } else {
        if (rec.method != endpoint->method) {
            rec.refused = true;
            rec.notes << QStringLiteral("method %1, expected %2").arg(rec.method, endpoint->method);
        }
        const bool post = endpoint->method == QLatin1String("POST");
        if (post && rec.method == QLatin1String("POST") && rec.fields.isEmpty() &&
            !req.body.isEmpty())
            rec.notes << QStringLiteral("body is not a form (Content-Type \"%1\")")
                             .arg(QString::fromLatin1(req.header("Content-Type")));
        const QList<RecordedField>& params = post ? rec.fields : rec.queryItems;
        const auto param = [&](const char* name) {
            return valueOf(params, QString::fromLatin1(name));
        };
        const auto refuse = [&](const QString& why) {
            rec.refused = true;
            rec.notes << why;
        };
        const auto checkCode = [&](const QString& got, const QString& expected, const char* name) {
            if (got != expected)
                refuse(QStringLiteral("%1 \"%2\" does not match \"%3\"")
                           .arg(QString::fromLatin1(name), got, expected));
        };

        // The account named by the request when its password matches; refuses otherwise.
        const auto accountOrRefuse = [&](const QString& user) -> const Account* {
            const Account* account = scenario_.account(user);
            if (account && account->password == param("Upassword"))
                return account;
            refuse(QStringLiteral("unknown user or wrong password for \"%1\"").arg(user));
            return nullptr;
        };

        switch (endpoint->kind) {
        case Kind::DomainCheck:
            expectNames(params, {QStringLiteral("checkcode")}, QStringLiteral("fields"), rec.notes);
            checkCode(param("checkcode"), scenario_.seedCheckCode, "checkcode");
            replyText = rec.refused ? refusedJson
                                    : orderedJson(scenario_.domainCheck, domainCheckOrder(), sub);
            break;
        case Kind::ConfigCheck: {
            expectNames(params, {QStringLiteral("UserID"), QStringLiteral("checkcode")},
                        QStringLiteral("query"), rec.notes);
            checkCode(param("checkcode"), expectedCheckCode(param("UserID")), "checkcode");
            replyText = rec.refused
                            ? refusedJson
                            : orderedJson(configForLocked(param("UserID")), configOrder(), sub);
            break;
        }
        case Kind::UserCheck: {
            expectNames(params,
                        {QStringLiteral("UserID"), QStringLiteral("Upassword"),
                         QStringLiteral("checkcode")},
                        QStringLiteral("fields"), rec.notes);
            const QString user = param("UserID");
            checkCode(param("checkcode"), expectedCheckCode(user), "checkcode");
            const Account* account = scenario_.account(user);
            if (rec.refused) {
                replyText = refusedJson;
            } else if (!account) {
                rec.notes << QStringLiteral("unknown user \"%1\"").arg(user);
                replyText = refusedJson;
            } else if (account->password != param("Upassword")) {
                rec.notes << QStringLiteral("wrong password for \"%1\"").arg(user);
                replyText = refusedJson;
            } else {
                replyText = orderedJson(account->fields, accountFieldNames(), sub);
            }
            break;
        }
        case Kind::RouteList: {
            expectNames(params,
                        {QStringLiteral("UserID"), QStringLiteral("Upassword"),
                         QStringLiteral("checkcode")},
                        QStringLiteral("fields"), rec.notes);
            const QString user = param("UserID");
            checkCode(param("checkcode"), expectedCheckCode(user), "checkcode");
            const Account* account = accountOrRefuse(user);
            replyText = rec.refused
                            ? refusedJson
                            : routeListReply(account->routeinfo.value_or(routeListNoGame()));
            break;
        }
        case Kind::ConnectCheck: {
            expectNames(params,
                        {QStringLiteral("serverip"), QStringLiteral("username"),
                         QStringLiteral("Upassword"), QStringLiteral("checkcode")},
                        QStringLiteral("fields"), rec.notes);
            const QString user = param("username");
            if (const Account* account = accountOrRefuse(user))
                checkCode(param("checkcode"),
                          expectedConnectCode(user, account->password, scenario_.salts),
                          "checkcode");
            replyText = rec.refused
                            ? QString()
                            : connectCheckReplyLocked(*scenario_.account(user), param("serverip"));
            break;
        }
        case Kind::LineList: {
            expectNames(params,
                        {QStringLiteral("viewstr"), QStringLiteral("viewuser"),
                         QStringLiteral("localiprange")},
                        QStringLiteral("query"), rec.notes);
            static const QRegularExpression doubled(
                QStringLiteral("^viewstr=[^&]*&&viewuser=[^&]*&&localiprange=[^&]*$"));
            if (!doubled.match(rec.query).hasMatch())
                rec.notes << QStringLiteral("query is not in the \"&&\" form");
            const QString user = param("viewuser");
            const Account* account = scenario_.account(user);
            if (!account)
                refuse(QStringLiteral("unknown user \"%1\"").arg(user));
            else
                checkCode(param("viewstr"), expectedViewStr(user, account->password), "viewstr");
            const QJsonValue range = scenario_.config.value(QStringLiteral("localiprange"));
            if (!range.isUndefined() && param("localiprange") != sub(range.toVariant().toString()))
                rec.notes << QStringLiteral("localiprange \"%1\" is not the configured \"%2\"")
                                 .arg(param("localiprange"), range.toVariant().toString());
            replyText = rec.refused ? QString() : scenario_.catalogue.toIni();
            break;
        }
        }
        resp.body = vc::encodeCodePage(replyText, codePage);
    }

    // Faults: a rule for this role wins over one for every role.
    FaultRule* rule = nullptr;
    for (FaultRule& r : scenario_.faults) {
        if (r.path != path || r.fault.times == 0)
            continue;
        if (r.role == role || (r.role.isEmpty() && !rule))
            rule = &r;
    }
    if (rule) {
        Fault& f = rule->fault;
        if (f.times > 0)
            --f.times;
        rec.fault = f.describe();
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
        if (f.body)
            resp.body = *f.body;
        resp.delayMs = f.delayMs;
        resp.dripIntervalMs = f.dripIntervalMs;
        resp.closeAfterBytes = f.closeAfterBytes;
        resp.hang = f.hang;
    }
    rec.status = resp.hang ? 0 : resp.status;
    rec.seq = nextSeq_++;
    records_.append(std::move(rec));
    if (records_.size() > kMaxRecords)
        records_.removeFirst();
    return resp;
}

HttpResponse Emulator::control(const HttpRequest& req) {
    const QString path = QString::fromLatin1(req.path);
    const QString what = path.mid(kControlPrefix.size());
    const bool post = req.method == "POST";

    if (what.isEmpty() || what == QLatin1String("/"))
        return textResponse(200, "text/plain; charset=utf-8", kControlHelp);
    if (what == QLatin1String("/requests") && !post) {
        QJsonArray out;
        for (const RecordedRequest& r : requests())
            out.append(recordJson(r));
        return textResponse(200, "application/json", QJsonDocument(out).toJson());
    }
    if (what == QLatin1String("/tunnel/sessions") && !post) {
        QJsonArray out;
        for (const TunnelSession& t : tunnelSessions())
            out.append(QJsonObject{{QStringLiteral("server"), t.server},
                                   {QStringLiteral("user"), t.user},
                                   {QStringLiteral("clientaddress"), t.clientAddress},
                                   {QStringLiteral("dropped"), t.dropped}});
        return textResponse(200, "application/json", QJsonDocument(out).toJson());
    }
    if (!post)
        return controlError(QStringLiteral("use POST for %1").arg(path));

    // Parameters from the query and the body: a JSON object, or form fields as
    // curl -d sends them.
    QJsonObject params;
    for (const RecordedField& f : decodePairs(req.query, QStringLiteral("UTF-8")))
        params.insert(f.name, f.value);
    if (req.header("Content-Type").toLower().contains("json")) {
        const QJsonDocument doc = QJsonDocument::fromJson(req.body);
        if (!doc.isObject())
            return controlError(QStringLiteral("the body must be a JSON object"));
        const QJsonObject o = doc.object();
        for (auto it = o.begin(); it != o.end(); ++it)
            params.insert(it.key(), it.value());
    } else {
        for (const RecordedField& f : decodePairs(req.body, QStringLiteral("UTF-8")))
            params.insert(f.name, f.value);
    }
    const auto take = [&](const QString& key) {
        const QString v = params.value(key).toString();
        params.remove(key);
        return v;
    };
    const auto takeList = [&](const QString& key) {
        return take(key).split(QLatin1Char(','), Qt::SkipEmptyParts);
    };

    if (what == QLatin1String("/requests/clear")) {
        clearRequests();
        return controlOk();
    }
    if (what == QLatin1String("/fault")) {
        const QString faultPath = take(QStringLiteral("path"));
        const QString role = take(QStringLiteral("role"));
        if (!faultPath.startsWith(QLatin1Char('/')))
            return controlError(QStringLiteral("path must start with \"/\""));
        if (!role.isEmpty() && !roleNames().contains(role))
            return controlError(QStringLiteral("unknown role \"%1\"").arg(role));
        QString why;
        const std::optional<Fault> fault = parseFault(params, &why);
        if (!fault)
            return controlError(why);
        setFault(faultPath, *fault, role);
        return controlOk();
    }
    if (what == QLatin1String("/faults/clear")) {
        const QString faultPath = take(QStringLiteral("path"));
        if (faultPath.isEmpty())
            clearFaults();
        else
            clearFault(faultPath, take(QStringLiteral("role")));
        return controlOk();
    }
    if (what == QLatin1String("/account")) {
        const QString user = take(QStringLiteral("user"));
        const QStringList removals = takeList(QStringLiteral("remove"));
        if (user.isEmpty())
            return controlError(QStringLiteral("user is missing"));
        for (auto it = params.begin(); it != params.end(); ++it)
            if (it.key() != QLatin1String("password") && !accountFieldNames().contains(it.key()))
                return controlError(QStringLiteral("unknown account field \"%1\"").arg(it.key()));
        std::lock_guard lock(mutex_);
        Account* account = scenario_.account(user);
        if (!account) {
            if (!params.contains(QStringLiteral("password")))
                return controlError(
                    QStringLiteral("no account \"%1\"; give a password to add it").arg(user));
            Account added;
            added.user = user;
            scenario_.accounts.append(added);
            account = &scenario_.accounts.last();
        }
        for (auto it = params.begin(); it != params.end(); ++it) {
            if (it.key() == QLatin1String("password"))
                account->password = it.value().toVariant().toString();
            else
                account->fields.insert(it.key(), it.value());
        }
        for (const QString& key : removals)
            account->fields.remove(key);
        return controlOk();
    }
    if (what == QLatin1String("/tunnel/dial")) {
        const QString server = take(QStringLiteral("server"));
        const QString user = take(QStringLiteral("user"));
        const QString password = take(QStringLiteral("password"));
        bool hang = false;
        {
            std::lock_guard lock(mutex_);
            hang = tunnelHang_;
        }
        if (hang) {
            HttpResponse resp = textResponse(200, "application/json", {});
            resp.hang = true;
            return resp;
        }
        const TunnelAnswer answer = tunnelDial(server, user, password);
        return controlReply(200, {{QStringLiteral("error"), answer.error},
                                  {QStringLiteral("clientaddress"), answer.clientAddress}});
    }
    if (what == QLatin1String("/tunnel/hang")) {
        const QString on = take(QStringLiteral("on"));
        setTunnelHang(on == QLatin1String("1") || on == QLatin1String("true"));
        return controlOk();
    }
    if (what == QLatin1String("/tunnel/drop")) {
        return controlReply(200, {{QStringLiteral("ok"), true},
                                  {QStringLiteral("dropped"), QJsonValue(dropTunnelSessions())}});
    }
    if (what == QLatin1String("/config")) {
        const QStringList removals = takeList(QStringLiteral("remove"));
        std::lock_guard lock(mutex_);
        for (auto it = params.begin(); it != params.end(); ++it) {
            scenario_.config.insert(it.key(), it.value());
        }
        for (const QString& key : removals)
            scenario_.config.remove(key);
        return controlOk();
    }
    return controlReply(404, {{QStringLiteral("ok"), false},
                              {QStringLiteral("error"), QStringLiteral("unknown control path")}});
}

QString Emulator::lineTypeLocked(const QString& server) const {
    for (const CatalogueArea& area : scenario_.catalogue.areas)
        for (const CatalogueLine& line : area.lines)
            if (line.address == server)
                return line.mark;
    return {};
}

QString Emulator::connectCheckReplyLocked(const Account& account, const QString& server) {
    const QString type = lineTypeLocked(server);
    auto it = account.connectCheck.find(type);
    if (it == account.connectCheck.end())
        it = account.connectCheck.find(QStringLiteral("*"));
    const QString form = it == account.connectCheck.end() ? QStringLiteral("marker") : it->second;
    const QString tunnelUser =
        account.tunnelUser.isEmpty() ? QStringLiteral("vt-") + account.user : account.tunnelUser;
    const QString tunnelPassword = account.tunnelPassword.isEmpty()
                                       ? QStringLiteral("vt-") + account.password
                                       : account.tunnelPassword;
    const TunnelTokens& t = scenario_.tokens;
    const auto handOut = [&](const QString& user, const QString& password) {
        auto& list = handedOut_[server];
        if (!list.contains(qMakePair(user, password)))
            list.append(qMakePair(user, password));
    };
    if (form == QLatin1String("marker")) {
        handOut(account.user, account.password);
        return t.accountMarker;
    }
    if (form == QLatin1String("separatorA")) {
        handOut(tunnelUser, tunnelPassword);
        return encode64(encode64(tunnelUser)) + t.separatorA + encodeScrambledB(tunnelPassword);
    }
    if (form == QLatin1String("separatorB")) {
        handOut(tunnelUser, account.password);
        // The client reads the second piece; a split drops an empty first one.
        return QStringLiteral("ok") + t.separatorB + encode64(encode64(tunnelUser));
    }
    if (form == QLatin1String("empty"))
        return {};
    // The account's own credentials, which this line's tunnel server does not take.
    if (form == QLatin1String("refused"))
        return t.accountMarker;
    return form;
}

TunnelAnswer Emulator::tunnelDial(const QString& server, const QString& user,
                                  const QString& password) {
    std::lock_guard lock(mutex_);
    bool accepted = false;
    if (const auto it = handedOut_.find(server); it != handedOut_.end())
        accepted = it->second.contains(qMakePair(user, password));
    const QString type = lineTypeLocked(server);
    static const QStringList realmTypes{QStringLiteral("3"), QStringLiteral("4"),
                                        QStringLiteral("5"), QStringLiteral("6"),
                                        QStringLiteral("7")};
    for (const Account& a : scenario_.accounts) {
        if (accepted || a.password != password)
            continue;
        if (type == QLatin1String("1"))
            accepted = a.user == user;
        else if (realmTypes.contains(type))
            accepted = user == scenario_.tokens.realmPrefix + type + QLatin1Char('\\') + a.user;
    }
    if (!accepted)
        return {691, {}};
    // Addresses are data for the simulated machine only; nothing is routed to them.
    const int host = nextClientHost_++;
    TunnelSession session;
    session.server = server;
    session.user = user;
    session.clientAddress =
        QStringLiteral("10.78.%1.%2").arg((host / 254) % 256).arg(host % 254 + 1);
    tunnelSessions_.append(session);
    if (tunnelSessions_.size() > kMaxRecords)
        tunnelSessions_.removeFirst();
    return {0, session.clientAddress};
}

void Emulator::setTunnelHang(bool hang) {
    std::lock_guard lock(mutex_);
    tunnelHang_ = hang;
}

int Emulator::dropTunnelSessions() {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (TunnelSession& t : tunnelSessions_) {
        if (!t.dropped) {
            t.dropped = true;
            ++n;
        }
    }
    return n;
}

QList<TunnelSession> Emulator::tunnelSessions() const {
    std::lock_guard lock(mutex_);
    return tunnelSessions_;
}

} // namespace vcemu
