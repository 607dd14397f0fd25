/*
 * Answers questions about this machine's identity from Linux sources. The system resolver gives
 * the first IPv4 address of a name, and the os-release PRETTY_NAME with a word-size suffix gives
 * the product name. The host name is cut to 15 characters, and the numeric user id is put in a
 * SID-shaped string. The anonymous helpers free the getaddrinfo list, format addresses and strip
 * the quoting of os-release values.
 */
#include "client/platform/linux/linuxidentity.h"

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

// Frees the whole getaddrinfo list when the owning unique_ptr goes, on every return path.
struct AddrInfoFree {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddrInfoList = std::unique_ptr<addrinfo, AddrInfoFree>;

QString dotted(const in_addr& address) {
    char buf[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, buf, sizeof buf);
    return QString::fromLatin1(buf);
}

// A value of an os-release line: quotes removed, backslash escapes resolved.
QString unquote(const QString& raw) {
    QString v = raw.trimmed();
    // Only a value wrapped in the same quote at both ends is changed. For example, "Fedora' is
    // returned as it stands, after trimming.
    if (v.size() < 2 || (v.front() != QLatin1Char('"') && v.front() != QLatin1Char('\'')) ||
        v.back() != v.front())
        return v;
    const QChar quote = v.front();
    v = v.mid(1, v.size() - 2);
    // Single-quoted text is taken literally. Double-quoted text drops each backslash and keeps the
    // character after it, so "a\"b" gives a"b, and a final lone backslash is kept.
    if (quote == QLatin1Char('\''))
        return v;
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v.at(i) == QLatin1Char('\\') && i + 1 < v.size())
            ++i;
        out += v.at(i);
    }
    return out;
}

QString prettyName(const QString& osReleasePath) {
    QFile file(osReleasePath);
    // An unreadable file gives an empty name, so osProductName returns only " (64)" or " (32)".
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // The file is tiny; a bound keeps a wrong path (a device, a huge file) harmless.
    const QString text = QString::fromUtf8(file.read(64 * 1024));
    const QLatin1String key("PRETTY_NAME=");
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString l = line.trimmed();
        // The first PRETTY_NAME line wins; leading spaces are trimmed before the key is matched.
        if (l.startsWith(key))
            return unquote(l.mid(key.size()));
    }
    return {};
}

} // namespace

HostAddress localHostAddress(const QString& host) {
    if (host.isEmpty())
        return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* raw = nullptr;
    // A resolver failure returns a default-constructed HostAddress.
    if (getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &raw) != 0)
        return {};
    const AddrInfoList list(raw);
    for (const addrinfo* ai = list.get(); ai; ai = ai->ai_next) {
        // Entries too short to hold a sockaddr_in are skipped; memcpy copies the bytes out instead
        // of casting ai_addr.
        if (ai->ai_family != AF_INET || !ai->ai_addr ||
            ai->ai_addrlen < static_cast<socklen_t>(sizeof(sockaddr_in)))
            continue;
        sockaddr_in sin{};
        std::memcpy(&sin, ai->ai_addr, sizeof sin);
        return {true, dotted(sin.sin_addr)};
    }
    return {};
}

bool is64BitWindows() {
    // Decided by pointer size at compile time, not by the running kernel.
    return sizeof(void*) == 8;
}

QString osProductName(const QString& osReleasePath) {
    return prettyName(osReleasePath) + QLatin1Char(' ') +
           (is64BitWindows() ? QStringLiteral("(64)") : QStringLiteral("(32)"));
}

QString computerName() {
    return QSysInfo::machineHostName().left(15);
}

QString currentUserSid() {
    return QStringLiteral("S-1-22-1-%1").arg(static_cast<qulonglong>(getuid()));
}

} // namespace vc
