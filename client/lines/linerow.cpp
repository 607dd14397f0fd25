/*
 * Gives each line row locked access to its probe results, builds rows from catalogue entries, and
 * defines the latency scaling that every probe result goes through before it is shown or compared.
 */
#include "client/lines/linerow.h"

#include "client/common/codec.h"
#include "client/common/stringtool.h"

namespace vc {

QString ps::delay() const {
    std::lock_guard lock(m_mutex);
    return m_delay;
}

std::int32_t ps::losttimes() const {
    std::lock_guard lock(m_mutex);
    return m_losttimes;
}

void ps::setDelay(const QString& text) {
    std::lock_guard lock(m_mutex);
    m_delay = text;
}

void ps::setLost(const QString& text) {
    std::lock_guard lock(m_mutex);
    m_delay = text;
    // The lost count stops at INT32_MAX and does not wrap.
    if (m_losttimes < INT32_MAX)
        ++m_losttimes;
}

LineFields lineFields(const QString& name, const QString& value) {
    const TenFields f = splitTen(value, QStringLiteral(","));
    // Field 2 of the split is skipped: f[0] (decoded) is the ip, then f[1], f[3], f[4] and f[5]
    // are onlinerate, marknum, areaname and zonename.
    return {name, decodeScrambledA(f[0]), f[1], f[3], f[4], f[5]};
}

LineRow makeRow(const LineFields& fields) {
    auto row = std::make_shared<ps>();
    row->name = fields.name;
    row->ip = fields.ip;
    row->onlinerate = fields.onlinerate;
    row->marknum = fields.marknum;
    row->areaname = fields.areaname;
    row->zonename = fields.zonename;
    return row;
}

LineRow makeRow(const QString& name, const QString& value) {
    return makeRow(lineFields(name, value));
}

int latencyValue(std::uint32_t rttMs) {
    // Widening to 64 bits keeps the multiply by 9 from wrapping; 101 ms gives 909 / 10 = 90.
    return static_cast<int>(std::uint64_t(rttMs) * 9 / 10);
}

} // namespace vc
