#include "client/lines/arearows.h"

namespace vc {

const QList<LineFields>& AreaRows::of(const IniDocument& catalogue, const QString& area) {
    if (m_serial == catalogue.serial() && m_area == area)
        return m_fields;
    m_fields.clear();
    const QStringList names = catalogue.keys(area);
    m_fields.reserve(names.size());
    for (const QString& name : names) {
        const QString value = catalogue.value(area, name);
        if (!value.isEmpty())
            m_fields.append(lineFields(name, value));
    }
    m_serial = catalogue.serial();
    m_area = area;
    return m_fields;
}

} // namespace vc
