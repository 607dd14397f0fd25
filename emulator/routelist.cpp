/*
 * Checks and renders each account's route information for the route-list endpoint.
 * validateRouteInfo enforces the shape that routeListIni assumes: known keys, typed values, a
 * bounded "generate" count, and "inistr" excluding the built keys. routeListIni writes the
 * [gameinfo] and [routeinfo] sections, and escapeInistr turns their line breaks into the four
 * characters \r\n. routeListReply assembles the JSON reply text by hand, in the order id, simstr,
 * inistr.
 */
#include "emulator/routelist.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <algorithm>

namespace vcemu {

namespace {

// At the limit, i runs from 0 to 65535, so i/256 and i%256 both stay within 0-255 and every
// generated address is a valid 10.x.y.0.
constexpr int kMaxGenerated = 65536;

// Also fixes the order in which [gameinfo] lines are written, whatever order the JSON object
// gives.
const QStringList& gameInfoKeys() {
    static const QStringList keys{QStringLiteral("name"), QStringLiteral("area"),
                                  QStringLiteral("region"), QStringLiteral("zone")};
    return keys;
}

// One JSON value as compact text; non-ASCII stays unescaped like the service's replies.
QString jsonText(const QJsonValue& v) {
    // The value is wrapped in an array because a bare scalar cannot be a JSON document; the
    // brackets are then cut off. For example, "1" becomes ["1"] and then "1" with its quotes.
    const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// Decides whether the reply carries an "inistr" key at all. This is independent of whether the
// built text turns out empty.
bool carriesIni(const QJsonObject& o) {
    return o.contains(QLatin1String("gameinfo")) || o.contains(QLatin1String("routes")) ||
           o.contains(QLatin1String("generate")) || o.contains(QLatin1String("inistr"));
}

} // namespace

// Checks run in a fixed order and stop at the first problem, so only one message is ever returned.
QString validateRouteInfo(const QJsonObject& o) {
    static const QStringList known{QStringLiteral("id"),       QStringLiteral("simstr"),
                                   QStringLiteral("gameinfo"), QStringLiteral("routes"),
                                   QStringLiteral("generate"), QStringLiteral("inistr")};
    for (const QString& k : o.keys())
        if (!known.contains(k))
            return QStringLiteral("routeinfo: unknown key \"%1\"").arg(k);
    const QJsonValue id = o.value(QLatin1String("id"));
    // Booleans, null, objects and arrays are rejected as ids.
    if (!id.isUndefined() && !id.isString() && !id.isDouble())
        return QStringLiteral("routeinfo: \"id\" must be a text or a number");
    const QJsonValue gameinfo = o.value(QLatin1String("gameinfo"));
    if (!gameinfo.isUndefined()) {
        if (!gameinfo.isObject())
            return QStringLiteral("routeinfo: \"gameinfo\" must be an object");
        for (const QString& k : gameinfo.toObject().keys()) {
            if (!gameInfoKeys().contains(k))
                return QStringLiteral("routeinfo: unknown gameinfo key \"%1\"").arg(k);
            if (!gameinfo.toObject().value(k).isString())
                return QStringLiteral("routeinfo: gameinfo \"%1\" must be a text").arg(k);
        }
    }
    const QJsonValue routes = o.value(QLatin1String("routes"));
    if (!routes.isUndefined()) {
        if (!routes.isArray())
            return QStringLiteral("routeinfo: \"routes\" must be a list");
        for (const QJsonValue& r : routes.toArray()) {
            // A non-object converts to an empty object here, so keyed is false for it and only a
            // string can still pass.
            const QJsonObject item = r.toObject();
            // Exactly the two keys "key" and "value"; any extra key makes the item invalid.
            const bool keyed = r.isObject() && item.size() == 2 &&
                               item.value(QLatin1String("key")).isString() &&
                               item.value(QLatin1String("value")).isString();
            if (!r.isString() && !keyed)
                return QStringLiteral(
                    "routeinfo: a route is \"dest|mask\" or {\"key\": ..., \"value\": ...}");
        }
    }
    const QJsonValue generate = o.value(QLatin1String("generate"));
    if (!generate.isUndefined()) {
        // A non-number falls back to -1 and fails the range check. n != int(n) rejects fractions
        // such as 2.5, and it is reached only after n is known to be within int range.
        const double n = generate.toDouble(-1);
        if (!generate.isDouble() || n < 0 || n > kMaxGenerated || n != int(n))
            return QStringLiteral("routeinfo: \"generate\" must be a whole number 0-%1")
                .arg(kMaxGenerated);
    }
    const QJsonValue inistr = o.value(QLatin1String("inistr"));
    if (!inistr.isUndefined() && !inistr.isString())
        return QStringLiteral("routeinfo: \"inistr\" must be a text");
    // "inistr" is exclusive; combining it with any of the three built keys is an error.
    if (!inistr.isUndefined() &&
        (!gameinfo.isUndefined() || !routes.isUndefined() || !generate.isUndefined()))
        return QStringLiteral(
            "routeinfo: \"inistr\" replaces \"gameinfo\", \"routes\" and \"generate\"");
    return {};
}

// Does no checking of its own and expects input already passed by validateRouteInfo. A present but
// empty "gameinfo" still writes its section header.
QString routeListIni(const QJsonObject& o) {
    QStringList lines;
    const QJsonObject gameinfo = o.value(QLatin1String("gameinfo")).toObject();
    if (o.contains(QLatin1String("gameinfo"))) {
        lines << QStringLiteral("[gameinfo]");
        for (const QString& k : gameInfoKeys())
            if (gameinfo.contains(k))
                lines << k + QLatin1Char('=') + gameinfo.value(k).toString();
    }
    const QJsonArray routes = o.value(QLatin1String("routes")).toArray();
    // Clamped as well, so an unchecked object cannot make the loop run past the limit.
    const int generate = std::clamp(o.value(QLatin1String("generate")).toInt(0), 0, kMaxGenerated);
    if (o.contains(QLatin1String("routes")) || o.contains(QLatin1String("generate"))) {
        lines << QStringLiteral("[routeinfo]");
        int n = 0;
        for (const QJsonValue& r : routes) {
            ++n;
            if (r.isObject())
                lines << r.toObject().value(QLatin1String("key")).toString() + QLatin1Char('=') +
                             r.toObject().value(QLatin1String("value")).toString();
            else
                lines << QStringLiteral("r%1=%2").arg(n).arg(r.toString());
        }
        for (int i = 0; i < generate; ++i)
            lines << QStringLiteral("r%1=10.%2.%3.0|255.255.255.0")
                         .arg(++n)
                         .arg(i / 256)
                         .arg(i % 256);
    }
    // No trailing CRLF after the last line.
    return lines.join(QLatin1String("\r\n"));
}

// CRLF is folded first so it counts as one break rather than two. Lone CRs are folded next, and
// only then is every LF written out as \r\n.
QString escapeInistr(const QString& ini) {
    QString out = ini;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    out.replace(QLatin1Char('\n'), QLatin1String("\\r\\n"));
    return out;
}

QString routeListReply(const QJsonObject& o) {
    const QJsonValue id = o.value(QLatin1String("id"));
    QStringList parts{QStringLiteral("\"id\":") +
                      jsonText(id.isUndefined() ? QJsonValue(QStringLiteral("1")) : id)};
    const QJsonValue simstr = o.value(QLatin1String("simstr"));
    // isNull is true only for an explicit null. A missing key is undefined and gets the default
    // "1".
    if (!simstr.isNull())
        parts << QStringLiteral("\"simstr\":") +
                     jsonText(simstr.isUndefined() ? QJsonValue(QStringLiteral("1")) : simstr);
    if (carriesIni(o)) {
        const QJsonValue raw = o.value(QLatin1String("inistr"));
        // A given "inistr" is sent verbatim, without escapeInistr; only built text is escaped.
        parts << QStringLiteral("\"inistr\":") +
                     jsonText(raw.isUndefined() ? QJsonValue(escapeInistr(routeListIni(o))) : raw);
    }
    // Assembled as text because a QJsonObject would sort the keys and so lose the id, simstr,
    // inistr order.
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

QJsonObject routeListNoGame() {
    return QJsonObject{{QStringLiteral("id"), QStringLiteral("7")}};
}

} // namespace vcemu
