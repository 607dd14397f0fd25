// The login's endpoints: the domain check, the configuration checks and the user check.

#include "emulator/codes.h"
#include "emulator/endpointcall.h"
#include "emulator/orderedjson.h"
#include "emulator/pages.h"
#include "emulator/scenario.h"

namespace vcemu {

namespace {

// Key orders the service writes; keys not listed follow in name order.
const QStringList& domainCheckOrder() {
    static const QStringList keys{QStringLiteral("id"), QStringLiteral("webdomainname"),
                                  QStringLiteral("sysdomainname")};
    return keys;
}

// Split on single spaces, so each word is one key and the list keeps the order of the string.
const QStringList& configOrder() {
    static const QStringList keys =
        QStringLiteral(
            "userpeerip localiprange domainnameip netversion netversionid remindonoff "
            "webdomainname "
            "web2domainname sysdomainname sys2domainname ipdomainname ipqueryonoff wapdomainname "
            "sysdomainname2 autoiponoff aiareaindex gfareaindex autogameonoff downwebsite "
            "gamewebpre "
            "gamewebpage gamewebpage2 leftbtn1txt leftbtn1url leftbtn2txt leftbtn2url leftbtn3txt "
            "leftbtn3url leftbtn4txt leftbtn4url statusprompt norealnotime yesrealnotime noreal "
            "advset")
            .split(QLatin1Char(' '));
    return keys;
}

} // namespace

// Unlike the per-user endpoints, this compares the code with the scenario's seedCheckCode. A
// mismatch gives the refusal JSON.
QString answerDomainCheck(EndpointCall& call) {
    call.expectParams({QStringLiteral("checkcode")});
    call.checkCode(call.param("checkcode"), call.scenario.seedCheckCode, "checkcode");
    return call.rec.refused
               ? kRefusedJson
               : orderedJson(call.scenario.domainCheck, domainCheckOrder(), call.substitute);
}

// Replies with the scenario configuration merged with that user's overrides, in configOrder. An
// unknown user gets the plain scenario configuration.
QString answerConfigCheck(EndpointCall& call) {
    call.expectParams({QStringLiteral("UserID"), QStringLiteral("checkcode")});
    const QString user = call.param("UserID");
    call.checkCode(call.param("checkcode"), expectedCheckCode(user), "checkcode");
    return call.rec.refused
               ? kRefusedJson
               : orderedJson(configFor(call.scenario, user), configOrder(), call.substitute);
}

// The checkcode refusal is tested first. An unknown user or a wrong password also answers
// kRefusedJson, but records a note instead of calling refuse. The password comparison is exact and
// case-sensitive. On success, the account's fields go out in accountFieldNames order.
QString answerUserCheck(EndpointCall& call) {
    call.expectParams(
        {QStringLiteral("UserID"), QStringLiteral("Upassword"), QStringLiteral("checkcode")});
    const QString user = call.param("UserID");
    call.checkCode(call.param("checkcode"), expectedCheckCode(user), "checkcode");
    const Account* account = call.scenario.account(user);
    if (call.rec.refused)
        return kRefusedJson;
    if (!account) {
        call.rec.notes << QStringLiteral("unknown user \"%1\"").arg(user);
        return kRefusedJson;
    }
    if (account->password != call.param("Upassword")) {
        call.rec.notes << QStringLiteral("wrong password for \"%1\"").arg(user);
        return kRefusedJson;
    }
    return orderedJson(account->fields, accountFieldNames(), call.substitute);
}

} // namespace vcemu
