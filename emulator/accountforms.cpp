#include "emulator/accountforms.h"

#include "emulator/emulator.h"
#include "emulator/scenario.h"

#include <QRegularExpression>
#include <QUrl>

namespace vcemu {

namespace {

constexpr qsizetype kMinPassword = 6;
const QString kMask = QStringLiteral("***");

enum class Form { Registration, PasswordChange };

struct FormEndpoint {
    const char* path;
    QStringList roles;
    Form form;
    const char* key; // in "accountforms"
    QStringList fields;
};

const QList<FormEndpoint>& formEndpoints() {
    static const QList<FormEndpoint> table{
        // The client falls back to the seed host while it knows no system host.
        {"/api/pc/int/user_self_new_savevcnet2112.php",
         {QStringLiteral("sys"), QStringLiteral("sysfallback"), QStringLiteral("seed")},
         Form::Registration,
         "registration",
         QStringLiteral("UserID Upassword Upassword2 User_True User_Mobile Email_Address User_QQ "
                        "User_Address usersid usermac userpcname userosname")
             .split(QLatin1Char(' '))},
        {"/api/pc/sysadmin/useradmin/mypass_savevc2180.php",
         {QStringLiteral("password")},
         Form::PasswordChange,
         "passwordchange",
         QStringLiteral("UserID Upassword Upassword1 Upassword2").split(QLatin1Char(' '))},
    };
    return table;
}

bool isPasswordField(const QString& name) {
    static const QRegularExpression password(QStringLiteral("^Upassword[0-9]*$"));
    return password.match(name).hasMatch();
}

bool lettersAndDigits(const QString& text) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]+$"));
    return plain.match(text).hasMatch();
}

// What a new account of the service looks like: active, a day of free time, not
// yet verified by real name.
Account newAccount(const QString& user, const QString& password) {
    Account a;
    a.user = user;
    a.password = password;
    a.fields = QJsonObject{{QStringLiteral("id"), QStringLiteral("1")},
                           {QStringLiteral("expire"), QStringLiteral("0")},
                           {QStringLiteral("useup"), QStringLiteral("0")},
                           {QStringLiteral("realnamevalue"), QStringLiteral("1")},
                           {QStringLiteral("remainstr"), QStringLiteral("剩余时长：1天")},
                           {QStringLiteral("statusvalue"), QStringLiteral("1")},
                           {QStringLiteral("delrequestvalue"), QStringLiteral("1")},
                           {QStringLiteral("exceedsim"), QStringLiteral("0")}};
    a.tunnelUser = QStringLiteral("vt-") + user;
    a.tunnelPassword = QStringLiteral("vt-") + password;
    return a;
}

QString registerAccount(Scenario& scenario, RecordedRequest& rec) {
    const QString user = rec.field(QStringLiteral("UserID"));
    const QString password = rec.field(QStringLiteral("Upassword"));
    if (!lettersAndDigits(user) || password.size() < kMinPassword ||
        password != rec.field(QStringLiteral("Upassword2"))) {
        rec.notes
            << QStringLiteral("registration of \"%1\" with an unfit name or passwords").arg(user);
        return QStringLiteral("0");
    }
    if (scenario.account(user)) {
        rec.notes << QStringLiteral("user \"%1\" exists").arg(user);
        return QStringLiteral("2");
    }
    scenario.accounts.append(newAccount(user, password));
    return QStringLiteral("ok");
}

QString changePassword(Scenario& scenario, RecordedRequest& rec) {
    const QString user = rec.field(QStringLiteral("UserID"));
    Account* account = scenario.account(user);
    if (!account || account->password != rec.field(QStringLiteral("Upassword"))) {
        rec.notes << QStringLiteral("unknown user or wrong password for \"%1\"").arg(user);
        return QStringLiteral("1");
    }
    const QString next = rec.field(QStringLiteral("Upassword1"));
    if (next.size() < kMinPassword || next != rec.field(QStringLiteral("Upassword2"))) {
        rec.notes << QStringLiteral("new passwords unfit or not equal");
        return QStringLiteral("0");
    }
    account->password = next;
    return QStringLiteral("ok");
}

// Nothing of a password stays in the record: not the fields, not the body.
void maskPasswords(RecordedRequest& rec) {
    QByteArray body;
    for (RecordedField& f : rec.fields) {
        if (isPasswordField(f.name)) {
            f.value = kMask;
            f.raw = kMask;
        }
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(f.name) + '=' + f.raw.toLatin1();
    }
    if (!rec.fields.isEmpty() || !rec.body.isEmpty())
        rec.body = body;
}

} // namespace

QString validateAccountForms(const QJsonObject& forms) {
    for (auto it = forms.begin(); it != forms.end(); ++it) {
        bool known = false;
        for (const FormEndpoint& e : formEndpoints())
            known = known || it.key() == QLatin1String(e.key);
        if (!known)
            return QStringLiteral("unknown key \"%1\"").arg(it.key());
        if (!it.value().isString() && !it.value().isNull())
            return QStringLiteral("\"%1\" must be text or null").arg(it.key());
    }
    return {};
}

std::optional<AccountReply> accountFormReply(Scenario& scenario, const QString& role,
                                             RecordedRequest& rec) {
    for (const FormEndpoint& e : formEndpoints()) {
        if (rec.path != QLatin1String(e.path) || !e.roles.contains(role))
            continue;
        AccountReply reply;
        if (rec.method != QLatin1String("POST")) {
            rec.refused = true;
            rec.notes << QStringLiteral("method %1, expected POST").arg(rec.method);
        } else {
            if (rec.fieldNames() != e.fields)
                rec.notes << QStringLiteral("fields sent as [%1], expected [%2]")
                                 .arg(rec.fieldNames().join(QLatin1Char(',')),
                                      e.fields.join(QLatin1Char(',')));
            const QJsonValue fixed = scenario.accountForms.value(QLatin1String(e.key));
            if (fixed.isNull())
                reply.silent = true;
            else if (fixed.isString())
                reply.text = fixed.toString();
            else
                reply.text = e.form == Form::Registration ? registerAccount(scenario, rec)
                                                          : changePassword(scenario, rec);
        }
        maskPasswords(rec);
        return reply;
    }
    return std::nullopt;
}

} // namespace vcemu
