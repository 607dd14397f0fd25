#pragma once

#include "client/platform/ras.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QString>

namespace vc {

// Connection modes of the main window: mode one lets the system try PPTP first,
// mode two dials L2TP only.
enum class DialMode { One, Two };

// "mmddhnszz": month and day with two digits, hour, minute and second without
// leading zeros, milliseconds with at least two digits (9 to 13 characters).
QString dialEntryNameAt(const QDateTime& time);

// "yyyymmddhnszz" followed by 8 random decimal digits (21 to 25 characters).
QString uniqueIdAt(const QDateTime& time, QRandomGenerator& random);

// The system's name of its VPN miniport for the interface language (the client
// assumes the system speaks the same language).
QString vpnDeviceName(int langindex, DialMode mode);

struct EntryOptions {
    QString name;     // `dialentryname`
    QString serverip; // phone number
    int langindex = 1;
    DialMode mode = DialMode::Two;
    bool strongEncryption = false; // `sCheckBox1`
    QString nogame;                // "2": all traffic through the tunnel
};

// The phone-book entry one connect writes for its line.
RasEntry connectEntry(const EntryOptions& options);

} // namespace vc
