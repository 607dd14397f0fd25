#pragma once

#include <QString>

namespace vc {

class BrowserData;
class HotKey;
class TunnelLogic;

// Replacement tunnels: the drop watch with its redial, the automatic line
// change, and the one-key switch with its hot key and throttle. Handlers are
// timer ticks and menu actions of the main window.
class LineSwitcher {
public:
    static constexpr int kRedialCap = 200;
    // A fixed id for the one hot key this window registers.
    static constexpr int kHotkeyId = 1;

    LineSwitcher(TunnelLogic& tunnel, BrowserData& browser, HotKey& hotKey);
    ~LineSwitcher();
    LineSwitcher(const LineSwitcher&) = delete;
    LineSwitcher& operator=(const LineSwitcher&) = delete;

    void autodialstatusTimer();
    void autochangelineTimer();
    void onechangelineClick();
    void onechangetimeTimer();
    void HotKeyDown(int id);
    // "F6".."F12", "HOME" or "END".
    void SetHotKeyClick(const QString& keyName);
    void releasehotkey();

    int redialcount() const { return m_redialcount; }
    int hotkeyid() const { return m_hotkeyid; }

private:
    // Focuses the row after `dialrow` (the first after the last) and selects its line.
    void takeNextLine();
    // Steps shared by both switches once the old tunnel is down.
    void connectNextLine();
    // False when clearing failed: the switch then ends where it is.
    bool clearBrowserData();
    void readyStatus(const QString& english, const QString& chinese);

    TunnelLogic& m_tunnel;
    BrowserData& m_browser;
    HotKey& m_hotKey;
    int m_redialcount = 0;
    int m_hotkeyid = 0;
    // A dial started by the watch: if it fails, the watch goes on to retry.
    bool m_redialling = false;
};

} // namespace vc
