#pragma once

#include "client/common/inidocument.h"
#include "client/lines/arearows.h"
#include "client/lines/linetable.h"
#include "client/lines/selector.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace vc {

struct AppState;
class LineView;
class Registry;
class Tmysession;

// The area bar `sb` as state: one button per area, in catalogue order.
struct AreaBar {
    QStringList captions;
    int zz = -1;        // the button of the area selected when the bar was last built
    int XZ = -1;        // the highlighted button
    bool XZlit = false; // XZ has green bold text; otherwise the plain look
    int pressed = -1;   // the bar's own current button
};

struct LineCatalogDeps {
    AppState& app;
    Tmysession& mysession;
    Registry& registry;
    // The parsed catalogue; the login fills it, the refresh replaces it.
    IniDocument& linecatalog;
    // The refresh's plain text GET; httpGetText when empty.
    std::function<QString(const QString& address)> httpGet;
};

// The line list: the catalogue, the off-screen selectors `AreaTxt2` and
// `IPAddrTxt` (the selected area and line), the area bar and the list `vt1`.
// Window thread only.
class LineCatalog {
public:
    // Registry key of the remembered indexes, under HKEY_LOCAL_MACHINE.
    static constexpr QLatin1StringView kKey{"SOFTWARE\\velocorclient"};

    LineCatalog(LineCatalogDeps deps, LineView& view);
    LineCatalog(const LineCatalog&) = delete;
    LineCatalog& operator=(const LineCatalog&) = delete;

    const IniDocument& linecatalog() const { return d.linecatalog; }
    Selector& AreaTxt2() { return m_AreaTxt2; }
    Selector& IPAddrTxt() { return m_IPAddrTxt; }
    const Selector& AreaTxt2() const { return m_AreaTxt2; }
    const Selector& IPAddrTxt() const { return m_IPAddrTxt; }
    LineTable& vt1() { return m_vt1; }
    const AreaBar& sb() const { return m_sb; }
    bool areaclickguard() const { return m_areaclickguard; }
    int searchareaindex() const { return m_searchareaindex; }
    // The lines of a catalogue area with a value, decoded.
    const QList<LineFields>& areaFields(const QString& area) {
        return m_areaRows.of(d.linecatalog, area);
    }
    // The catalogue value of the selected line (section = area text, key = line text).
    QString selectedLineValue() const;

    // How a taken line starts its single-line probe (`pingthreadone`).
    void setSingleProbe(std::function<void()> start) { m_singleProbe = std::move(start); }

    void flushlineClick();
    // False when the catalogue has no area to select; a key that cannot be opened
    // counts as no remembered values.
    bool restoreselection();
    // What the reveal and the refresh do when the restore fails: area 0, then load it.
    void selectFirstArea();
    // A user click on the bar button `zz`; nothing when there is none.
    void clickzz();
    // A user click on a bar button.
    void areaitemClick(int button);
    // After a user's area click: the list highlights, and the label names, the line a
    // connect would use.
    void showSelectedLine();
    void AreaTxt2Change();
    void AreaTxt2Change2();
    void reloadareas();
    void linenamesearchClick();
    void linenametxtKeyPress(int key);
    void vt1Click();
    void vt1DblClick();
    void vt1HeaderClick(int column);
    void N19Click();

    // The refusal while a batch test runs; true when it refused.
    bool refuseWhileTesting();

private:
    enum class Load { All, Filtered };
    void loadArea(Load load, bool keepLook);
    void rebuildBar();
    void takeFocusedRow(bool doubleClick);
    QString storedValue(const QString& name) const;

    LineCatalogDeps d;
    LineView& view;
    Selector m_AreaTxt2;
    Selector m_IPAddrTxt;
    LineTable m_vt1;
    AreaBar m_sb;
    bool m_areaclickguard = false;
    int m_searchareaindex = -1;
    std::function<void()> m_singleProbe;
    AreaRows m_areaRows;
};

} // namespace vc
