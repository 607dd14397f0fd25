#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace vc {

// A dial state number from 602 to 1000 is the error code of a failed dial; every
// other number but the connected state means the dial is still under way.
bool isDialErrorState(std::uint32_t state);

// "Error:691 Username or password cannot be verified" / "错误：691 用户名和密码无法验证".
QString dialErrorText(std::uint32_t code, int langindex);

// Bytes to whole kilobytes of 1000 bytes, rounded half up.
QString kiloBytesText(std::uint32_t bytes);

// Online time as "hh:nn:ss" of the day: after 25 hours it reads 01:00:00. A start
// in the future counts as no time at all.
QString onlineTimeText(const QDateTime& start, const QDateTime& now);

// Panel 1 of the status bar: "Data:1KB/2KB  Time:00:01:05".
QString trafficPanelText(int langindex, std::uint32_t sent, std::uint32_t received,
                         const QString& online);

// The traffic line: "Data: 1KB/2KB" + ipremote + "|Time:00:01:05".
QString trafficLineText(int langindex, std::uint32_t sent, std::uint32_t received,
                        const QString& ipremote, const QString& online);

} // namespace vc
