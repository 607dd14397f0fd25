#include "emulator/tunnelservers.h"

#include "emulator/encoders.h"
#include "emulator/recorder.h"
#include "emulator/scenario.h"

#include <QStringList>

namespace vcemu {

namespace {

// Type of the catalogue line at this address ("" when none).
QString lineType(const Scenario& scenario, const QString& server) {
    for (const CatalogueArea& area : scenario.catalogue.areas)
        for (const CatalogueLine& line : area.lines)
            if (line.address == server)
                return line.mark;
    return {};
}

} // namespace

QString TunnelServers::connectCheckReply(const Scenario& scenario, const Account& account,
                                         const QString& server) {
    const QString type = lineType(scenario, server);
    auto it = account.connectCheck.find(type);
    if (it == account.connectCheck.end())
        it = account.connectCheck.find(QStringLiteral("*"));
    const QString form = it == account.connectCheck.end() ? QStringLiteral("marker") : it->second;
    const QString tunnelUser =
        account.tunnelUser.isEmpty() ? QStringLiteral("vt-") + account.user : account.tunnelUser;
    const QString tunnelPassword = account.tunnelPassword.isEmpty()
                                       ? QStringLiteral("vt-") + account.password
                                       : account.tunnelPassword;
    const TunnelTokens& t = scenario.tokens;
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

TunnelAnswer TunnelServers::dial(const Scenario& scenario, const QString& server,
                                 const QString& user, const QString& password) {
    bool accepted = false;
    if (const auto it = handedOut_.find(server); it != handedOut_.end())
        accepted = it->second.contains(qMakePair(user, password));
    const QString type = lineType(scenario, server);
    static const QStringList realmTypes{QStringLiteral("3"), QStringLiteral("4"),
                                        QStringLiteral("5"), QStringLiteral("6"),
                                        QStringLiteral("7")};
    for (const Account& a : scenario.accounts) {
        if (accepted || a.password != password)
            continue;
        if (type == QLatin1String("1"))
            accepted = a.user == user;
        else if (realmTypes.contains(type))
            accepted = user == scenario.tokens.realmPrefix + type + QLatin1Char('\\') + a.user;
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
    sessions_.append(session);
    if (sessions_.size() > kMaxRecords)
        sessions_.removeFirst();
    return {0, session.clientAddress};
}

int TunnelServers::dropAll() {
    int n = 0;
    for (TunnelSession& t : sessions_) {
        if (!t.dropped) {
            t.dropped = true;
            ++n;
        }
    }
    return n;
}

} // namespace vcemu
