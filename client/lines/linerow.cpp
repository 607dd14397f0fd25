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
    if (m_losttimes < INT32_MAX)
        ++m_losttimes;
}

LineRow makeRow(const QString& name, const QString& value) {
    const TenFields f = splitTen(value, QStringLiteral(","));
    auto row = std::make_shared<ps>();
    row->name = name;
    row->ip = decodeScrambledA(f[0]);
    row->onlinerate = f[1];
    row->marknum = f[3];
    row->areaname = f[4];
    row->zonename = f[5];
    return row;
}

int latencyValue(std::uint32_t rttMs) {
    return static_cast<int>(std::uint64_t(rttMs) * 9 / 10);
}

} // namespace vc
