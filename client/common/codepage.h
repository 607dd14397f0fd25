#pragma once

#include <QByteArray>
#include <QString>

namespace vc {

// Conversions between service bytes and text in a named code page (iconv names,
// e.g. "GBK"). Bytes that do not convert become U+FFFD; nothing throws.
bool codePageSupported(const QString& codePage);
QString decodeCodePage(const QByteArray& bytes, const QString& codePage);
QByteArray encodeCodePage(const QString& text, const QString& codePage);

} // namespace vc
