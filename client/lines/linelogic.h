#pragma once

#include "client/lines/linecatalog.h"
#include "client/lines/lineprobes.h"
#include "client/lines/speedtest.h"

#include <functional>
#include <memory>

class QTimer;

namespace vc {

class EchoEngine;
class Icmp;
class RouteInfo;

struct LineLogicDeps {
    AppState& app;
    Tmysession& mysession;
    Registry& registry;
    IniDocument& linecatalog;
    RouteInfo& routeinfo;
    Icmp& icmp;
    QTimer& Timer1;
    // The refresh's GET; httpGetText when empty.
    std::function<QString(const QString& address)> httpGet = {};
    // Probes go through this engine when given (it must outlive the logic);
    // otherwise one is made for `icmp`.
    EchoEngine* engine = nullptr;
};

// The line catalogue, its probes and the speed test, wired together. The
// windows attach themselves as the view; until then nothing is shown.
class LineLogic {
public:
    explicit LineLogic(LineLogicDeps deps);
    ~LineLogic();
    LineLogic(const LineLogic&) = delete;
    LineLogic& operator=(const LineLogic&) = delete;

    // Null detaches the windows.
    void setView(LineView* view);

    LineCatalog& lines() { return m_lines; }
    LineProbes& probes() { return m_probes; }
    SpeedTest& speedTest() { return m_speedTest; }

private:
    class Relay;
    std::unique_ptr<Relay> m_relay;
    std::unique_ptr<EchoEngine> m_ownEngine;
    LineCatalog m_lines;
    LineProbes m_probes;
    SpeedTest m_speedTest;
};

} // namespace vc
