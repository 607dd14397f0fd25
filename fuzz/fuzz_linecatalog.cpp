/*
 * Builds a LineCatalog over a catalogue parsed from arbitrary UTF-8 text, with a view that keeps
 * only the search text and a registry that stores nothing, then clicks through at most eight
 * areas. For each area it checks that every listed row name is an item of the line selector and
 * sorts by three columns. It then searches for the first two characters of the first row's name
 * and requires the focus to land on row 0 whenever rows remain.
 */
#include "client/base/appstate.h"
#include "client/common/inidocument.h"
#include "client/lines/linecatalog.h"
#include "client/lines/lineview.h"
#include "client/platform/registry.h"
#include "client/service/session.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class NoView : public vc::LineView {
public:
    // Holds what setSearchText stored and what searchText returns. The fuzzer also writes it
    // directly before triggering a search.
    QString search;
    vc::MsgResult messageBox(const QString&, vc::MsgIcon, vc::MsgButtons, const QString&) override {
        // Every message box answers Ok, so no dialog branch stops a flow.
        return vc::MsgResult::Ok;
    }
    void balloon(const QString&, const QString&, int) override {}
    QString searchText() const override { return search; }
    void setSearchText(const QString& text) override { search = text; }
    void setLinelabel(const QString&) override {}
    void showAreaBar(const vc::AreaBar&, bool) override {}
    void focusLineSelector() override {}
    void copyToClipboard(const QString&) override {}
    void setBtnSpeedCaption(const QString&) override {}
    void pumpMessages() override {}
    void clearSpeedResults() override {}
    void addSpeedResult(const QString&) override {}
    void showSpeedWindow() override {}
    void setCesuEnabled(bool) override {}
};

// Remembers nothing: every read misses.
class NoRegistry : public vc::Registry {
public:
    bool keyExists(vc::Hive, const QString&) const override { return false; }
    bool createKey(vc::Hive, const QString&) override { return true; }
    std::optional<vc::RegValue> readValue(vc::Hive, const QString&, const QString&) const override {
        return std::nullopt;
    }
    // Writes and deletes report failure, while createKey above reports success.
    bool writeValue(vc::Hive, const QString&, const QString&, const vc::RegValue&) override {
        return false;
    }
    bool deleteValue(vc::Hive, const QString&, const QString&) override { return false; }
    QStringList valueNames(vc::Hive, const QString&) const override { return {}; }
};

} // namespace

// Any catalogue text: every area loads, searches and sorts; every row of the
// list is a name of the line selector.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    vc::AppState app;
    vc::Tmysession session;
    NoRegistry registry;
    vc::IniDocument catalogue = vc::IniDocument::parse(text);
    NoView view;
    vc::LineCatalog lines({app, session, registry, catalogue, {}}, view);
    lines.restoreselection();
    lines.clickzz();
    // Areas past the eighth are skipped to bound the work done per input.
    for (int area = 0; area < lines.sb().captions.size() && area < 8; ++area) {
        lines.areaitemClick(area);
        for (const vc::LineRow& row : lines.vt1().rows())
            if (!lines.IPAddrTxt().items().contains(row->name))
                std::abort();
        for (int column = 0; column < 3; ++column)
            lines.vt1HeaderClick(column);
        // The search step runs only when rowAt(0) yields a row that tests true.
        if (const vc::LineRow first = lines.vt1().rowAt(0)) {
            vc::focusline(lines.vt1(), first->name);
            view.search = first->name.left(2);
            lines.linenamesearchClick();
            if (lines.vt1().count() > 0 && lines.vt1().focusedRow() != 0)
                std::abort();
        }
    }
    return 0;
}
