#pragma once

#include <QString>
#include <QVariant>
#include <optional>

namespace vc {

struct AppState;

// Keeps the game page pane's navigations in their order: one that arrives while
// another loads waits for it, so the pre page reaches the service before the game
// page instead of being cancelled by it. The latest waiting address wins.
class Web2Navigations {
public:
    // The address to load now; empty while another one loads (it is kept).
    std::optional<QString> navigate(const QString& address);
    // A document completed; the waiting address to load now, if any.
    std::optional<QString> completed();

private:
    bool m_loading = false;
    std::optional<QString> m_waiting;
};

// A top-level document of the pane completed: false for the first one (never
// examined), true when its `vccheck` should be read.
bool web2DocumentComplete(AppState& app);
// The value read from the page's `vccheck`; anything but a text (no element, no
// document, a failed script) leaves `web2check` as it was.
void takeWeb2check(AppState& app, const QVariant& value);

} // namespace vc
