#pragma once

#include "client/common/deployconfig.h"

#include <QString>

namespace vc {

// The five salts agreed with the service.
struct SessionSalts {
    QString salt1;
    QString salt2;
    QString salt3;
    QString salt4;
    QString salt5;
};
SessionSalts sessionSalts(const DeployConfig& config);

struct SessionCodes {
    QString checkcode;   // 5 hex digits, sent with most requests
    QString viewstr;     // 8 hex digits, sent with the line-list requests
    QString connectcode; // 32 hex digits, sent by the connect check
};

// U and P are the trimmed user name and password.
SessionCodes deriveSessionCodes(const QString& user, const QString& password,
                                const SessionSalts& salts);

} // namespace vc
