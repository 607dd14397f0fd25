/*
 * Builds the service's request addresses: host placeholders in address templates are filled from
 * session values, fixed hosts from the deployment configuration are joined with their paths, and
 * query strings are built with percent-encoded values.
 */
#include "client/service/endpoints.h"

#include "client/service/http.h"

#include <array>
#include <utility>

namespace vc {

QString fillPlaceholders(const QString& addressTemplate, const HostValues& hosts) {
    // Longer names first, so a placeholder that begins another one can never cut it short.
    const std::array<std::pair<QLatin1StringView, const QString*>, 5> table{{
        {kSys2Placeholder, &hosts.sys2domainname},
        {kSysPlaceholder, &hosts.sysdomainname},
        {kWebPlaceholder, &hosts.webdomainname},
        {kWapPlaceholder, &hosts.wapdomainname},
        {kIpPlaceholder, &hosts.ipdomainname},
    }};
    // Reserving is only a size hint; values longer than 32 characters still fit because the string
    // grows as needed.
    QString out;
    out.reserve(addressTemplate.size() + 32);
    qsizetype i = 0;
    while (i < addressTemplate.size()) {
        // A view on the rest of the text, so no copy is made at each position.
        const QStringView rest = QStringView(addressTemplate).sliced(i);
        bool replaced = false;
        for (const auto& [placeholder, value] : table) {
            if (rest.startsWith(placeholder)) {
                out += *value;
                i += placeholder.size();
                replaced = true;
                break;
            }
        }
        // When no placeholder starts here, one character is copied as it is, so the text between
        // placeholders passes through unchanged.
        if (!replaced)
            out += addressTemplate[i++];
    }
    return out;
}

QString fixedHostAddress(const HostPort& host, const QString& path) {
    // The path is appended as given, with no separator, so each caller's path brings its own
    // leading "/".
    return QLatin1String("http://") + host.authority() + path;
}

QString domainCheckAddress(const DeployConfig& config) {
    return fixedHostAddress(config.seed, kDomainCheckPath);
}

QString bakNetCheckAddress(const DeployConfig& config) {
    return fixedHostAddress(config.backupSeed, kBakNetCheckPath);
}

QString myPassSaveAddress(const DeployConfig& config) {
    return fixedHostAddress(config.password, kMyPassSavePath);
}

QString hotGameAddress(const DeployConfig& config) {
    return fixedHostAddress(config.game, kHotGamePath);
}

QString gameListAddress(const DeployConfig& config) {
    return fixedHostAddress(config.game, kGameListPath);
}

QString accountSiteAddress(const DeployConfig& config) {
    return fixedHostAddress(config.accountSite, QStringLiteral("/"));
}

QString seedHostValue(const DeployConfig& config) {
    return config.seed.authority();
}

// The first item gets "?", and each later item is preceded by the separator. An empty list gives
// an empty string, not "?". Names are appended without encoding. Example: {a, "1 2"}, {b, "x"}
// gives "?a=1%202&b=x".
QString buildQuery(const QList<QueryItem>& items, QStringView separator) {
    QString out;
    for (const QueryItem& item : items) {
        out += out.isEmpty() ? QStringView(u"?") : separator;
        out += item.name;
        out += QLatin1Char('=');
        out += percentEncode(item.value);
    }
    return out;
}

QString netCheckQuery(const QString& user, const QString& checkcode) {
    return buildQuery({{QStringLiteral("UserID"), user}, {QStringLiteral("checkcode"), checkcode}});
}

// Items are joined with "&&", e.g. "?viewstr=v&&viewuser=u&&localiprange=r".
QString lineListQuery(const QString& viewstr, const QString& user, const QString& localiprange) {
    return buildQuery({{QStringLiteral("viewstr"), viewstr},
                       {QStringLiteral("viewuser"), user},
                       {QStringLiteral("localiprange"), localiprange}},
                      u"&&");
}

QString gamePageQuery(const QString& user, const QString& checkcode) {
    return buildQuery({{QStringLiteral("userid"), user}, {QStringLiteral("checkcode"), checkcode}});
}

} // namespace vc
