#pragma once

#include "client/common/deployconfig.h"

#include <QList>
#include <QString>

namespace vc {

// Host placeholders in the address templates; the session supplies the values.
inline constexpr QLatin1StringView kSysPlaceholder{"sys_domainname"};
inline constexpr QLatin1StringView kSys2Placeholder{"sys2_domainname"};
inline constexpr QLatin1StringView kWebPlaceholder{"web_domainname"};
inline constexpr QLatin1StringView kWapPlaceholder{"wap_domainname"};
inline constexpr QLatin1StringView kIpPlaceholder{"ip_domainname"};

// Address templates on the hosts the service names at login.
inline constexpr QLatin1StringView kMainNetCheck{
    "http://sys_domainname/api/pc/int/mainnetcheckvcnet2112.php"};
inline constexpr QLatin1StringView kUserCheck{
    "http://sys_domainname/api/pc/int/usercheckvcnet2112.php"};
inline constexpr QLatin1StringView kLineList{
    "http://sys2_domainname/api/pc/int/linelistvcnet2112.php"};
inline constexpr QLatin1StringView kFlushLineList{
    "http://sys2_domainname/api/pc/int/flushlinelistvcnet2112.php"};
inline constexpr QLatin1StringView kRouteList{
    "http://sys2_domainname/api/pc/int/routelistvcnet2112.php"};
inline constexpr QLatin1StringView kUserBack{
    "http://sys_domainname/api/pc/int/userbackvcnet2112.php"};
inline constexpr QLatin1StringView kDateCheck{
    "http://sys_domainname/api/pc/int/datecheckvcnet2112.php"};
// The service's own spelling: "statusheck".
inline constexpr QLatin1StringView kStatusCheck{
    "http://sys_domainname/api/pc/int/statusheckvcnet2112.php"};
inline constexpr QLatin1StringView kIpCheck{
    "http://sys_domainname/api/pc/int/ipcheckvcnet2112.php"};
inline constexpr QLatin1StringView kIpShow{"http://ip_domainname/api/pc/int/ipshowvcnet2112.php"};
inline constexpr QLatin1StringView kUserSelfNewSave{
    "http://sys_domainname/api/pc/int/user_self_new_savevcnet2112.php"};

// Pages shown in the browser views.
inline constexpr QLatin1StringView kTopPage{"http://web_domainname/api/pc/vcnetclient2112/top.htm"};
inline constexpr QLatin1StringView kMainTopPage{
    "http://web_domainname/api/pc/vcnetclient2112/maintop.htm"};
inline constexpr QLatin1StringView kServicePage{
    "http://web_domainname/api/pc/vcnetclient2112/service.htm"};
inline constexpr QLatin1StringView kPrivacyPage{
    "http://web_domainname/api/pc/vcnetclient2112/privacy.htm"};
inline constexpr QLatin1StringView kReckonWapPage{
    "http://wap_domainname/api/pc/vcnetpc/reckon_wap_appvcnet.php"};
inline constexpr QLatin1StringView kRealnameWapPage{
    "http://wap_domainname/api/pc/vcnetpc/realname_wap_appvcnet.php"};
inline constexpr QLatin1StringView kReckonLogWapPage{
    "http://wap_domainname/api/pc/vcnetpc/reckonlog_wap_appvcnet.php"};
inline constexpr QLatin1StringView kUserInfoWapPage{
    "http://wap_domainname/api/pc/vcnetpc/userinfo_wap_appvcnet.php"};

// Paths on the fixed hosts of the deployment configuration.
inline constexpr QLatin1StringView kDomainCheckPath{"/api/pc/int/domaincheckvcnet2112.php"};
inline constexpr QLatin1StringView kBakNetCheckPath{"/api/pc/int/baknetcheckvcnet2112.php"};
inline constexpr QLatin1StringView kMyPassSavePath{
    "/api/pc/sysadmin/useradmin/mypass_savevc2180.php"};
inline constexpr QLatin1StringView kHotGamePath{"/sysadmin/gameapi/hotvc2180.php"};
inline constexpr QLatin1StringView kGameListPath{"/sysadmin/gameapi/gamelistvc2180.php"};

// The values that replace the placeholders: a host, optionally ":" and a port.
struct HostValues {
    QString sysdomainname;
    QString sys2domainname;
    QString webdomainname;
    QString wapdomainname;
    QString ipdomainname;
};

// Replaces every placeholder in one pass; inserted values are never scanned again,
// and an empty value leaves nothing in the placeholder's place.
QString fillPlaceholders(const QString& addressTemplate, const HostValues& hosts);

// "http://host:port" + path for a fixed host.
QString fixedHostAddress(const HostPort& host, const QString& path);
QString domainCheckAddress(const DeployConfig& config);
QString bakNetCheckAddress(const DeployConfig& config);
QString myPassSaveAddress(const DeployConfig& config);
QString hotGameAddress(const DeployConfig& config);
QString gameListAddress(const DeployConfig& config);
QString accountSiteAddress(const DeployConfig& config);
// The host value used for "sys_domainname" and "web_domainname" while they are empty.
QString seedHostValue(const DeployConfig& config);

struct QueryItem {
    QString name;
    QString value;
};

// "?a=1&b=2" with values percent-encoded; the separator is "&&" for the line list.
QString buildQuery(const QList<QueryItem>& items, QStringView separator = u"&");

// The queries of the address table; `user` is the trimmed user name.
QString netCheckQuery(const QString& user, const QString& checkcode);
QString lineListQuery(const QString& viewstr, const QString& user, const QString& localiprange);
QString gamePageQuery(const QString& user, const QString& checkcode);

} // namespace vc
