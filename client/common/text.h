#pragma once

#include <QString>

namespace vc {

// Simplified to Traditional Chinese, one character at a time, so the result
// always has the length of the input. Text comes back unchanged when the
// character table is not installed.
QString toTraditional(const QString& text);

// MD5 of the UTF-8 bytes, 32 lower-case hexadecimal digits.
QString md5hex(const QString& text);

// Removes every U+0020; other white space stays.
QString removeSpaces(const QString& text);

// Four decimal fields of 0-255 with one to three digits each, and nothing else.
bool isDottedQuad(const QString& text);

} // namespace vc
