/*
 * Builds the catalogue, the probes and the speed test around one Relay view, so they can exist
 * before any window does. setView points the relay at a window and null detaches it. The probes
 * use the given echo engine or one owned here.
 */
#include "client/lines/linelogic.h"

#include "client/lines/lineview.h"
#include "client/platform/icmp.h"

namespace vc {

// Forwards to the attached windows; shows nothing while none is attached.
class LineLogic::Relay : public LineView {
public:
    // Null until setView; while null, every call is dropped or returns a neutral value.
    LineView* target = nullptr;

    MsgResult messageBox(const QString& text, MsgIcon icon, MsgButtons buttons,
                         const QString& caption) override {
        // With no window, a box answers Ok, so a caller asking a question goes on as if it were
        // accepted.
        return target ? target->messageBox(text, icon, buttons, caption) : MsgResult::Ok;
    }
    void balloon(const QString& title, const QString& text, int seconds) override {
        if (target)
            target->balloon(title, text, seconds);
    }
    // An empty search text makes a filtered load keep every row of the area.
    QString searchText() const override { return target ? target->searchText() : QString(); }
    void setSearchText(const QString& text) override {
        if (target)
            target->setSearchText(text);
    }
    void setLinelabel(const QString& text) override {
        if (target)
            target->setLinelabel(text);
    }
    void showAreaBar(const AreaBar& bar, bool rebuilt) override {
        if (target)
            target->showAreaBar(bar, rebuilt);
    }
    void focusLineSelector() override {
        if (target)
            target->focusLineSelector();
    }
    void copyToClipboard(const QString& text) override {
        if (target)
            target->copyToClipboard(text);
    }
    void setBtnSpeedCaption(const QString& caption) override {
        if (target)
            target->setBtnSpeedCaption(caption);
    }
    void pumpMessages() override {
        if (target)
            target->pumpMessages();
    }
    void clearSpeedResults() override {
        if (target)
            target->clearSpeedResults();
    }
    void addSpeedResult(const QString& line) override {
        if (target)
            target->addSpeedResult(line);
    }
    void showSpeedWindow() override {
        if (target)
            target->showSpeedWindow();
    }
    void setCesuEnabled(bool enabled) override {
        if (target)
            target->setCesuEnabled(enabled);
    }
};

namespace {

std::unique_ptr<EchoEngine> ownEngine(const LineLogicDeps& deps) {
    // An engine is owned only when none is given; otherwise this is null and the given one is
    // used.
    return deps.engine ? nullptr : deps.icmp.makeEchoEngine();
}

} // namespace

// The relay and the own engine are declared before the three parts, so they exist when the parts
// take references to them; destruction runs the other way, so the parts go first.
LineLogic::LineLogic(LineLogicDeps deps)
    : m_relay(std::make_unique<Relay>()), m_ownEngine(ownEngine(deps)),
      m_lines({deps.app, deps.mysession, deps.registry, deps.linecatalog, deps.httpGet}, *m_relay),
      m_probes({deps.app, m_lines, deps.routeinfo, deps.engine ? *deps.engine : *m_ownEngine,
                deps.Timer1},
               *m_relay),
      m_speedTest(deps.app, m_lines, deps.icmp, *m_relay) {}

LineLogic::~LineLogic() = default;

void LineLogic::setView(LineView* view) {
    m_relay->target = view;
}

} // namespace vc
