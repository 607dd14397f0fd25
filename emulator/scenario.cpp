/*
 * Reads a scenario from JSON into a Scenario and rejects any unknown key, wrong type or
 * out-of-range value. Each message names where the problem sits, for example
 * "accounts[1].routeinfo". The helpers throw ParseError, and only the public entry points
 * parseScenario, parseFault and validateScenario catch it and hand back the message. scenarioFrom
 * builds the structure piece by piece, and validate then checks rules that span it: loopback
 * hosts, no authority given to two roles, and ${role} references. Catalogue::toIni and
 * Fault::describe turn parsed pieces back into text.
 */
#include "emulator/scenario.h"

#include "emulator/accountchecks.h"
#include "emulator/accountforms.h"
#include "emulator/routelist.h"

#include "client/common/codepage.h"
#include "client/common/deployconfig.h"
#include "client/common/text.h"
#include "emulator/encoders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

namespace vcemu {

// The only role names that hosts, fault rules and ${...} references may use.
const QStringList& roleNames() {
    static const QStringList names{
        QStringLiteral("seed"), QStringLiteral("backupseed"),  QStringLiteral("sys"),
        QStringLiteral("sys2"), QStringLiteral("sysfallback"), QStringLiteral("web"),
        QStringLiteral("wap"),  QStringLiteral("ip"),          QStringLiteral("password"),
        QStringLiteral("game"), QStringLiteral("update")};
    return names;
}

// Account keys copied as raw JSON values into Account::fields rather than parsed into members.
const QStringList& accountFieldNames() {
    static const QStringList keys{QStringLiteral("id"),
                                  QStringLiteral("expire"),
                                  QStringLiteral("useup"),
                                  QStringLiteral("realnamevalue"),
                                  QStringLiteral("remainstr"),
                                  QStringLiteral("statusvalue"),
                                  QStringLiteral("delrequestvalue"),
                                  QStringLiteral("exceedsim")};
    return keys;
}

bool isLoopbackAddress(const QString& address) {
    return vc::isDottedQuad(address) && address.section(QLatin1Char('.'), 0, 0).toInt() == 127;
}

// A raw ini text, when set, is returned verbatim and the areas are ignored. Every line, the last
// one included, ends in CRLF.
QString Catalogue::toIni() const {
    if (rawIni)
        return *rawIni;
    const QString crlf = QStringLiteral("\r\n");
    QString out;
    for (const CatalogueArea& area : areas) {
        out += QLatin1Char('[') + area.name + QLatin1Char(']') + crlf;
        for (const CatalogueLine& line : area.lines) {
            // Only the address is passed through encodeScrambledA; the other fields are joined
            // unchanged. A comma inside a value therefore adds a field. Line name "n1" with six
            // fields and one extra gives n1=addr,load,field3,mark,area,zone,extra.
            QStringList fields{encodeScrambledA(line.address),
                               line.load,
                               line.field3,
                               line.mark,
                               line.area,
                               line.zone};
            fields += line.extra;
            out += line.name + QLatin1Char('=') + fields.join(QLatin1Char(',')) + crlf;
        }
    }
    return out;
}

// Only active settings are listed: a zero delay, status or drip and a closeAfterBytes of -1 all
// count as off. times is never shown.
QString Fault::describe() const {
    QStringList parts;
    if (delayMs > 0)
        parts << QStringLiteral("delay %1 ms").arg(delayMs);
    if (status > 0)
        parts << QStringLiteral("status %1").arg(status);
    if (!location.isEmpty())
        parts << QStringLiteral("location %1").arg(location);
    if (emptyBody)
        parts << QStringLiteral("empty body");
    if (malformed)
        parts << QStringLiteral("malformed body");
    if (body)
        parts << QStringLiteral("replaced body");
    if (dripIntervalMs > 0)
        parts << QStringLiteral("drip every %1 ms").arg(dripIntervalMs);
    if (closeAfterBytes >= 0)
        parts << QStringLiteral("close after %1 bytes").arg(closeAfterBytes);
    if (hang)
        parts << QStringLiteral("hang");
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}

// First match by exact user name. scenarioFrom rejects duplicate users, so a parsed scenario has
// at most one.
const Account* Scenario::account(const QString& user) const {
    for (const Account& a : accounts)
        if (a.user == user)
            return &a;
    return nullptr;
}

Account* Scenario::account(const QString& user) {
    for (Account& a : accounts)
        if (a.user == user)
            return &a;
    return nullptr;
}

namespace {

// Thrown by every parsing helper below and caught only at the public entry points, so one bad
// value aborts the whole parse.
struct ParseError {
    QString message;
};

// "accounts[0]" with "user" gives "accounts[0].user". At the root the context is empty and the key
// stands alone.
QString where(const QString& context, const QString& key) {
    return context.isEmpty() ? key : context + QLatin1Char('.') + key;
}

// Stops at the first unknown key. QJsonObject iterates in sorted key order, so that is the
// alphabetically first one.
void onlyKeys(const QJsonObject& o, const QStringList& allowed, const QString& context) {
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!allowed.contains(it.key()))
            throw ParseError{QStringLiteral("unknown key \"%1\"").arg(where(context, it.key()))};
}

// A missing key gives an empty object, so absent and {} behave the same. An explicit null is not
// undefined and is rejected.
QJsonObject objectAt(const QJsonObject& o, const QString& key, const QString& context) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined())
        return {};
    if (!v.isObject())
        throw ParseError{QStringLiteral("%1 must be an object").arg(where(context, key))};
    return v.toObject();
}

QJsonArray arrayAt(const QJsonObject& o, const QString& key, const QString& context) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined())
        return {};
    if (!v.isArray())
        throw ParseError{QStringLiteral("%1 must be an array").arg(where(context, key))};
    return v.toArray();
}

// Numbers are accepted and printed with 17 significant digits: 8080 gives "8080", 0.1 gives
// "0.10000000000000001". Booleans, null, arrays and objects are rejected.
QString textAt(const QJsonObject& o, const QString& key, const QString& context,
               const QString& fallback = {}) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined())
        return fallback;
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    throw ParseError{QStringLiteral("%1 must be text").arg(where(context, key))};
}

// Form fields arrive as text; JSON may carry numbers and booleans.
qint64 integerAt(const QJsonObject& o, const QString& key, const QString& context,
                 qint64 fallback) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined())
        return fallback;
    // A number must survive a round trip through qint64, so 5.0 passes and 5.5 fails. Text is
    // trimmed first, so " 42 " gives 42.
    if (v.isDouble() && v.toDouble() == static_cast<double>(static_cast<qint64>(v.toDouble())))
        return static_cast<qint64>(v.toDouble());
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    throw ParseError{QStringLiteral("%1 must be an integer").arg(where(context, key))};
}

// A missing key and an empty string both mean false. Text other than 1/0, true/false and yes/no,
// such as "on", is an error.
bool flagAt(const QJsonObject& o, const QString& key, const QString& context) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined())
        return false;
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0;
    if (v.isString()) {
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("yes"))
            return true;
        if (s == QLatin1String("0") || s == QLatin1String("false") || s == QLatin1String("no") ||
            s.isEmpty())
            return false;
    }
    throw ParseError{QStringLiteral("%1 must be true or false").arg(where(context, key))};
}

Fault faultFrom(const QJsonObject& o, const QString& context) {
    Fault f;
    // The fallback goes through the same range check, so each fallback below must lie within its
    // own range. The -1 fallbacks pass because their lower bound is -1.
    const auto bounded = [&](const QString& key, qint64 lo, qint64 hi, qint64 fallback) {
        const qint64 n = integerAt(o, key, context, fallback);
        if (n < lo || n > hi)
            throw ParseError{QStringLiteral("%1 must be between %2 and %3")
                                 .arg(where(context, key))
                                 .arg(lo)
                                 .arg(hi)};
        return n;
    };
    f.delayMs = static_cast<int>(bounded(QStringLiteral("delay"), 0, 3600000, 0));
    f.status = static_cast<int>(bounded(QStringLiteral("status"), 0, 999, 0));
    // 0 means no status override. Values 1-99 pass the range above but are rejected here.
    if (f.status != 0 && f.status < 100)
        throw ParseError{
            QStringLiteral("%1 must be 100-999").arg(where(context, QStringLiteral("status")))};
    f.location = textAt(o, QStringLiteral("location"), context);
    f.emptyBody = flagAt(o, QStringLiteral("empty"), context);
    f.malformed = flagAt(o, QStringLiteral("malformed"), context);
    // body is set only when the key is present, so "body": "" gives an empty replacement body
    // while a missing key gives none. The text is stored as UTF-8.
    if (o.contains(QStringLiteral("body")))
        f.body = textAt(o, QStringLiteral("body"), context).toUtf8();
    f.dripIntervalMs = static_cast<int>(bounded(QStringLiteral("drip"), 0, 60000, 0));
    // -1, the fallback, means the connection is not cut early (describe lists only values of 0 or
    // more).
    f.closeAfterBytes = bounded(QStringLiteral("closeafter"), -1, 1 << 30, -1);
    f.hang = flagAt(o, QStringLiteral("hang"), context);
    f.times = static_cast<int>(bounded(QStringLiteral("times"), -1, 1 << 30, -1));
    return f;
}

// Shared by fault rules, which add "path" and "role", and by parseFault, which allows only these.
const QStringList& faultKeys() {
    static const QStringList keys{QStringLiteral("delay"),     QStringLiteral("status"),
                                  QStringLiteral("location"),  QStringLiteral("empty"),
                                  QStringLiteral("malformed"), QStringLiteral("body"),
                                  QStringLiteral("drip"),      QStringLiteral("closeafter"),
                                  QStringLiteral("hang"),      QStringLiteral("times")};
    return keys;
}

Binding bindingFrom(const QString& text, const QString& context) {
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        throw ParseError{
            QStringLiteral("%1: expected \"address:port\", got \"%2\"").arg(context, text)};
    Binding b;
    b.address = text.left(colon);
    bool ok = false;
    // An empty or non-numeric port fails toInt and is rejected. Port 0 is accepted.
    const int port = text.mid(colon + 1).toInt(&ok);
    if (!ok || port < 0 || port > 65535)
        throw ParseError{QStringLiteral("%1: bad port in \"%2\"").arg(context, text)};
    b.port = static_cast<quint16>(port);
    if (!isLoopbackAddress(b.address))
        throw ParseError{QStringLiteral("%1: \"%2\" is not a loopback address (127.0.0.0/8)")
                             .arg(context, b.address)};
    return b;
}

Account accountFrom(const QJsonObject& o, const QString& context) {
    // Account keys allowed besides the raw fields from accountFieldNames.
    QStringList allowed{QStringLiteral("user"),           QStringLiteral("password"),
                        QStringLiteral("config"),         QStringLiteral("configremove"),
                        QStringLiteral("routeinfo"),      QStringLiteral("tunneluser"),
                        QStringLiteral("tunnelpassword"), QStringLiteral("connectcheck"),
                        QStringLiteral("sessionchecks")};
    allowed += accountFieldNames();
    onlyKeys(o, allowed, context);
    Account a;
    a.user = textAt(o, QStringLiteral("user"), context);
    a.password = textAt(o, QStringLiteral("password"), context);
    // user is required and must be non-empty; password may be missing or empty.
    if (a.user.isEmpty())
        throw ParseError{QStringLiteral("%1 needs a user").arg(context)};
    for (const QString& key : accountFieldNames()) {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            continue;
        if (!v.isString() && !v.isDouble())
            throw ParseError{
                QStringLiteral("%1 must be text or a number").arg(where(context, key))};
        // The JSON value is stored as it is, so a number stays a number. Booleans, null, arrays
        // and objects are rejected.
        a.fields.insert(key, v);
    }
    a.config = objectAt(o, QStringLiteral("config"), context);
    for (const QJsonValue& v : arrayAt(o, QStringLiteral("configremove"), context)) {
        if (!v.isString())
            throw ParseError{QStringLiteral("%1 must hold key names")
                                 .arg(where(context, QStringLiteral("configremove")))};
        a.configRemove << v.toString();
    }
    // Set only when the key is present, so an account without "routeinfo" stays distinct from one
    // with {}. The routelist header answers the first case with routeListNoGame().
    if (o.contains(QStringLiteral("routeinfo"))) {
        a.routeinfo = objectAt(o, QStringLiteral("routeinfo"), context);
        if (const QString e = validateRouteInfo(*a.routeinfo); !e.isEmpty())
            throw ParseError{context + QStringLiteral(": ") + e};
    }
    // Defaults derive from the account's own credentials: user "u1" gets tunnel user "vt-u1". With
    // no password, the tunnel password is just "vt-".
    a.tunnelUser = textAt(o, QStringLiteral("tunneluser"), context, QStringLiteral("vt-") + a.user);
    a.tunnelPassword =
        textAt(o, QStringLiteral("tunnelpassword"), context, QStringLiteral("vt-") + a.password);
    const QJsonObject checks = objectAt(o, QStringLiteral("connectcheck"), context);
    const QString cctx = where(context, QStringLiteral("connectcheck"));
    for (auto it = checks.begin(); it != checks.end(); ++it)
        a.connectCheck[it.key()] = textAt(checks, it.key(), cctx);
    a.sessionChecks = objectAt(o, QStringLiteral("sessionchecks"), context);
    // Runs even when "sessionchecks" is absent, on the resulting empty object.
    if (const QString e = validateSessionChecks(a.sessionChecks); !e.isEmpty())
        throw ParseError{where(context, QStringLiteral("sessionchecks")) + QStringLiteral(": ") +
                         e};
    return a;
}

// Both "ini" and "areas" may be given, but toIni then uses only the ini text.
Catalogue catalogueFrom(const QJsonObject& o, const QString& context) {
    onlyKeys(o, {QStringLiteral("areas"), QStringLiteral("ini")}, context);
    Catalogue c;
    if (o.contains(QStringLiteral("ini")))
        c.rawIni = textAt(o, QStringLiteral("ini"), context);
    const QJsonArray areas = arrayAt(o, QStringLiteral("areas"), context);
    for (int i = 0; i < areas.size(); ++i) {
        const QString actx = QStringLiteral("%1.areas[%2]").arg(context).arg(i);
        if (!areas[i].isObject())
            throw ParseError{QStringLiteral("%1 must be an object").arg(actx)};
        const QJsonObject ao = areas[i].toObject();
        onlyKeys(ao, {QStringLiteral("name"), QStringLiteral("lines")}, actx);
        CatalogueArea area;
        area.name = textAt(ao, QStringLiteral("name"), actx);
        const QJsonArray lines = arrayAt(ao, QStringLiteral("lines"), actx);
        for (int j = 0; j < lines.size(); ++j) {
            const QString lctx = QStringLiteral("%1.lines[%2]").arg(actx).arg(j);
            if (!lines[j].isObject())
                throw ParseError{QStringLiteral("%1 must be an object").arg(lctx)};
            const QJsonObject lo = lines[j].toObject();
            onlyKeys(lo,
                     {QStringLiteral("name"), QStringLiteral("address"), QStringLiteral("load"),
                      QStringLiteral("field3"), QStringLiteral("mark"), QStringLiteral("area"),
                      QStringLiteral("zone"), QStringLiteral("extra")},
                     lctx);
            CatalogueLine line;
            line.name = textAt(lo, QStringLiteral("name"), lctx);
            line.address = textAt(lo, QStringLiteral("address"), lctx);
            line.load = textAt(lo, QStringLiteral("load"), lctx);
            line.field3 = textAt(lo, QStringLiteral("field3"), lctx);
            line.mark = textAt(lo, QStringLiteral("mark"), lctx);
            // A line's area defaults to the name of the area it sits in.
            line.area = textAt(lo, QStringLiteral("area"), lctx, area.name);
            line.zone = textAt(lo, QStringLiteral("zone"), lctx);
            const QJsonArray extra = arrayAt(lo, QStringLiteral("extra"), lctx);
            for (const QJsonValue& e : extra)
                line.extra << e.toVariant().toString();
            area.lines << line;
        }
        c.areas << area;
    }
    return c;
}

// Sections are read in a fixed order and the first error stops the parse. Cross-section rules are
// left to validate.
Scenario scenarioFrom(const QJsonObject& root) {
    onlyKeys(root,
             {QStringLiteral("description"), QStringLiteral("codepage"), QStringLiteral("hosts"),
              QStringLiteral("codes"), QStringLiteral("accounts"), QStringLiteral("domaincheck"),
              QStringLiteral("config"), QStringLiteral("catalogue"), QStringLiteral("faults"),
              QStringLiteral("update"), QStringLiteral("accountforms")},
             {});
    Scenario s;
    // A missing codepage keeps the Scenario's default, which is still checked for support.
    s.codePage = textAt(root, QStringLiteral("codepage"), {}, s.codePage);
    if (!vc::codePageSupported(s.codePage))
        throw ParseError{QStringLiteral("codepage: unknown code page \"%1\"").arg(s.codePage)};

    const QJsonObject hosts = objectAt(root, QStringLiteral("hosts"), {});
    onlyKeys(hosts, roleNames(), QStringLiteral("hosts"));
    for (auto it = hosts.begin(); it != hosts.end(); ++it)
        s.hosts[it.key()] = bindingFrom(textAt(hosts, it.key(), QStringLiteral("hosts")),
                                        QStringLiteral("hosts.") + it.key());

    // Each code defaults to the DeployConfig value, so a scenario lists only those it changes.
    const vc::DeployConfig defaults;
    const QJsonObject codes = objectAt(root, QStringLiteral("codes"), {});
    onlyKeys(codes,
             {QStringLiteral("salt1"), QStringLiteral("salt2"), QStringLiteral("salt3"),
              QStringLiteral("salt4"), QStringLiteral("salt5"), QStringLiteral("seedcheckcode"),
              QStringLiteral("accountmarker"), QStringLiteral("separatora"),
              QStringLiteral("separatorb"), QStringLiteral("realmprefix")},
             QStringLiteral("codes"));
    const QString cctx = QStringLiteral("codes");
    s.salts.salt1 = textAt(codes, QStringLiteral("salt1"), cctx, defaults.salt1);
    s.salts.salt2 = textAt(codes, QStringLiteral("salt2"), cctx, defaults.salt2);
    s.salts.salt3 = textAt(codes, QStringLiteral("salt3"), cctx, defaults.salt3);
    s.salts.salt4 = textAt(codes, QStringLiteral("salt4"), cctx, defaults.salt4);
    s.salts.salt5 = textAt(codes, QStringLiteral("salt5"), cctx, defaults.salt5);
    s.seedCheckCode = textAt(codes, QStringLiteral("seedcheckcode"), cctx, defaults.seedCheckCode);
    s.tokens.accountMarker =
        textAt(codes, QStringLiteral("accountmarker"), cctx, defaults.accountMarker);
    s.tokens.separatorA = textAt(codes, QStringLiteral("separatora"), cctx, defaults.separatorA);
    s.tokens.separatorB = textAt(codes, QStringLiteral("separatorb"), cctx, defaults.separatorB);
    s.tokens.realmPrefix = textAt(codes, QStringLiteral("realmprefix"), cctx, defaults.realmPrefix);

    const QJsonArray accounts = arrayAt(root, QStringLiteral("accounts"), {});
    for (int i = 0; i < accounts.size(); ++i) {
        const QString actx = QStringLiteral("accounts[%1]").arg(i);
        if (!accounts[i].isObject())
            throw ParseError{QStringLiteral("%1 must be an object").arg(actx)};
        const Account a = accountFrom(accounts[i].toObject(), actx);
        // Checked against the accounts added so far, with exact case-sensitive names.
        if (s.account(a.user))
            throw ParseError{QStringLiteral("%1: user \"%2\" appears twice").arg(actx, a.user)};
        s.accounts << a;
    }

    s.domainCheck = objectAt(root, QStringLiteral("domaincheck"), {});
    s.config = objectAt(root, QStringLiteral("config"), {});
    s.catalogue =
        catalogueFrom(objectAt(root, QStringLiteral("catalogue"), {}), QStringLiteral("catalogue"));

    const QJsonArray faults = arrayAt(root, QStringLiteral("faults"), {});
    for (int i = 0; i < faults.size(); ++i) {
        const QString fctx = QStringLiteral("faults[%1]").arg(i);
        if (!faults[i].isObject())
            throw ParseError{QStringLiteral("%1 must be an object").arg(fctx)};
        const QJsonObject fo = faults[i].toObject();
        QStringList allowed{QStringLiteral("path"), QStringLiteral("role")};
        allowed += faultKeys();
        onlyKeys(fo, allowed, fctx);
        FaultRule rule;
        rule.path = textAt(fo, QStringLiteral("path"), fctx);
        rule.role = textAt(fo, QStringLiteral("role"), fctx);
        // path is required in effect, because a missing one becomes empty and fails this check. An
        // empty role is allowed.
        if (!rule.path.startsWith(QLatin1Char('/')))
            throw ParseError{QStringLiteral("%1.path must start with \"/\"").arg(fctx)};
        if (!rule.role.isEmpty() && !roleNames().contains(rule.role))
            throw ParseError{QStringLiteral("%1.role: unknown role \"%2\"").arg(fctx, rule.role)};
        rule.fault = faultFrom(fo, fctx);
        s.faults << rule;
    }
    // Like sessionchecks, this is validated even when the section is absent.
    s.accountForms = objectAt(root, QStringLiteral("accountforms"), {});
    if (const QString e = validateAccountForms(s.accountForms); !e.isEmpty())
        throw ParseError{QStringLiteral("accountforms: ") + e};
    // parseUpdateOffer is called only when "update" is present. A present non-object value fails
    // in objectAt first.
    if (root.contains(QStringLiteral("update"))) {
        QString why;
        const auto offer = parseUpdateOffer(objectAt(root, QStringLiteral("update"), {}), &why);
        if (!offer)
            throw ParseError{why};
        s.update = *offer;
    }
    return s;
}

void checkReferences(const QJsonObject& o, const Scenario& s, const QString& context) {
    static const QRegularExpression ref(QStringLiteral("\\$\\{([^}]*)\\}"));
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!it.value().isString())
            continue;
        auto m = ref.globalMatch(it.value().toString());
        while (m.hasNext()) {
            const QString role = m.next().captured(1);
            if (!roleNames().contains(role))
                throw ParseError{QStringLiteral("%1: unknown role \"${%2}\"")
                                     .arg(where(context, it.key()), role)};
            if (s.hosts.find(role) == s.hosts.end())
                throw ParseError{QStringLiteral("%1: \"${%2}\" names a role without a host")
                                     .arg(where(context, it.key()), role)};
        }
    }
}

// Repeats the loopback and role checks made during parsing, so a Scenario changed after parsing is
// held to the same rules through validateScenario.
void validate(const Scenario& s) {
    QSet<QString> taken;
    for (const auto& [role, b] : s.hosts) {
        if (!roleNames().contains(role))
            throw ParseError{QStringLiteral("hosts: unknown role \"%1\"").arg(role)};
        if (!isLoopbackAddress(b.address))
            throw ParseError{
                QStringLiteral("hosts.%1: \"%2\" is not a loopback address (127.0.0.0/8)")
                    .arg(role, b.address)};
        // Port 0 is never treated as a clash, so several roles may share an address with port 0.
        if (b.port != 0 && taken.contains(b.authority()))
            throw ParseError{
                QStringLiteral("hosts.%1: %2 is given to two roles").arg(role, b.authority())};
        taken.insert(b.authority());
    }
    checkReferences(s.domainCheck, s, QStringLiteral("domaincheck"));
    checkReferences(s.config, s, QStringLiteral("config"));
    // Only each account's raw fields and config are scanned for references.
    for (const Account& a : s.accounts) {
        checkReferences(a.fields, s, QStringLiteral("accounts.") + a.user);
        checkReferences(a.config, s,
                        QStringLiteral("accounts.") + a.user + QStringLiteral(".config"));
    }
}

} // namespace

// Empty on success; otherwise the first problem validate finds.
QString validateScenario(const Scenario& scenario) {
    try {
        validate(scenario);
    } catch (const ParseError& e) {
        return e.message;
    }
    return {};
}

// Both syntax errors and every parse or validate error come back as one message in *error when
// error is non-null. A failed parse never yields a partial Scenario.
std::optional<Scenario> parseScenario(const QByteArray& json, QString* error) {
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &perr);
    try {
        if (perr.error != QJsonParseError::NoError)
            throw ParseError{QStringLiteral("not JSON at offset %1: %2")
                                 .arg(perr.offset)
                                 .arg(perr.errorString())};
        if (!doc.isObject())
            throw ParseError{QStringLiteral("the scenario must be a JSON object")};
        Scenario s = scenarioFrom(doc.object());
        validate(s);
        return s;
    } catch (const ParseError& e) {
        if (error)
            *error = e.message;
        return std::nullopt;
    }
}

// The empty context puts keys at the root in messages, such as "delay must be between 0 and
// 3600000".
std::optional<Fault> parseFault(const QJsonObject& object, QString* error) {
    try {
        onlyKeys(object, faultKeys(), {});
        return faultFrom(object, {});
    } catch (const ParseError& e) {
        if (error)
            *error = e.message;
        return std::nullopt;
    }
}

} // namespace vcemu
