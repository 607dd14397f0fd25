#pragma once

#include <QString>

namespace vctest {

// The service's endpoint paths, written out here rather than taken from the
// client, so that a wrong path in the client shows up against the emulator.
inline const QString kDomainCheck = QStringLiteral("/api/pc/int/domaincheckvcnet2112.php");
inline const QString kMainCheck = QStringLiteral("/api/pc/int/mainnetcheckvcnet2112.php");
inline const QString kBackupCheck = QStringLiteral("/api/pc/int/baknetcheckvcnet2112.php");
inline const QString kUserCheck = QStringLiteral("/api/pc/int/usercheckvcnet2112.php");
inline const QString kLineList = QStringLiteral("/api/pc/int/linelistvcnet2112.php");
inline const QString kFlushLineList = QStringLiteral("/api/pc/int/flushlinelistvcnet2112.php");
inline const QString kRouteList = QStringLiteral("/api/pc/int/routelistvcnet2112.php");
inline const QString kConnectCheck = QStringLiteral("/api/pc/int/ipcheckvcnet2112.php");
inline const QString kStatusPath = QStringLiteral("/api/pc/int/statusheckvcnet2112.php");
inline const QString kDatePath = QStringLiteral("/api/pc/int/datecheckvcnet2112.php");
inline const QString kIpShowPath = QStringLiteral("/api/pc/int/ipshowvcnet2112.php");
inline const QString kUserBackPath = QStringLiteral("/api/pc/int/userbackvcnet2112.php");
inline const QString kUpdateCheck = QStringLiteral("/api/pc/int/updatecheckvcnet2111.php");

} // namespace vctest
