#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>

namespace vc {

// One row of a line list (`vt1`, `vt2`). The catalogue fields are set when the
// row is made and never change; `delay` and `losttimes` are written by probe
// workers while the window thread paints and sorts, so they sit behind the
// row's own lock. Rows are shared: a probe that still waits or runs keeps its
// row alive after the list has been cleared or reloaded.
struct ps {
    QString ip;
    QString name;
    QString lostpacket;
    QString sendtimes;
    QString onlinerate;
    QString l2tpstatus;
    QString marknum;
    QString areaname;
    QString zonename;

    QString delay() const;
    std::int32_t losttimes() const;
    void setDelay(const QString& text);
    // A failed batch probe: the failure text, and one more lost probe.
    void setLost(const QString& text);

private:
    mutable std::mutex m_mutex;
    QString m_delay = QStringLiteral("NA");
    std::int32_t m_losttimes = 0;
};

using LineRow = std::shared_ptr<ps>;

// What a row takes from its catalogue entry.
struct LineFields {
    QString name;
    QString ip;
    QString onlinerate;
    QString marknum;
    QString areaname;
    QString zonename;
};

// The fields of catalogue key `name` and its value: the ten-field split at
// ",", field 1 decoded as the address.
LineFields lineFields(const QString& name, const QString& value);
// A fresh row of these fields, `delay` "NA".
LineRow makeRow(const LineFields& fields);
LineRow makeRow(const QString& name, const QString& value);

// The latency shown and compared everywhere: RTT x 0.9, truncated.
int latencyValue(std::uint32_t rttMs);

} // namespace vc
