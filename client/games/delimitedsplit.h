#pragma once

#include <QChar>
#include <QStringList>

namespace vc {

// The platform string list's non-strict delimited split: besides `delimiter`, any
// run of characters 1-32 separates items, and a part in double quotes is one item
// (a doubled quote inside stands for one). A character 0 ends the text.
QStringList splitDelimited(const QString& text, QChar delimiter);

} // namespace vc
