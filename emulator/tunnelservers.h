#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <map>

namespace vcemu {

struct Account;
struct Scenario;

// One session of the simulated dial-up service.
struct TunnelSession {
    QString server;
    QString user;
    QString clientAddress;
    bool dropped = false;
};

// What the tunnel servers answer a dial: error 0 and the client address, or the
// remote-access error code (691 for credentials they do not know).
struct TunnelAnswer {
    int error = 0;
    QString clientAddress;
};

// The tunnel servers behind the catalogue's lines: they take the credentials the
// connect check handed out for them. Not locked: the emulator guards it.
class TunnelServers {
public:
    // The connect check's reply for `account` on `server`, in the form the
    // account's entry for the line's type asks for; remembers what it handed out.
    QString connectCheckReply(const Scenario& scenario, const Account& account,
                              const QString& server);
    // Accepts what was handed out for the server, the account's own credentials on
    // lines of type "1" and the realm form for types "3".."7".
    TunnelAnswer dial(const Scenario& scenario, const QString& server, const QString& user,
                      const QString& password);
    bool hang = false; // dials on the control endpoint are never answered
    // The far end ends every live session; returns how many it ended.
    int dropAll();
    const QList<TunnelSession>& sessions() const { return sessions_; }

private:
    std::map<QString, QList<QPair<QString, QString>>> handedOut_; // server -> user, password
    QList<TunnelSession> sessions_;
    int nextClientHost_ = 2;
};

} // namespace vcemu
