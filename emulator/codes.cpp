#include "emulator/codes.h"

#include <QCryptographicHash>

namespace vcemu {

QString md5Hex(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString expectedCheckCode(const QString& user) {
    const QString y = md5Hex(md5Hex(user)).mid(7);
    return md5Hex(y).left(5);
}

QString expectedViewStr(const QString& user, const QString& password) {
    const QString x = md5Hex(md5Hex(user + password)).mid(10);
    return md5Hex(x).left(8);
}

QString expectedConnectCode(const QString& user, const QString& password, const Salts& salts) {
    const QString a = md5Hex(md5Hex(user) + salts.salt1);
    const QString b = md5Hex(md5Hex(password) + salts.salt2);
    const QString c = md5Hex(a + b + salts.salt3);
    const QString d = md5Hex(c + salts.salt4);
    return md5Hex(c + salts.salt5 + d);
}

} // namespace vcemu
