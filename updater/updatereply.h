#pragma once

#include <QList>
#include <QString>

namespace vc {

// One element of the reply's `data` array. `sha256` is optional: the readers of
// old versions ignore it, we check it when it is there.
struct UpdateEntry {
    QString filename;
    QString fileurl;
    QString sha256;
};

// What the update check gave. Values keep the names of their JSON keys.
struct UpdateInfo {
    bool hasId = false;
    QList<UpdateEntry> updatefiles;
    QString updateset;
    QString notes; // the text of `contentlabel`; set only when `updateset` is "1"
    QString netversion;
    QString mainfile;
    QString forceupdate;
};

inline const QString kUpdateCheckPath = QStringLiteral("/api/pc/int/updatecheckvcnet2111.php");

// Reads keys in the order id, data, updateset, data2, netversion, mainfile,
// forceupdate. A missing required key (id, data, and data2 when `updateset` is
// "1") ends the reading: what came before is kept, the rest stays empty.
UpdateInfo readUpdateReply(const QString& text);

// The release notes: every non-empty `info` in order, joined by an empty line; a
// first element without `info` still leaves the separator in front.
QString joinNotes(const QStringList& infos);

// The update check POST to the update host ("host:port"); empty text on failure.
QString requestUpdateCheck(const QString& authority);

} // namespace vc
