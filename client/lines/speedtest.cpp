/*
 * Runs the single speed test. cesuClick checks the line selected in the catalogue's IPAddrTxt
 * selector and takes the first comma field of its value, through decodeScrambledA, as the echo
 * target. It then sends kRequests echo requests one after another through Icmp, and hands each
 * round trip to ICMPReply. ICMPReply formats the round trip with resultLine and adds it to the
 * view's result list. Because the view pumps messages between requests, m_running and the disabled
 * cesu control keep a second run from starting inside the first. Button1Click clears the results
 * and starts a new run.
 */
#include "client/lines/speedtest.h"

#include "client/base/appstate.h"
#include "client/common/codec.h"
#include "client/common/langtext.h"
#include "client/common/stringtool.h"
#include "client/lines/linecatalog.h"
#include "client/lines/lineview.h"
#include "client/platform/icmp.h"

namespace vc {

SpeedTest::SpeedTest(AppState& app, LineCatalog& lines, Icmp& icmp, LineView& v)
    : m_app(app), m_lines(lines), m_icmp(icmp), view(v) {}

// Worked values: 0 ms gives "name:  time<1 ms", 23 gives "name:  time=23 ms", and 1000 or more
// gives the time-out text.
QString SpeedTest::resultLine(const QString& lineName, std::uint32_t rttMs) {
    // cesuClick reports a timed-out request as kTimeoutMs (1000), so it lands in this branch.
    if (rttMs >= 1000)
        return QStringLiteral("Request timed out.");
    const bool zero = rttMs == 0;
    return QString::asprintf("%s:  time%s%d ms", lineName.toUtf8().constData(), zero ? "<1" : "=",
                             int(rttMs));
}

void SpeedTest::cesuClick() {
    // Messages are pumped between requests: a second start meanwhile is ignored.
    if (m_running)
        return;
    // A blank text, or one containing the prompt text, means no real line is chosen, so no run
    // starts.
    const QString line = m_lines.IPAddrTxt().text();
    if (line.contains(QStringLiteral("选择服务器"), Qt::CaseInsensitive) ||
        line.trimmed().isEmpty()) {
        view.focusLineSelector();
        return;
    }
    const QString value = m_lines.selectedLineValue();
    if (value.isEmpty())
        view.messageBox(langText(m_app.langindex,
                                 QStringLiteral("Error occurred, please close the program to run"),
                                 QStringLiteral("发生错误，请关闭程序再重新运行")),
                        MsgIcon::None);
    const QString target = decodeScrambledA(splitTen(value, QStringLiteral(","))[0]);

    view.clearSpeedResults();
    view.showSpeedWindow();
    view.setCesuEnabled(false);
    m_running = true;
    // A reply that is neither ok nor timed out ends the run early, and the result lines already
    // added stay in the list.
    for (int i = 0; i < kRequests; ++i) {
        const EchoReply reply = m_icmp.echo(target, kPacketSize, kTtl, kTimeoutMs);
        if (reply.ok)
            ICMPReply(reply.rttMs);
        else if (reply.status == EchoStatus::TimedOut)
            ICMPReply(std::uint32_t(kTimeoutMs));
        else
            break; // resolution or send error
        // Pumping lets the window repaint and take clicks between blocking echo calls; this is why
        // the m_running guard exists.
        view.pumpMessages();
    }
    // Reached whether all requests ran or the loop broke early, so the run flag and the cesu
    // control are always restored.
    m_running = false;
    view.setCesuEnabled(true);
}

void SpeedTest::Button1Click() {
    if (m_running)
        return;
    // Clears before cesuClick, which clears again if the run starts; if cesuClick returns early,
    // the list stays empty.
    view.clearSpeedResults();
    cesuClick();
}

void SpeedTest::ICMPReply(std::uint32_t rttMs) {
    const QString text = m_lines.IPAddrTxt().text();
    if (text.isEmpty())
        view.messageBox(langText(m_app.langindex,
                                 QStringLiteral("The error occurred, please retry"),
                                 QStringLiteral("发生错误，请关闭程序再重新运行")),
                        MsgIcon::None);
    // section(',', 0, 0) keeps the text before the first comma, e.g. "a,b" gives "a"; a text with
    // no comma is used whole.
    view.addSpeedResult(resultLine(text.section(QLatin1Char(','), 0, 0), rttMs));
}

} // namespace vc
