/*
 * Decodes one area at a time and keeps it until the catalogue's serial or the area changes, so
 * switching back and forth decodes again.
 */
#include "client/lines/arearows.h"

namespace vc {

const QList<LineFields>& AreaRows::of(const IniDocument& catalogue, const QString& area) {
    if (m_serial == catalogue.serial() && m_area == area)
        return m_fields;
    m_fields.clear();
    const QStringList names = catalogue.keys(area);
    const QStringList values = catalogue.firstValues(area);
    m_fields.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Names and values are paired by index, so both lists must hold the area's entries in the
        // same order.
        if (!values.at(i).isEmpty())
            m_fields.append(lineFields(names.at(i), values.at(i)));
    }
    m_serial = catalogue.serial();
    m_area = area;
    return m_fields;
}

} // namespace vc
