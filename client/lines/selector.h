#pragma once

#include <QString>
#include <QStringList>

namespace vc {

// One of the off-screen drop-down lists (`AreaTxt2`, `IPAddrTxt`): items and
// the selected index; its text is the selected item.
class Selector {
public:
    const QStringList& items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    int index() const { return m_index; }
    QString text() const { return m_index >= 0 ? m_items.at(m_index) : QString(); }

    // New items clear the selection.
    void setItems(const QStringList& items) {
        m_items = items;
        m_index = -1;
    }
    void clear() { setItems({}); }
    // An index outside the items leaves nothing selected.
    void select(int index) { m_index = index >= 0 && index < m_items.size() ? index : -1; }
    // Selects the item equal to `text` (an exact match first, else one that differs
    // only in case, as a drop-down list does); nothing selected when none matches.
    void selectText(const QString& text) {
        m_index = int(m_items.indexOf(text));
        for (int i = 0; m_index < 0 && i < m_items.size(); ++i)
            if (m_items.at(i).compare(text, Qt::CaseInsensitive) == 0)
                m_index = i;
    }

private:
    QStringList m_items;
    int m_index = -1;
};

} // namespace vc
