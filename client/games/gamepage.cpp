/*
 * Helpers for the second web page. Web2Navigations runs one navigation at a time and keeps only
 * the latest request made while one is loading. The free functions update page flags in AppState.
 */
#include "client/games/gamepage.h"

#include "client/base/appstate.h"

#include <utility>

namespace vc {

std::optional<QString> Web2Navigations::navigate(const QString& address) {
    if (m_loading) {
        // A newer request replaces any that was already waiting.
        m_waiting = address;
        return std::nullopt;
    }
    m_loading = true;
    return address;
}

std::optional<QString> Web2Navigations::completed() {
    m_loading = false;
    if (!m_waiting)
        return std::nullopt;
    m_loading = true;
    // The waiting address is handed out and cleared, and loading stays true while it loads.
    return std::exchange(m_waiting, std::nullopt);
}

bool web2DocumentComplete(AppState& app) {
    // The first completion marks the page as loaded and returns false; later completions return
    // true.
    if (app.web2loaded != QLatin1String("2")) {
        app.web2loaded = QStringLiteral("2");
        return false;
    }
    return true;
}

void takeWeb2check(AppState& app, const QVariant& value) {
    // Values that are not strings are ignored, and the previous value is kept.
    if (value.typeId() == QMetaType::QString)
        app.web2check = value.toString();
}

} // namespace vc
