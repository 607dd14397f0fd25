/*
 * Runs the checks that let the service follow and end a session. The status and date checks run as
 * UI-thread timer ticks, post form fields, and end the session through endSession when the service
 * refuses it. The address display and the account re-check run on their worker threads and write
 * into the session values, and the re-check hands its window work to the UI thread through UiPost.
 * The date check also drives the expiry balloon, which is capped at kMaxReminders until the count
 * is reset. Unset post and clock hooks are filled with the HTTP form post and the system clock.
 */
#include "client/tunnel/sessionchecks.h"

#include "client/base/appstate.h"
#include "client/base/guarded.h"
#include "client/base/uipost.h"
#include "client/base/view.h"
#include "client/common/deployconfig.h"
#include "client/common/langtext.h"
#include "client/common/stringtool.h"
#include "client/common/text.h"
#include "client/platform/ras.h"
#include "client/service/endpoints.h"
#include "client/service/jsonreader.h"
#include "client/service/session.h"
#include "client/service/sessionreply.h"
#include "client/tunnel/dialsession.h"
#include "client/tunnel/tunnelview.h"

namespace vc {

namespace {

const QString kAppName = QStringLiteral("vcwin");

} // namespace

// The reply is split on ':'. Field 0 must contain the label for the language and field 1 must be a
// whole number no greater than 3. With langindex 2, "remaind day:2" gives "Your Account remaind
// day:2day,please top up in time". A count of 0 or below also passes.
std::optional<ExpiryReminder> expiryReminderFor(const QString& reply, int langindex) {
    const TenFields fields = splitTen(reply, QStringLiteral(":"));
    const QString& label = fields[0];
    const QString& days = fields[1];
    const QString chineseLabel = QStringLiteral("剩余天数");
    const QString wanted = langindex == 2   ? QStringLiteral("remaind day")
                           : langindex == 3 ? toTraditional(chineseLabel)
                                            : chineseLabel;
    if (!label.contains(wanted, Qt::CaseInsensitive))
        return std::nullopt;
    bool whole = false;
    const int n = days.toInt(&whole);
    if (!whole || n > 3)
        return std::nullopt;
    if (langindex == 2)
        return ExpiryReminder{QStringLiteral("Expired prompt"),
                              QStringLiteral("Your Account remaind day:") + days +
                                  QStringLiteral("day,please top up in time")};
    // Every language other than 2 passes only the Chinese texts to langText, with no English
    // given.
    return ExpiryReminder{langText(langindex, {}, QStringLiteral("过期提醒")),
                          langText(langindex, {}, QStringLiteral("您的帐户剩余天数为")) + days +
                              langText(langindex, {}, QStringLiteral("天，请及时充值"))};
}

SessionChecks::SessionChecks(SessionCheckDeps deps)
    : d(std::move(deps)), m_ui(std::make_shared<UiPost>(&m_receiver)),
      m_ipshowthread([this] { ipshowthreadExecute(); }),
      m_backcheckthread([this] { backcheckthreadExecute(); }) {
    if (!d.post)
        d.post = httpPostForm;
    if (!d.now)
        d.now = [] { return QDateTime::currentDateTime(); };
}

SessionChecks::~SessionChecks() {
    // A late answer must not reach the window; the threads are joined after this.
    m_ui->detach();
}

void SessionChecks::endSession(const QString& english, const QString& chinese) {
    const int lang = d.app.langindex;
    // The disconnect runs under guarded, so a throw there still lets the status and the message
    // appear.
    if (d.disconnect)
        guarded(d.disconnect);
    d.view.setStatuslabel(
        langText(lang, QStringLiteral("Disconnected"), QStringLiteral("已经断开")),
        StatusColour::Keep);
    d.messages.messageBox(langText(lang, english, chinese));
}

void SessionChecks::statuscheckTimer() {
    const RasHandle handle = d.dial.connhandle;
    const RasStatus status = d.ras.status(handle);
    // Nothing is reported unless the handle is set and RAS reports it connected without error.
    if (handle == 0 || status.error != 0 || status.state != rasstate::Connected)
        return;
    // When the statistics cannot be read, zero bytes are reported.
    const RasStatistics stats = d.ras.statistics(handle).value_or(RasStatistics{});
    // The entry is deleted once the tunnel is up, so the address read from it
    // usually fails and the one of the dial stays.
    guarded([&] {
        if (const auto entry = d.ras.readEntry(d.dial.dialentryname);
            entry && !entry->server.isEmpty())
            d.dial.serverip = entry->server;
    });
    const SessionFields s = d.mysession.snapshot();
    // Milliseconds since the connect began: a start 90 s ago sends "90000". An unset start sends
    // 0.
    const qint64 online = d.dial.connectstart.isValid() ? d.dial.connectstart.msecsTo(d.now()) : 0;
    const QList<FormField> fields{
        {QStringLiteral("serverip"), d.dial.serverip},
        {QStringLiteral("userpeerip"), s.userpeerip},
        {QStringLiteral("clientip"), d.ras.clientAddress(handle)},
        {QStringLiteral("uniqueid"), d.dial.uniqueid},
        {QStringLiteral("username"), s.loginuser},
        {QStringLiteral("xmitdata"), QString::number(stats.bytesXmited)},
        {QStringLiteral("recvdata"), QString::number(stats.bytesRcved)},
        {QStringLiteral("onlinetime"), QString::number(online)},
    };
    const HttpReply reply = d.post(d.mysession.address(kStatusCheck), fields, kPostReadTimeoutMs);
    // Only the token ends the session; an empty token would match every empty reply.
    if (reply.failed || reply.text.isEmpty() || reply.text != d.config.overLimitToken)
        return;
    endSession(QStringLiteral("Your account has been beyond the online computer connection "
                              "number, please check the previous connection is disconnected"),
               QStringLiteral("您的帐户已经超出在线电脑连接数，请检查以前的连接是否断开"));
}

void SessionChecks::datecheckTimer() {
    const SessionFields s = d.mysession.snapshot();
    const HttpReply reply = postWithSysFallback(
        d.mysession, kDateCheck,
        {{QStringLiteral("UserID"), s.loginuser}, {QStringLiteral("Upassword"), s.loginpass}},
        kPostReadTimeoutMs, d.post);
    if (reply.failed)
        return;
    // Each word must equal the whole reply, so at most one verdict fires per tick.
    const struct {
        const char* word;
        const char* english;
        const char* chinese;
    } verdicts[] = {
        {"expire", "This account has expired, please recharge in time to use",
         "此帐户已过期，请及时充值后才能使用此功能"},
        {"useup", "This account free test time has run out, please register normal account",
         "此帐户免费测试时间已经用完，请注册正式帐户"},
        {"error", "This account  exist error, please contact customer service",
         "此帐户存在错误，请联系客服人员"},
    };
    for (const auto& v : verdicts)
        if (reply.text == QLatin1String(v.word))
            endSession(QString::fromUtf8(v.english), QString::fromUtf8(v.chinese));
    // This also runs after a refusal. None of the three words holds a reminder label, so a refusal
    // yields no balloon.
    expiryReminder(reply.text);
}

void SessionChecks::expiryReminder(const QString& reply) {
    // The cap is checked before parsing, so after two balloons further replies are not examined.
    if (m_reminders >= kMaxReminders)
        return;
    const auto reminder = expiryReminderFor(reply, d.app.langindex);
    if (!reminder)
        return;
    d.messages.balloon(reminder->title, reminder->text, 10);
    ++m_reminders;
}

void SessionChecks::ipshowthreadExecute() {
    const SessionFields s = d.mysession.snapshot();
    const HttpReply reply = d.post(d.mysession.address(kIpShow),
                                   {{QStringLiteral("UserID"), s.loginuser},
                                    {QStringLiteral("checkcode"), s.checkcode},
                                    {QStringLiteral("appname"), kAppName},
                                    {QStringLiteral("appversion"), d.config.version}},
                                   kPostReadTimeoutMs);
    // An empty reply, including one from a failed post, clears the shown address.
    if (reply.text.isEmpty()) {
        d.mysession.setValue(&SessionFields::ipremote, QString());
        return;
    }
    const JsonReader json(reply.text);
    QString id;
    // A reply without id "1" leaves the previous address in place.
    if (!json.readRequired({{"id", id}}) || id != QLatin1String("1"))
        return;
    json.readRequired({{"ipremote", [this](const QString& v) {
                            d.mysession.setValue(&SessionFields::ipremote, v);
                        }}});
}

void SessionChecks::backcheckthreadExecute() {
    const SessionFields s = d.mysession.snapshot();
    const HttpReply reply = d.post(d.mysession.address(kUserBack),
                                   {{QStringLiteral("UserID"), s.loginuser},
                                    {QStringLiteral("Upassword"), s.loginpass},
                                    {QStringLiteral("checkcode"), s.checkcode}},
                                   kPostReadTimeoutMs);
    if (reply.text.isEmpty())
        return;
    const JsonReader json(reply.text);
    // The account fields are stored before the id is checked, so the session values change even
    // when the window is not refreshed.
    readAccountFields(json, d.mysession, false);
    // This reply's own id decides: one that did not parse leaves the login's "1"
    // in the session, which must not act again.
    QString id;
    json.readRequired({{"id", id}});
    if (id != QLatin1String("1"))
        return;
    const SessionFields now = d.mysession.snapshot();
    // The values are captured as copies, so the UI-thread call does not read the session again.
    m_ui->post([this, remainstr = now.remainstr, realname = now.realnamevalue,
                del = now.delrequestvalue] { applyRecheck(remainstr, realname, del); });
}

void SessionChecks::applyRecheck(const QString& remainstr, const QString& realnamevalue,
                                 const QString& delrequestvalue) {
    // A connect under way owns the window; the answer stays in the session values.
    if (d.connectInProgress && d.connectInProgress())
        return;
    if (d.account) {
        d.account->setUsertimelabel(remainstr);
        // The value "2" means verified.
        d.account->setRealNameState(realnamevalue == QLatin1String("2"));
    }
    // "2" is the service asking for removal: the tunnel is dropped if it is up, and then the main
    // window closes.
    if (delrequestvalue != QLatin1String("2"))
        return;
    if (d.app.vpnconnected && d.disconnect)
        guarded(d.disconnect);
    if (d.closeMain)
        d.closeMain();
}

} // namespace vc
