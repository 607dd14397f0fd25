/*
 * Writes a JSON object as text with a chosen key order, which QJsonObject cannot keep because it
 * holds its keys sorted. Keys are escaped by jsonString. String values pass through the caller's
 * substitute and then jsonString. Other values are serialized by QJsonDocument one at a time.
 */
#include "emulator/orderedjson.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vcemu {

namespace {

QString jsonString(const QString& s) {
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

// QJsonDocument serializes only arrays and objects, so the value is wrapped in a one-element array
// and the brackets are cut off: 5 becomes "[5]", then "5".
QString jsonValue(const QJsonValue& v) {
    if (v.isString())
        return jsonString(v.toString());
    const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

} // namespace

QString orderedJson(const QJsonObject& o, const QStringList& order,
                    const std::function<QString(const QString&)>& substitute) {
    QStringList keys;
    // Listed keys come first, in list order and only if present, then the others in the sorted
    // order that QJsonObject::keys gives.
    for (const QString& k : order)
        if (o.contains(k))
            keys << k;
    for (const QString& k : o.keys())
        if (!order.contains(k))
            keys << k;
    QStringList parts;
    for (const QString& k : keys) {
        QJsonValue v = o.value(k);
        // Only string values are substituted; keys, numbers, arrays and nested objects go out
        // unchanged.
        if (v.isString())
            v = substitute(v.toString());
        parts << jsonString(k) + QLatin1Char(':') + jsonValue(v);
    }
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

} // namespace vcemu
