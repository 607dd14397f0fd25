#pragma once

#include <QString>

// The service's own derivation of the session codes. Written apart from the
// client's so that a derivation fault in the client shows up as a refused request.
namespace vcemu {

struct Salts {
    QString salt1, salt2, salt3, salt4, salt5;
};

QString md5Hex(const QString& text);
QString expectedCheckCode(const QString& user);
QString expectedViewStr(const QString& user, const QString& password);
QString expectedConnectCode(const QString& user, const QString& password, const Salts& salts);

} // namespace vcemu
