#include "emulator/emulator.h"

#include "client/common/codepage.h"
#include "emulator/accountchecks.h"
#include "emulator/accountforms.h"
#include "emulator/faultinjector.h"
#include "emulator/pages.h"
#include "emulator/serviceendpoints.h"
#include "emulator/updatehost.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vcemu {

namespace {

const QString kControlPrefix = QStringLiteral("/__vcemu");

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
    return recorder_.all();
}

QList<RecordedRequest> Emulator::requests(const QString& path) const {
    std::lock_guard lock(mutex_);
    return recorder_.withPath(path);
}

void Emulator::clearRequests() {
    std::lock_guard lock(mutex_);
    recorder_.clear();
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
    RecordedRequest rec = recordOf(role, req, scenario_.codePage);
    HttpResponse resp = answerLocked(role, req, rec);
    rec.fault = injectFault(scenario_.faults, role, path, resp);
    rec.status = resp.hang ? 0 : resp.status;
    recorder_.add(std::move(rec));
    return resp;
}

HttpResponse Emulator::answerLocked(const QString& role, const HttpRequest& req,
                                    RecordedRequest& rec) {
    const QString& codePage = scenario_.codePage;
    const auto sub = [this](const QString& s) { return substituteLocked(s); };
    const bool get = rec.method == QLatin1String("GET");
    const Endpoint* endpoint = findEndpoint(rec.path, role);

    // Units that answer endpoints of their own: the session checks, the account
    // pages and the account forms. An endpoint added the same way joins this chain.
    std::optional<AccountReply> checked = accountReply(scenario_, role, rec, sub);
    if (!checked)
        checked = accountFormReply(scenario_, role, rec);

    std::optional<QString> pageText;
    if (!checked && !endpoint && get)
        pageText = configuredPage(scenario_, role, authorityLocked(role), rec, sub);
    QByteArray gameCookie;
    if (!endpoint && get && role == QLatin1String("game"))
        gameCookie = gameSelection(scenario_, rec, pageText);
    if (role == QLatin1String("update"))
        if (std::optional<HttpResponse> update = serveUpdate(scenario_.update, rec, codePage, sub))
            return std::move(*update);

    HttpResponse resp = textResponse(200, "text/html; charset=" + codePage.toLatin1(), {});
    if (checked) {
        resp.body = vc::encodeCodePage(checked->text, codePage);
        resp.hang = checked->silent;
    } else if (pageText) {
        resp.body = vc::encodeCodePage(*pageText, codePage);
        if (!gameCookie.isEmpty())
            resp.headers.append({"Set-Cookie", gameCookie});
    } else if (endpoint) {
        resp.body = vc::encodeCodePage(
            answerEndpoint(*endpoint, req, rec, scenario_, tunnels_, sub), codePage);
    } else {
        resp = textResponse(404, "text/html", "<html><body>404 Not Found</body></html>\n");
        rec.notes << QStringLiteral("no such endpoint on role %1").arg(role);
    }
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
            hang = tunnels_.hang;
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

TunnelAnswer Emulator::tunnelDial(const QString& server, const QString& user,
                                  const QString& password) {
    std::lock_guard lock(mutex_);
    return tunnels_.dial(scenario_, server, user, password);
}

void Emulator::setTunnelHang(bool hang) {
    std::lock_guard lock(mutex_);
    tunnels_.hang = hang;
}

int Emulator::dropTunnelSessions() {
    std::lock_guard lock(mutex_);
    return tunnels_.dropAll();
}

QList<TunnelSession> Emulator::tunnelSessions() const {
    std::lock_guard lock(mutex_);
    return tunnels_.sessions();
}

} // namespace vcemu
