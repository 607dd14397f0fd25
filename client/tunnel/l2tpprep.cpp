#include "client/tunnel/l2tpprep.h"

#include "client/base/delay.h"
#include "client/common/langtext.h"
#include "client/common/text.h"
#include "client/tunnel/servicemanager.h"

#include <QScopeGuard>

namespace vc {

const QString L2tpPreparation::prohibitIpSecKey =
    QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\RasMan\\Parameters");
const QString L2tpPreparation::prohibitIpSecName = QStringLiteral("ProhibitIPSec");
// Started again in this order once their host is gone.
const QStringList L2tpPreparation::restartedServices = {
    QStringLiteral("AudioSrv"), QStringLiteral("CryptSvc"),          QStringLiteral("RasMan"),
    QStringLiteral("Dhcp"),     QStringLiteral("lanmanworkstation"), QStringLiteral("netman")};

L2tpPreparation::L2tpPreparation(Registry& registry, ServiceControl& services,
                                 ProcessList& processes, MessageView& view, const AppState& app,
                                 WaitFn wait)
    : m_registry(registry), m_services(services), m_processes(processes), m_view(view), m_app(app),
      m_wait(wait ? std::move(wait) : WaitFn(&delay)) {}

std::uint32_t L2tpPreparation::findServiceHost(const ProcessList& processes) {
    for (const ProcessEntry& p : processes.snapshot()) {
        if (p.exeName.toLower() != QLatin1String("svchost.exe"))
            continue;
        // Unreadable command lines come back empty and so never match.
        if (processCommandLine(processes, p.pid).contains(QLatin1String("-k netsvc")))
            return p.pid;
    }
    return 0;
}

void L2tpPreparation::preparel2tp() {
    // The waits pump events; a second run from a click or the connect procedure
    // would terminate the freshly started service host again.
    if (m_running)
        return;
    m_running = true;
    const auto reset = qScopeGuard([this] { m_running = false; });

    // Best effort throughout: nothing here reports a failure.
    if (m_registry.createKey(Hive::LocalMachine, prohibitIpSecKey))
        m_registry.writeValue(Hive::LocalMachine, prohibitIpSecKey, prohibitIpSecName,
                              RegValue::ofInteger(1));

    const std::uint32_t host = findServiceHost(m_processes);
    if (host == 0)
        return;
    m_processes.terminate(host);

    {
        TServiceManager manager(m_services);
        manager.Connect();
        for (const QString& service : restartedServices) {
            if (!manager.OpenServiceConnection(service))
                continue;
            // The first start often fails while the service still stops after
            // its host died; the second one after a pause catches it.
            manager.StartService();
            m_wait(1000);
            manager.StartService();
        }
    }
    m_wait(10000);
}

void L2tpPreparation::L2TPQ1Click() {
    if (m_running)
        return;
    const QString question = langText(m_app.langindex, QStringLiteral("Will force L2TP settings ?"),
                                      QStringLiteral("确定要强制生效L2TP的设置吗？"));
    if (m_view.messageBox(question, MsgIcon::Question, MsgButtons::YesNo, m_app.title) !=
        MsgResult::Yes)
        return;

    preparel2tp();

    QString done;
    if (m_app.langindex == 2)
        done = QStringLiteral("Have finished setting!\r\n\r\nTry to connect");
    else if (m_app.langindex == 3)
        done = toTraditional(QStringLiteral("强制生效完成,尝试继续连接"));
    else
        done = QStringLiteral("强制生效OK!\r\n\r\n尝试继续连接");
    m_view.messageBox(done, MsgIcon::Information, MsgButtons::Ok, m_app.title);
}

} // namespace vc
