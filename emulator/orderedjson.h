#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace vcemu {

// An object written as the service writes it: keys in `order` first, the rest in
// name order; string values pass through `substitute`. Non-ASCII text goes out
// unescaped, so the code page of the reply matters.
QString orderedJson(const QJsonObject& o, const QStringList& order,
                    const std::function<QString(const QString&)>& substitute);

} // namespace vcemu
