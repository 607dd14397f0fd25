#pragma once

#include <QString>
#include <atomic>

namespace vc {

// Process-wide flags and values of the client. Flags that worker threads read
// are atomic; the texts belong to the UI thread.
struct AppState {
    QString title = QStringLiteral("Velocor加速器");
    int langindex = 0; // 1 Simplified Chinese, 2 English, 3 Traditional; 0 = none applied yet
    std::atomic<bool> loginok{false};
    std::atomic<bool> vpnconnected{false};
    std::atomic<bool> speedtesting{false};
    QString dnsstate; // "1" once the local DNS servers have been read, "2" while ours are set
    QString firstshow;
    QString web2loaded; // "2" once the first document of the game page pane completed
    QString web2check;
    QString programdir; // ends with a separator
};

} // namespace vc
