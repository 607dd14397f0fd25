#pragma once

#include "emulator/httpserver.h"
#include "emulator/recorder.h"
#include "emulator/scenario.h"
#include "emulator/tunnelservers.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace vcemu {

// The service on loopback: one listener per host role of the scenario. Answers
// the login endpoints from the scenario, records every request and injects
// faults. All members are safe to call from any thread, except that start() and
// stop() belong to the thread that owns the object.
//
// Pages for the browser views are served by GET: the banners "top.htm" and
// "maintop.htm" (and the agreement pages) on the web role, and every page the
// configuration reply names (`gamewebpre`, `gamewebpage`, `gamewebpage2`,
// `downwebsite`, the side buttons) on the role its address names. The game pages
// carry the element the client checks: <input id="vccheck" value="2022">.
//
// Refused requests (a `checkcode` or `viewstr` that does not match the service's
// own derivation, a wrong method) get what the service sends then: {"id":"0"} from
// JSON endpoints and an empty body from the line lists, with status 200.
class Emulator {
public:
    Emulator();
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    bool loadScenario(const QByteArray& json, QString* error = nullptr);
    bool loadScenarioFile(const QString& path, QString* error = nullptr);
    // Every role on a free port (same addresses); call before start().
    void useEphemeralPorts();

    bool start(QString* reason = nullptr);
    // Prompt even while replies hang or drip.
    void stop();
    bool isRunning() const;

    // "127.0.0.x:port" of a role (the bound port once started); empty for a role
    // the scenario does not have.
    QString authority(const QString& role) const;
    // "http://" + authority(role) + path.
    QString url(const QString& role, const QString& path) const;
    // Roles of the scenario, in binding order.
    QStringList roles() const;

    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requests(const QString& path) const;
    void clearRequests();

    // A fault for one endpoint path, on every role or only `role`; replaces an
    // earlier fault of the same path and role.
    void setFault(const QString& path, const Fault& fault, const QString& role = {});
    void clearFault(const QString& path, const QString& role = {});
    void clearFaults();

    // Run-time switches. Host changes take effect at the next start().
    Scenario scenario() const;
    // Applies the edit only when the result is still a valid scenario.
    bool editScenario(const std::function<void(Scenario&)>& edit, QString* error = nullptr);
    // Adds the account or replaces the one of the same user.
    void setAccount(const Account& account);
    // Sets one user-check answer field; QJsonValue::Undefined removes it, null is
    // sent as null.
    bool setAccountField(const QString& user, const QString& key, const QJsonValue& value);
    // Replaces the route information an account's route-list request gets.
    bool setRouteInfo(const QString& user, const QJsonObject& routeinfo);
    std::optional<QJsonObject> routeInfo(const QString& user) const;
    // Sets one configuration reply key; QJsonValue::Undefined removes it.
    void setConfigValue(const QString& key, const QJsonValue& value);

    // The tunnel servers. They accept what the connect check handed out for the
    // server, the account's own credentials on lines of type "1", and the realm
    // form for types "3".."7". Also served as POST /__vcemu/tunnel/dial.
    TunnelAnswer tunnelDial(const QString& server, const QString& user, const QString& password);
    // While set, dial requests on the control endpoint are never answered.
    void setTunnelHang(bool hang);
    // The far end ends every live session; returns how many it ended.
    int dropTunnelSessions();
    QList<TunnelSession> tunnelSessions() const;

private:
    HttpResponse handle(const QString& role, const HttpRequest& req);
    // The reply to a request of the service's, before any fault.
    HttpResponse answerLocked(const QString& role, const HttpRequest& req, RecordedRequest& rec);
    HttpResponse control(const HttpRequest& req);
    QString substituteLocked(const QString& text) const;
    QString authorityLocked(const QString& role) const;

    mutable std::mutex mutex_;
    Scenario scenario_;
    std::map<QString, QString> bound_; // role -> authority while running
    Recorder recorder_;
    TunnelServers tunnels_;
    std::unique_ptr<HttpServer> server_; // touched by start() and stop() only
    std::atomic<bool> running_{false};
};

} // namespace vcemu
