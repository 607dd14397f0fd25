#pragma once

#include <QString>
#include <cstdint>

namespace vc {

struct AppState;
class Icmp;
class LineCatalog;
class LineView;

// The single speed test: seven echo requests to the selected line, one after
// another on the window thread, one result line each in `TForm1`.
class SpeedTest {
public:
    static constexpr int kRequests = 7;
    static constexpr int kPacketSize = 32;
    static constexpr int kTimeoutMs = 1000;
    static constexpr int kTtl = 64;

    SpeedTest(AppState& app, LineCatalog& lines, Icmp& icmp, LineView& view);

    // `cesuClick` of the main window (`N17`, `Button1`).
    void cesuClick();
    // `TForm1.Button1Click`: a new run of seven.
    void Button1Click();
    // `TForm1.ICMPReply`: the result line of one reply; a round trip of 1000 ms
    // or more is a time-out.
    void ICMPReply(std::uint32_t rttMs);
    bool running() const { return m_running; }

    // "<name>:  time<10 ms", "<name>:  time=23 ms" or "Request timed out.".
    static QString resultLine(const QString& lineName, std::uint32_t rttMs);

private:
    AppState& m_app;
    LineCatalog& m_lines;
    Icmp& m_icmp;
    LineView& view;
    bool m_running = false;
};

} // namespace vc
