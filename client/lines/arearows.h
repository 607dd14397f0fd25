#pragma once

#include "client/common/inidocument.h"
#include "client/lines/linerow.h"

#include <QList>
#include <QString>

namespace vc {

// The lines of one catalogue area, decoded once per catalogue: the smart
// choice and the area loads around it read the same area several times, and
// decoding thousands of entries is what those reads cost.
class AreaRows {
public:
    // The entries of `area` in catalogue order, those with an empty value left
    // out; a repeated key reads the value of its first occurrence each time.
    const QList<LineFields>& of(const IniDocument& catalogue, const QString& area);

private:
    // Starts as what a document never parsed (serial 0) holds: no lines.
    quint64 m_serial = 0;
    QString m_area;
    QList<LineFields> m_fields;
};

} // namespace vc
