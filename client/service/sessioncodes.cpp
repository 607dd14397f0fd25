/*
 * Derives the three session codes from the user name, the password and the five deployment salts
 * by chaining MD5 hex digests.
 */
#include "client/service/sessioncodes.h"

#include "client/common/text.h"

namespace vc {

SessionSalts sessionSalts(const DeployConfig& config) {
    return {config.salt1, config.salt2, config.salt3, config.salt4, config.salt5};
}

SessionCodes deriveSessionCodes(const QString& user, const QString& password,
                                const SessionSalts& salts) {
    // Only connectcode uses the salts, through a, b, c and d. viewstr hashes user plus password,
    // and checkcode hashes the user alone; each is cut down by mid and left.
    const QString a = md5hex(md5hex(user) + salts.salt1);
    const QString b = md5hex(md5hex(password) + salts.salt2);
    const QString c = md5hex(a + b + salts.salt3);
    const QString d = md5hex(c + salts.salt4);

    SessionCodes codes;
    codes.connectcode = md5hex(c + salts.salt5 + d);
    codes.viewstr = md5hex(md5hex(md5hex(user + password)).mid(10)).left(8);
    codes.checkcode = md5hex(md5hex(md5hex(user)).mid(7)).left(5);
    return codes;
}

} // namespace vc
