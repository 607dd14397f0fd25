/*
 * Gathers facts that identify this machine and user. It resolves a host name to an IPv4 address,
 * builds an OS product string from os-release plus a word-size suffix, caps the host name, forms
 * an identifier from the numeric user id, and finds the MAC of the adapter whose gateway is the
 * next hop of the first route. dotted() formats both resolver results and route next hops, so the
 * text compared with adapter gateways has one form. No function keeps state between calls.
 */
#include "client/common/identity.h"

#include "client/common/text.h"
#include "client/platform/routetable.h"

#include <QFile>
#include <QSysInfo>

#include <arpa/inet.h>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vc {

namespace {

// Deleter for the resolver's list, so once wrapped it is freed on every return path.
struct AddrInfoFree {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddrInfoList = std::unique_ptr<addrinfo, AddrInfoFree>;

QString dotted(std::uint32_t networkOrder) {
    const std::uint32_t v = ntohl(networkOrder);
    return QStringLiteral("%1.%2.%3.%4")
        .arg(v >> 24)
        .arg((v >> 16) & 0xFF)
        .arg((v >> 8) & 0xFF)
        .arg(v & 0xFF);
}

// Six bytes as "00-1A-2B-3C-4D-5E"; missing bytes read as 00.
QString macText(const QByteArray& mac) {
    QString out;
    for (int i = 0; i < 6; ++i) {
        // Positions past the array's end read as 0, so a four-byte array ends in "-00-00"; bytes
        // beyond the sixth are ignored.
        const unsigned b = i < mac.size() ? static_cast<unsigned char>(mac.at(i)) : 0;
        if (i > 0)
            out += QLatin1Char('-');
        // Width 2 with fill '0' pads each byte, e.g. 0x0a gives "0a" and then "0A".
        out += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// A value of an os-release line: quotes removed, backslash escapes resolved.
QString unquote(const QString& raw) {
    QString v = raw.trimmed();
    // Only a value of at least two characters that starts and ends with the same quote is
    // unquoted; anything else, such as "abc', comes back merely trimmed.
    if (v.size() < 2 || (v.front() != QLatin1Char('"') && v.front() != QLatin1Char('\'')) ||
        v.back() != v.front())
        return v;
    const QChar quote = v.front();
    v = v.mid(1, v.size() - 2);
    // Single-quoted content is taken literally, with no escape handling.
    if (quote == QLatin1Char('\''))
        return v;
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        // A backslash makes the next character literal, so a\"b gives a"b; a backslash at the very
        // end has no follower and is kept.
        if (v.at(i) == QLatin1Char('\\') && i + 1 < v.size())
            ++i;
        out += v.at(i);
    }
    return out;
}

QString prettyName(const QString& osReleasePath) {
    QFile file(osReleasePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // The file is tiny; a bound keeps a wrong path (a device, a huge file) harmless.
    const QString text = QString::fromUtf8(file.read(64 * 1024));
    const QLatin1String key("PRETTY_NAME=");
    // The first PRETTY_NAME line wins; the key match is case-sensitive after trimming.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString l = line.trimmed();
        if (l.startsWith(key))
            return unquote(l.mid(key.size()));
    }
    return {};
}

} // namespace

HostAddress localHostAddress(const QString& host) {
    // An empty name gives not-found without calling the resolver.
    if (host.isEmpty())
        return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* raw = nullptr;
    // Any resolver error gives not-found; the list is wrapped only after success, since raw is not
    // valid otherwise.
    if (getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &raw) != 0)
        return {};
    const AddrInfoList list(raw);
    for (const addrinfo* ai = list.get(); ai; ai = ai->ai_next) {
        // Entries too short to hold a sockaddr_in are skipped instead of being read past their
        // end; the first usable entry is returned.
        if (ai->ai_family != AF_INET || !ai->ai_addr ||
            ai->ai_addrlen < static_cast<socklen_t>(sizeof(sockaddr_in)))
            continue;
        sockaddr_in sin{};
        // Copied into a local rather than read through a cast pointer.
        std::memcpy(&sin, ai->ai_addr, sizeof sin);
        return {true, dotted(sin.sin_addr.s_addr)};
    }
    return {};
}

bool is64BitWindows() {
    // Decided by pointer size, so it tells the build's word size, not the running system's.
    return sizeof(void*) == 8;
}

QString osProductName(const QString& osReleasePath) {
    return prettyName(osReleasePath) + QLatin1Char(' ') +
           (is64BitWindows() ? QStringLiteral("(64)") : QStringLiteral("(32)"));
}

QString computerName() {
    // The name is cut to at most 15 characters, e.g. a 20-character name keeps its first 15.
    return QSysInfo::machineHostName().left(15);
}

QString currentUserSid() {
    // The uid is widened for the argument, e.g. uid 1000 gives "S-1-22-1-1000".
    return QStringLiteral("S-1-22-1-%1").arg(static_cast<qulonglong>(getuid()));
}

QString gatewayAdapterMac(const RouteTable& table) {
    const auto routes = table.routes();
    if (!routes || routes->empty())
        return {};
    // Only the first route is considered.
    const QString nextHop = dotted(routes->front().nextHop);
    for (const AdapterInfo& adapter : table.adapters()) {
        // Spaces are stripped from the adapter's gateway text before comparing. Adapters are
        // checked in order, and the first match wins.
        if (removeSpaces(adapter.gateway) == nextHop)
            return macText(adapter.mac);
    }
    return {};
}

} // namespace vc
