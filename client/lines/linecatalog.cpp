/*
 * Keeps the line list in step with the parsed catalogue. A refresh fetches and parses it; the
 * restore picks the remembered area and line from the registry; and each area load fills `vt1`
 * from the cached decoded rows. `AreaTxt2` and `IPAddrTxt` hold the selected area and line as text
 * lists, while `sb` mirrors the areas for the view. A taken row sets the line label and starts the
 * single probe. The area handlers and the search are refused while a batch speed test runs.
 */
#include "client/lines/linecatalog.h"

#include "client/base/appstate.h"
#include "client/common/langtext.h"
#include "client/common/stringtool.h"
#include "client/common/text.h"
#include "client/lines/lineview.h"
#include "client/service/endpoints.h"
#include "client/service/http.h"
#include "client/service/session.h"

namespace vc {

namespace {

// A remembered index: present, not empty, not "-1" and a decimal number.
std::optional<int> storedIndex(const QString& value) {
    // For example, "" and "-1" give nothing, "3" gives 3 and "x" gives nothing; other negative
    // numbers pass.
    if (value.isEmpty() || value == QLatin1String("-1"))
        return std::nullopt;
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

LineCatalog::LineCatalog(LineCatalogDeps deps, LineView& v) : d(std::move(deps)), view(v) {}

QString LineCatalog::selectedLineValue() const {
    return d.linecatalog.value(m_AreaTxt2.text(), m_IPAddrTxt.text());
}

QString LineCatalog::storedValue(const QString& name) const {
    // A key that cannot be opened reads as empty text, which storedIndex treats as no remembered
    // index.
    strings reg(&d.registry);
    reg.setRoot(Hive::LocalMachine);
    if (!reg.openKey(QString(kKey)))
        return {};
    reg.selectValue(name);
    return reg.readText();
}

bool LineCatalog::refuseWhileTesting() {
    if (!d.app.speedtesting)
        return false;
    view.messageBox(langText(d.app.langindex, QStringLiteral("please close bat speed"),
                             QStringLiteral("请先关闭测速")),
                    MsgIcon::Information, MsgButtons::Ok, d.app.title);
    return true;
}

void LineCatalog::flushlineClick() {
    const SessionFields s = d.mysession.snapshot();
    // Values are percent-encoded like every other query of the client.
    const QString address = d.mysession.address(QString(kFlushLineList)) +
                            lineListQuery(s.viewstr, s.loginuser.trimmed(), s.localiprange);
    // The injected GET is used when set; an empty reply is taken as a failed refresh, and the old
    // catalogue stays.
    const QString text = d.httpGet ? d.httpGet(address) : httpGetText(address);
    view.pumpMessages();
    if (text.isEmpty()) {
        view.messageBox(
            langText(d.app.langindex,
                     QStringLiteral("Unable to update the server list, please try again later"),
                     QStringLiteral("无法更新服务器列表，请稍后再试")),
            MsgIcon::None);
        return;
    }
    // The new catalogue is in place before the restore, so every selector and bar rebuild below
    // reads the refreshed areas.
    d.linecatalog = IniDocument::parse(text);
    if (!restoreselection())
        selectFirstArea();
    // The remembered area's button is then clicked as a user would, which loads it fully and
    // reselects the remembered line.
    clickzz();
    focusline(m_vt1, m_IPAddrTxt.text());
}

bool LineCatalog::restoreselection() {
    m_AreaTxt2.setItems(d.linecatalog.sections());
    if (const auto area = storedIndex(storedValue(QStringLiteral("AREACombobox2")))) {
        // When the stored index selects nothing valid, for example 7 with five areas, area 0 is
        // taken instead.
        m_AreaTxt2.select(*area);
        if (m_AreaTxt2.index() >= 0)
            m_IPAddrTxt.setItems(d.linecatalog.keys(m_AreaTxt2.text()));
        else
            m_AreaTxt2.select(0);
    } else {
        m_AreaTxt2.select(0);
    }
    const auto line = storedIndex(storedValue(QStringLiteral("IPCombobox2")));
    m_IPAddrTxt.select(line ? *line : 0);
    rebuildBar();
    // No area at all (a reply that was no catalogue): the caller's fallback clears the
    // rows, so the list never shows lines the catalogue no longer has.
    return m_AreaTxt2.index() >= 0;
}

void LineCatalog::rebuildBar() {
    // Rebuilt from scratch: `zz` is the selected area's position among the captions (-1 with no
    // selection), `XZ` starts there, and the lit look and `pressed` are reset.
    m_sb = AreaBar{};
    m_sb.captions = d.linecatalog.sections();
    if (m_AreaTxt2.index() >= 0)
        m_sb.zz = int(m_sb.captions.indexOf(m_AreaTxt2.text()));
    m_sb.XZ = m_sb.zz;
    view.showAreaBar(m_sb, true);
}

void LineCatalog::selectFirstArea() {
    m_AreaTxt2.select(0);
    AreaTxt2Change();
}

void LineCatalog::clickzz() {
    if (m_sb.zz >= 0)
        areaitemClick(m_sb.zz);
}

void LineCatalog::areaitemClick(int button) {
    if (refuseWhileTesting())
        return;
    if (m_areaclickguard)
        return;
    // The guard drops the clicks that showAreaBar causes inside loadArea; the range check drops
    // buttons beyond the areas.
    if (button < 0 || button >= m_sb.captions.size())
        return;
    m_sb.XZlit = false;
    m_AreaTxt2.select(button);
    m_sb.XZ = button;
    // Lit before the load, which is told to keep the look, so the clicked button stays green and
    // bold.
    m_sb.XZlit = true;
    loadArea(Load::All, true);

    // The remembered line belongs to the remembered area only.
    bool isNumber = false;
    const int area = storedValue(QStringLiteral("AREACombobox2")).toInt(&isNumber);
    if (!isNumber)
        return;
    if (area == m_AreaTxt2.index()) {
        const auto line = storedIndex(storedValue(QStringLiteral("IPCombobox2")));
        m_IPAddrTxt.select(line ? *line : 0);
    } else {
        m_IPAddrTxt.select(0);
    }
}

void LineCatalog::showSelectedLine() {
    focusline(m_vt1, m_IPAddrTxt.text());
    view.setLinelabel(
        langText(d.app.langindex, QStringLiteral("Line:"), QStringLiteral("当前节点：")) +
        m_IPAddrTxt.text());
}

void LineCatalog::AreaTxt2Change() {
    if (refuseWhileTesting())
        return;
    loadArea(Load::All, false);
}

void LineCatalog::AreaTxt2Change2() {
    if (refuseWhileTesting())
        return;
    loadArea(Load::Filtered, false);
}

void LineCatalog::loadArea(Load load, bool keepLook) {
    if (!keepLook)
        m_sb.XZlit = false;
    const int selected = m_AreaTxt2.index();
    // With no selection, -1 is below any size and stays -1; an index past the captions also
    // becomes -1.
    m_sb.pressed = selected < m_sb.captions.size() ? selected : -1;
    // The bar is pressed by the program here, not by the user.
    m_areaclickguard = true;
    // The flag is up only for this call, so a press the bar reports while showing is not taken as
    // a user click.
    view.showAreaBar(m_sb, false);
    m_areaclickguard = false;

    m_vt1.clear();
    const QString area = m_AreaTxt2.text();
    const QStringList names = selected >= 0 ? d.linecatalog.keys(area) : QStringList();
    // The list has already been cleared, so an empty area also empties the line selector.
    if (names.isEmpty()) {
        m_IPAddrTxt.clear();
        return;
    }
    // Filtered matches line names case-sensitively against the search box; the line selector still
    // gets every name in the area.
    const QString filter = load == Load::Filtered ? view.searchText() : QString();
    const QList<LineFields>& fields = areaFields(area);
    QList<LineRow> rows;
    rows.reserve(fields.size());
    for (const LineFields& f : fields) {
        if (!filter.isEmpty() && !f.name.contains(filter, Qt::CaseSensitive))
            continue;
        rows.append(makeRow(f));
    }
    m_vt1.setRows(std::move(rows));
    m_IPAddrTxt.setItems(names);
    m_IPAddrTxt.select(0);
    if (load == Load::All)
        view.setSearchText({});
}

void LineCatalog::reloadareas() {
    m_AreaTxt2.setItems(d.linecatalog.sections());
    // The area remembered at the search start is reselected after the items are replaced.
    m_AreaTxt2.select(m_searchareaindex);
    m_IPAddrTxt.setItems(m_AreaTxt2.index() >= 0 ? d.linecatalog.keys(m_AreaTxt2.text())
                                                 : QStringList());
    rebuildBar();
}

void LineCatalog::linenamesearchClick() {
    m_searchareaindex = m_AreaTxt2.index();
    reloadareas();
    // A refused load leaves the old rows, which are no search result.
    if (refuseWhileTesting())
        return;
    loadArea(Load::Filtered, false);
    // The first matching row is focused, its name is selected as the line and it is taken like a
    // click.
    const LineRow first = m_vt1.rowAt(0);
    if (!first)
        return;
    m_vt1.setFocusedRow(0);
    m_IPAddrTxt.selectText(first->name);
    vt1Click();
}

void LineCatalog::linenametxtKeyPress(int key) {
    // 13 is the carriage return a pressed Enter key sends.
    if (key == 13)
        linenamesearchClick();
}

void LineCatalog::vt1Click() {
    takeFocusedRow(false);
}

void LineCatalog::vt1DblClick() {
    takeFocusedRow(true);
}

void LineCatalog::takeFocusedRow(bool doubleClick) {
    const LineRow row = m_vt1.focused();
    if (!row) {
        m_IPAddrTxt.select(0);
        return;
    }
    if (row->name.isEmpty())
        return;
    m_IPAddrTxt.selectText(row->name);
    QString label;
    // Language 2 writes English and 3 converts the label to traditional characters (single and
    // double clicks are spaced differently); any other index uses the simplified label.
    switch (d.app.langindex) {
    case 2:
        label = QStringLiteral("Line:") + m_IPAddrTxt.text();
        break;
    case 3:
        label = toTraditional(doubleClick ? QStringLiteral("当前节点：")
                                          : QStringLiteral("当前节点 ： ")) +
                row->name;
        break;
    default:
        label = QStringLiteral("当前节点：") + m_IPAddrTxt.text();
    }
    view.setLinelabel(label);
    if (m_singleProbe) {
        try {
            // Set by setSingleProbe; an exception from it is caught so it never leaves the click
            // handler.
            m_singleProbe();
        } catch (...) {
            // A probe that cannot start leaves the label as it is.
        }
    }
}

void LineCatalog::vt1HeaderClick(int column) {
    m_vt1.headerClick(column);
}

void LineCatalog::N19Click() {
    view.copyToClipboard(m_IPAddrTxt.text());
}

} // namespace vc
