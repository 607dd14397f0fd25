#include "client/login/login.h"

#include "client/base/asidecall.h"
#include "client/common/langtext.h"
#include "client/login/rememberedvalues.h"
#include "client/platform/shell.h"
#include "client/service/endpoints.h"
#include "client/service/fallbackpost.h"
#include "client/service/http.h"
#include "client/service/jsonreader.h"
#include "client/service/sessioncodes.h"
#include "client/service/sessionreply.h"
#include "client/update/versioncheck.h"

#include <QFileInfo>
#include <optional>

namespace vc {

namespace {

QString noAnswerText(int langindex) {
    return langText(
        langindex,
        QStringLiteral("network quality is poor, please try connecting again or try again later"),
        QStringLiteral("服务器繁忙或此时网络质量差，请重新尝试连接或稍后再试"));
}

// Integer keys, converted by the reader's own rule.
std::function<void(const QString&)> intoInteger(Tmysession& session, int SessionFields::*field,
                                                const JsonReader& reader, QLatin1StringView key) {
    return [&session, field, &reader, key](const QString&) {
        session.setValue(field, reader.integer(key));
    };
}

void readConfiguration(const JsonReader& r, Tmysession& s) {
    const bool complete = r.readRequired({
        {"userpeerip", into(s, &SessionFields::userpeerip)},
        {"localiprange", into(s, &SessionFields::localiprange)},
        {"domainnameip", into(s, &SessionFields::domainnameip)},
        {"netversion", into(s, &SessionFields::netversion)},
        {"netversionid", into(s, &SessionFields::netversionid)},
        {"remindonoff", into(s, &SessionFields::remindonoff)},
        {"webdomainname", into(s, &SessionFields::webdomainname)},
        {"web2domainname", into(s, &SessionFields::web2domainname)},
        {"sysdomainname", into(s, &SessionFields::sysdomainname)},
        {"sys2domainname", into(s, &SessionFields::sys2domainname)},
        {"ipdomainname", into(s, &SessionFields::ipdomainname)},
        {"ipqueryonoff", into(s, &SessionFields::ipqueryonoff)},
        {"wapdomainname", into(s, &SessionFields::wapdomainname)},
        {"sysdomainname2", into(s, &SessionFields::sysdomainname2)},
        {"autoiponoff", into(s, &SessionFields::autoiponoff)},
        {"aiareaindex",
         intoInteger(s, &SessionFields::aiareaindex, r, QLatin1StringView("aiareaindex"))},
        {"gfareaindex",
         intoInteger(s, &SessionFields::gfareaindex, r, QLatin1StringView("gfareaindex"))},
        {"autogameonoff", into(s, &SessionFields::autogameonoff)},
        {"downwebsite", into(s, &SessionFields::downwebsite)},
        {"gamewebpre", into(s, &SessionFields::gamewebpre)},
        {"gamewebpage", into(s, &SessionFields::gamewebpage)},
        {"gamewebpage2", into(s, &SessionFields::gamewebpage2)},
    });
    // Reading stops at a missing required key; the optional ones then keep their values.
    if (!complete)
        return;
    r.readOptional({
        {"leftbtn1txt", into(s, &SessionFields::leftbtn1txt)},
        {"leftbtn1url", into(s, &SessionFields::leftbtn1url)},
        {"leftbtn2txt", into(s, &SessionFields::leftbtn2txt)},
        {"leftbtn2url", into(s, &SessionFields::leftbtn2url)},
        {"leftbtn3txt", into(s, &SessionFields::leftbtn3txt)},
        {"leftbtn3url", into(s, &SessionFields::leftbtn3url)},
        {"leftbtn4txt", into(s, &SessionFields::leftbtn4txt)},
        {"leftbtn4url", into(s, &SessionFields::leftbtn4url)},
        {"statusprompt", into(s, &SessionFields::statusprompt)},
        {"norealnotime", into(s, &SessionFields::norealnotime)},
        {"yesrealnotime", into(s, &SessionFields::yesrealnotime)},
        {"noreal", into(s, &SessionFields::noreal)},
        {"advset", into(s, &SessionFields::advset)},
    });
}

// The requests run beside the window thread, which keeps painting and taking
// clicks; the procedure itself goes on step by step as before.
QString getAside(const QString& address) {
    return callAside([&] { return httpGetText(address); });
}

HttpReply postAside(const QString& address, const QList<FormField>& fields, int readTimeoutMs) {
    return callAside([&] { return httpPostForm(address, fields, readTimeoutMs); });
}

} // namespace

LoginProcedure::LoginProcedure(LoginDeps deps, LoginView& v) : d(std::move(deps)), view(v) {}

void LoginProcedure::btn_loginClick() {
    const int lang = d.app.langindex;
    Tmysession& session = d.mysession;

    if (!view.agreeChecked()) {
        view.messageBox(QStringLiteral("请阅读并同意用户协议和隐私政策"), MsgIcon::Warning);
        return;
    }
    // The untrimmed texts are tested, so a name of spaces passes and is sent empty.
    if (view.userText().isEmpty()) {
        view.messageBox(langText(lang, QStringLiteral("The user name cannot be empty"),
                                 QStringLiteral("账号不能为空")),
                        MsgIcon::Warning);
        view.focusUser();
        return;
    }
    if (view.passText().isEmpty()) {
        view.messageBox(langText(lang, QStringLiteral("Password cannot be empty"),
                                 QStringLiteral("密码必须输入")),
                        MsgIcon::Warning);
        view.focusPassword();
        return;
    }

    // Taken once: the boxes stay editable while the requests run.
    const QString typedUser = view.userText();
    const QString typedPass = view.passText();
    const QString user = typedUser.trimmed();
    const QString pass = typedPass.trimmed();
    const SessionCodes codes = deriveSessionCodes(user, pass, sessionSalts(d.config));
    session.update([&](SessionFields& f) {
        f.checkcode = codes.checkcode;
        f.viewstr = codes.viewstr;
        f.connectcode = codes.connectcode;
    });

    view.showStatus(langText(lang, QStringLiteral("Connecting to server, please wait......"),
                             QStringLiteral("请稍候，正在向主节点获取连接信息......")),
                    true);
    view.repaintNow();

    // The domain check may not have answered yet; from here on the login decides.
    session.update([&](SessionFields& f) {
        if (f.sysdomainname.isEmpty())
            f.sysdomainname = seedHostValue(d.config);
        f.hostsSettled = true;
    });

    // Configuration: the main check on the sys host, then the backup seed. A reply
    // that is no JSON object at all (an error page, a cut or garbled body) tells
    // nothing, so it counts as no answer rather than a configuration of old values.
    const QString query = netCheckQuery(user, codes.checkcode);
    JsonReader config(getAside(session.address(kMainNetCheck) + query));
    if (view.closed())
        return;
    if (!config.ok()) {
        config = JsonReader(getAside(bakNetCheckAddress(d.config) + query));
        if (view.closed())
            return;
    }
    if (!config.ok()) {
        view.messageBox(noAnswerText(lang));
        view.hideStatus();
        return;
    }
    // A reply short of keys still lets the login go on with what it gave.
    readConfiguration(config, session);

    const SessionFields announced = session.snapshot();
    if (updateAnnounced(announced, d.config.version)) {
        d.reminder.start();
        if (announced.netversionid == QLatin1String("3")) {
            view.quitApplication();
            const QString updater = d.updaterPath ? d.updaterPath() : QString();
            if (!updater.isEmpty() && QFileInfo(updater).isFile())
                d.shell.openLocal(updater);
            return;
        }
        view.showStatus(versionPromptText(d.config.version, announced.netversion), true);
        view.showUpdateWindow();
        if (session.value(&SessionFields::updatechoice) == QLatin1String("2")) {
            view.closeLogin();
            return;
        }
    }

    // User check, repeated once on the fallback host when the transport fails.
    const QList<FormField> fields{{QStringLiteral("UserID"), user},
                                  {QStringLiteral("Upassword"), pass},
                                  {QStringLiteral("checkcode"), codes.checkcode}};
    const HttpReply reply =
        postWithSysFallback(session, kUserCheck, fields, kPostReadTimeoutMs, postAside);
    if (view.closed())
        return;
    // A reply without a readable `id` says nothing about the password: the
    // service is not answering properly, so it gets the no-answer message.
    const JsonReader userCheck(reply.text);
    if (!userCheck.ok() || !userCheck.has(QLatin1StringView("id"))) {
        view.messageBox(noAnswerText(lang));
        view.hideStatus();
        view.focusUser();
        return;
    }
    readAccountFields(userCheck, session, true);

    const SessionFields account = session.snapshot();
    if (account.id != QLatin1String("1")) {
        const QString wrong =
            langText(lang, QStringLiteral("The user name or password is incorrect"),
                     QStringLiteral("用户名或密码错误"));
        view.messageBox(wrong);
        view.showStatus(wrong, true);
        view.focusUser();
        return;
    }

    if (account.expire == QLatin1String("1") || account.useup == QLatin1String("1")) {
        const QString notice = account.realnamevalue == QLatin1String("2") ? account.yesrealnotime
                                                                           : account.norealnotime;
        if (!notice.isEmpty())
            view.messageBox(notice);
    }
    if (account.exceedsim == QLatin1String("1"))
        view.messageBox(QStringLiteral("您的帐户可能因异常情况已经超出连接数，请检查以前的连接是否"
                                       "断开或稍后再试"));

    d.app.loginok = true;
    session.update([&](SessionFields& f) {
        f.loginuser = user;
        f.loginpass = pass;
    });

    // A store that refuses a write costs only the remembered values.
    RememberedStore(d.registry, d.secrets)
        .saveAtLogin(
            {view.rememberChecked(), view.agreeChecked(), view.langItem(), typedUser, typedPass});

    const QString lineList =
        session.address(kLineList) + lineListQuery(codes.viewstr, user, account.localiprange);
    const HttpReply lines = callAside([&] { return httpGet(lineList); });
    d.linecatalog = IniDocument::parse(lines.text);
    session.setValue(&SessionFields::linelistoutcome, lines.failed ? LineListOutcome::Failed
                                                      : d.linecatalog.sections().isEmpty()
                                                          ? LineListOutcome::Empty
                                                          : LineListOutcome::Loaded);

    view.closeLogin();
}

void domaincheckthreadExecute(const DeployConfig& config, Tmysession& mysession) {
    const HttpReply reply =
        httpPostForm(domainCheckAddress(config),
                     {{QStringLiteral("checkcode"), config.seedCheckCode}}, kPostReadTimeoutMs);
    if (reply.text.isEmpty())
        return;
    QString id; // read for order only
    std::optional<QString> web;
    std::optional<QString> sys;
    JsonReader(reply.text)
        .readRequired({{"id", id},
                       {"webdomainname", [&web](const QString& v) { web = v; }},
                       {"sysdomainname", [&sys](const QString& v) { sys = v; }}});
    // Written together, and only while the login has not decided the hosts itself: an
    // answer up to 21 s late must not undo the configuration check or its fallback.
    mysession.update([&](SessionFields& f) {
        if (f.hostsSettled)
            return;
        if (web)
            f.webdomainname = *web;
        if (sys)
            f.sysdomainname = *sys;
    });
}

PostLoginDisplay postLoginDisplay(const SessionFields& session, const QString& ownVersion,
                                  int langindex) {
    PostLoginDisplay out;
    if (session.netversion == ownVersion || session.remindonoff != QLatin1String("2"))
        out.versioninfolabel = ownVersion;
    else
        out.versioninfolabel = QStringLiteral("当前版本: ") + ownVersion +
                               QStringLiteral("\r\n最新版本: ") + session.netversion;
    out.usernamelabel = session.loginuser;
    out.usertimelabel = session.remainstr;
    out.showTraySettings = session.advset == QLatin1String("2");
    out.userrzVerified = session.realnamevalue == QLatin1String("2");
    out.userrzText = out.userrzVerified ? QStringLiteral("[已认证]") : QStringLiteral("[未认证]");
    out.userrzPointSize = out.userrzVerified ? 8 : 9;
    // Without lines nothing can be connected: the status line says why and what to do.
    switch (session.linelistoutcome) {
    case LineListOutcome::Loaded:
        out.statuslabel =
            langText(langindex, QStringLiteral("Disconnected"), QStringLiteral("未连接"));
        break;
    case LineListOutcome::Failed:
        out.statuslabel = langText(langindex, QStringLiteral("Server list failed, refresh"),
                                   QStringLiteral("获取线路失败，请刷新线路"));
        break;
    case LineListOutcome::Empty:
        out.statuslabel = langText(langindex, QStringLiteral("Server list empty, refresh"),
                                   QStringLiteral("线路列表为空，请刷新线路"));
        break;
    }
    out.localiplabel =
        langText(langindex, QStringLiteral("Local IP："), QStringLiteral("本地IP为：")) +
        session.userpeerip;
    return out;
}

} // namespace vc
