/*
 * Exercises LineCatalog, which turns an INI-style line catalogue into the area selector
 * (AreaTxt2), the line selector (IPAddrTxt), the line table (vt1) and the area bar, remembers the
 * chosen area and line in a registry key, and refuses to reload while a speed test runs. A fixture
 * wires it to an in-memory LineWorld and to a fetch callback that records each requested URL and
 * returns a canned reply. The file also covers the free helpers makeRow, latencyValue and
 * focusline, and the LineTable model's sorting and focus. Most tests load a text first, then
 * reveal it as the main window does.
 */
#include "client/common/text.h"
#include "client/lines/linecatalog.h"
#include "tests/support/lines_fixture.h"

#include <gtest/gtest.h>

using namespace vc;
using vctest::CatLine;

namespace {

// Wraps vcemu::encodeScrambledA so catalogue values can carry addresses in the encoded form that
// the row parser decodes.
QString encoded(const char* address) {
    return vcemu::encodeScrambledA(QString::fromLatin1(address));
}

// Three areas, plus the shapes a catalogue may take: text before the first
// section, comments, an empty value, a line without "=", a repeated name and an
// area without lines.
QString standardCatalogue() {
    // The hand-written entries between the two catalogueText pieces land in the first area because
    // no section header precedes them; the stray entry before any header must not become an area.
    return QStringLiteral("stray=before any section\r\n; a comment\r\n\r\n") +
           vctest::catalogueText({{QStringLiteral("华东电信"),
                                   {{QStringLiteral("上海电信01"), QStringLiteral("127.0.1.1"),
                                     QStringLiteral("32%")},
                                    {QStringLiteral("Shanghai-Fast"), QStringLiteral("127.0.1.2"),
                                     QStringLiteral("58%")},
                                    {QStringLiteral("杭州电信01"), QStringLiteral("127.0.1.3"),
                                     QStringLiteral("12%")}}}}) +
           QStringLiteral("空值线路=\r\n无等号\r\n上海电信01=") + encoded("127.0.9.9") +
           QStringLiteral(",99%\r\n") +
           vctest::catalogueText({{QStringLiteral("Asia"),
                                   {{QStringLiteral("Tokyo 01"), QStringLiteral("127.0.3.1")},
                                    {QStringLiteral("tokyo 02"), QStringLiteral("127.0.3.2")},
                                    {QStringLiteral("Hong Kong 01"), QStringLiteral("127.0.3.3")},
                                    {QStringLiteral("Singapore 01"), QStringLiteral("127.0.3.4")}}},
                                  {QStringLiteral("Europe"),
                                   {{QStringLiteral("Frankfurt 01"), QStringLiteral("127.0.4.1")},
                                    {QStringLiteral("London 01"), QStringLiteral("127.0.4.2")}}},
                                  {QStringLiteral("Empty"), {}}});
}

class LineCatalogTest : public ::testing::Test {
protected:
    vctest::LineWorld w;
    QStringList fetched;
    QString reply;
    // The callback records every URL it is given and returns whatever reply holds at that moment,
    // so a test sets reply before flushlineClick to choose what the refresh receives; an empty
    // reply plays the part of a failed fetch.
    LineCatalog lines{{w.app, w.mysession, w.registry, w.linecatalog,
                       [this](const QString& a) {
                           fetched << a;
                           return reply;
                       }},
                      w.view};
    // Counts calls to the single-line probe hook installed in SetUp, so tests can tell whether
    // taking a line started a probe.
    int probes = 0;
    // Every row index emitted by vt1's focusChanged, in order, so the look-ahead focusing can be
    // observed.
    std::vector<int> focusHistory;

    void SetUp() override {
        lines.setSingleProbe([this] { ++probes; });
        QObject::connect(&lines.vt1(), &LineTable::focusChanged,
                         [this](int row) { focusHistory.push_back(row); });
        // Language index 1 selects the simplified-Chinese message texts these tests compare
        // against; 2 selects English and 3 the converted traditional texts.
        w.app.langindex = 1;
    }
    // Replaces the parsed catalogue in the shared world; LineCatalog reads it on its next load, as
    // the replaced-catalogue test shows.
    void load(const QString& text) { w.linecatalog = IniDocument::parse(text); }
    // What the main window does when it is first shown.
    void reveal() {
        // When restoreselection reports failure, the first area is selected instead. clickzz then
        // acts on the selected area, and focusline moves the table focus to the row named like the
        // selector's current line.
        if (!lines.restoreselection())
            lines.selectFirstArea();
        lines.clickzz();
        focusline(lines.vt1(), lines.IPAddrTxt().text());
    }
    QStringList rows() { return w.names(lines.vt1()); }
};

TEST(LineRow, FieldsFollowTheTenFieldSplit) {
    const QString a = encoded("127.0.1.1");
    // In the first case the pieces after the address are 32%, 0, 7, area, zone, so load is piece
    // 1, mark piece 3, area piece 4 and zone piece 5, with piece 2 unread. In the last case the
    // same positions give 1, 3, 4 and 5, and the surplus pieces are ignored.
    const struct {
        QString value;
        QString ip, load, mark, area, zone;
    } cases[] = {
        {a + QStringLiteral(",32%,0,7,华东,国服"), QStringLiteral("127.0.1.1"),
         QStringLiteral("32%"), QStringLiteral("7"), QStringLiteral("华东"),
         QStringLiteral("国服")},
        // An empty load drops out: everything after it moves forward by one.
        {a + QStringLiteral(",,0,7,华东,国服"), QStringLiteral("127.0.1.1"), QStringLiteral("0"),
         QStringLiteral("华东"), QStringLiteral("国服"), QString()},
        {a, QStringLiteral("127.0.1.1"), QString(), QString(), QString(), QString()},
        // The last piece is kept even when empty.
        {a + QStringLiteral(",5%,"), QStringLiteral("127.0.1.1"), QStringLiteral("5%"), QString(),
         QString(), QString()},
        {a + QStringLiteral(",1,2,3,4,5,6,7,8,9,10,11"), QStringLiteral("127.0.1.1"),
         QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")},
    };
    for (const auto& c : cases) {
        const LineRow row = makeRow(QStringLiteral("n"), c.value);
        EXPECT_EQ(row->ip, c.ip) << c.value.toStdString();
        EXPECT_EQ(row->onlinerate, c.load) << c.value.toStdString();
        EXPECT_EQ(row->marknum, c.mark) << c.value.toStdString();
        EXPECT_EQ(row->areaname, c.area) << c.value.toStdString();
        EXPECT_EQ(row->zonename, c.zone) << c.value.toStdString();
        // A fresh row has no measurement yet: its delay reads "NA" and its lost count is zero,
        // whatever its value held.
        EXPECT_EQ(row->delay(), QStringLiteral("NA"));
        EXPECT_EQ(row->losttimes(), 0);
    }
    // Addresses that do not decode still give a row.
    for (const QString& junk :
         {QStringLiteral("!!!"), QStringLiteral("\x01\xff"), QString(200, QChar(0x4e2d))})
        EXPECT_EQ(makeRow(QStringLiteral("j"), junk)->name, QStringLiteral("j"));
}

TEST(LineRow, LatencyIsNineTenthsTruncated) {
    const std::pair<std::uint32_t, int> cases[] = {{5, 4},   {1, 0},     {0, 0},      {10, 9},
                                                   {37, 33}, {999, 899}, {4000, 3600}};
    // latencyValue scales the round trip by nine tenths and drops the fraction: 37 gives 33.3,
    // shown as 33; 5 gives 4.5, shown as 4; 1 gives 0.9, shown as 0.
    for (const auto& [rtt, shown] : cases)
        EXPECT_EQ(latencyValue(rtt), shown) << rtt;
}

TEST_F(LineCatalogTest, AreaLoadKeepsCatalogueOrderAndSkipsEmptyValues) {
    load(standardCatalogue());
    // Loading an area that has lines must clear this leftover search text (checked below); loading
    // an empty area must keep it.
    w.view.search = QStringLiteral("left over");
    lines.restoreselection();
    EXPECT_EQ(lines.AreaTxt2().items(),
              (QStringList{QStringLiteral("华东电信"), QStringLiteral("Asia"),
                           QStringLiteral("Europe"), QStringLiteral("Empty")}));
    lines.AreaTxt2().select(0);
    lines.AreaTxt2Change();
    // The repeated name is a second row with the first value; empty values and
    // the line without "=" give no row but stay in the line selector.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("上海电信01"), QStringLiteral("Shanghai-Fast"),
                                   QStringLiteral("杭州电信01"), QStringLiteral("上海电信01")}));
    EXPECT_EQ(lines.vt1().rowAt(3)->ip, QStringLiteral("127.0.1.1"));
    // The selector lists every entry of the section, including the empty-valued one and an empty
    // name for the line without "=". From index 3 on, selector indexes therefore differ from table
    // rows.
    EXPECT_EQ(lines.IPAddrTxt().items(),
              (QStringList{QStringLiteral("上海电信01"), QStringLiteral("Shanghai-Fast"),
                           QStringLiteral("杭州电信01"), QStringLiteral("空值线路"), QString(),
                           QStringLiteral("上海电信01")}));
    EXPECT_EQ(lines.IPAddrTxt().index(), 0);
    EXPECT_TRUE(w.view.search.isEmpty());
    EXPECT_EQ(w.view.bar.pressed, 0);

    // An area without lines empties the selector and leaves the search text.
    w.view.search = QStringLiteral("kept");
    lines.AreaTxt2().select(3);
    lines.AreaTxt2Change();
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(lines.IPAddrTxt().count(), 0);
    EXPECT_EQ(w.view.search, QStringLiteral("kept"));
}

TEST_F(LineCatalogTest, ACatalogueReplacedUnderTheSameNamesShowsItsOwnAddresses) {
    // Decoded areas are kept between loads; a new catalogue must not read them.
    const auto asia = [](const char* address) {
        return vctest::catalogueText(
            {{QStringLiteral("Asia"),
              {{QStringLiteral("Tokyo 01"), QString::fromLatin1(address)}}}});
    };
    load(asia("127.0.3.1"));
    lines.restoreselection();
    lines.AreaTxt2().select(0);
    lines.AreaTxt2Change();
    ASSERT_EQ(rows(), QStringList{QStringLiteral("Tokyo 01")});
    EXPECT_EQ(lines.vt1().rowAt(0)->ip, QStringLiteral("127.0.3.1"));
    load(asia("127.0.7.7"));
    // No restoreselection here: AreaTxt2Change alone must notice the new catalogue, even though
    // the area and line names are unchanged.
    lines.AreaTxt2Change();
    EXPECT_EQ(lines.vt1().rowAt(0)->ip, QStringLiteral("127.0.7.7"));
}

TEST_F(LineCatalogTest, RevealRestoresTheRememberedSelection) {
    const struct {
        QString area, line; // null: value missing
        int areaIndex;
        int lineIndex; // after the reveal
    } cases[] = {
        {QString(), QString(), 0, 0},
        {QStringLiteral("-1"), QString(), 0, 0},
        {QStringLiteral("1"), QStringLiteral("2"), 1, 2},
        {QStringLiteral("1"), QStringLiteral("-1"), 1, 0},
        // An area beyond the catalogue selects the first; its line index is not reused.
        {QStringLiteral("9"), QStringLiteral("1"), 0, 0},
        // A line beyond the area's lines leaves no line selected.
        {QStringLiteral("2"), QStringLiteral("5"), 2, -1},
        {QStringLiteral("abc"), QStringLiteral("2"), 0, 0},
        {QString(), QStringLiteral("2"), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area.toStdString() + "/" + c.line.toStdString());
        // Each case starts from an empty registry, so only the values remembered for this case are
        // present.
        w.registry = vctest::MemRegistry();
        // Null strings stand for absent values; stored values such as "-1" or "abc" must be read
        // as no valid index and fall back to index 0.
        w.remember(c.area, c.line);
        load(standardCatalogue());
        reveal();
        EXPECT_EQ(lines.AreaTxt2().index(), c.areaIndex);
        EXPECT_EQ(lines.IPAddrTxt().index(), c.lineIndex);
        // Four captions, one per area of the standard catalogue, the empty area included; the
        // bar's zz and XZ both follow the restored area.
        EXPECT_EQ(w.view.bar.captions.size(), 4);
        EXPECT_EQ(w.view.bar.zz, c.areaIndex);
        EXPECT_EQ(w.view.bar.XZ, c.areaIndex);
        EXPECT_TRUE(w.view.bar.XZlit);
        // The table's first row matches the selector's first item because both are filled from the
        // same area by the reveal.
        EXPECT_EQ(lines.vt1().rowAt(0)->name, lines.IPAddrTxt().items().value(0));
    }
    // The key is created under HKLM when missing.
    w.registry = vctest::MemRegistry();
    // restoreselection alone, without a reveal, is enough to create the missing key.
    lines.restoreselection();
    EXPECT_TRUE(w.registry.keyExists(Hive::LocalMachine, QString(LineCatalog::kKey)));
}

TEST_F(LineCatalogTest, RestoreWithoutAreasOrKeyStillBuildsTheBar) {
    // Text without any section header yields no areas, so nothing can be restored or selected and
    // the bar gets no captions.
    load(QStringLiteral("no section at all\r\nx=1\r\n"));
    reveal();
    EXPECT_EQ(lines.AreaTxt2().index(), -1);
    EXPECT_TRUE(w.view.bar.captions.isEmpty());
    EXPECT_EQ(w.view.bar.zz, -1);
    // With no area selected, the load must do nothing rather than fail, and the table stays empty.
    lines.AreaTxt2Change();
    EXPECT_EQ(lines.vt1().count(), 0);

    // A registry that refuses the key counts as no remembered values.
    w.registry.refuseCreate = true;
    // The reveal then falls back to the first area and its first line.
    load(standardCatalogue());
    reveal();
    EXPECT_EQ(lines.AreaTxt2().index(), 0);
    EXPECT_EQ(lines.IPAddrTxt().text(), QStringLiteral("上海电信01"));
}

TEST_F(LineCatalogTest, AreaClickWhileTestingIsRefused) {
    load(standardCatalogue());
    reveal();
    const QStringList before = rows();
    w.app.speedtesting = true;
    // While speedtesting, areaitemClick shows one information box whose caption is the window
    // title, a "|", then the refusal text; it changes neither the rows nor the bar's XZ.
    lines.areaitemClick(1);
    ASSERT_EQ(w.view.captionedBoxes().size(), 1);
    EXPECT_EQ(w.view.captionedBoxes().first(), w.app.title + QStringLiteral("|请先关闭测速"));
    EXPECT_EQ(w.view.shownBoxes.front().icon, MsgIcon::Information);
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(w.view.bar.XZ, 0);

    // Loads refuse the same way; English words for language 2.
    w.app.langindex = 2;
    // Both AreaTxt2Change and AreaTxt2Change2 refuse; with language index 2 the refusal text is
    // the English one.
    lines.AreaTxt2Change();
    lines.AreaTxt2Change2();
    EXPECT_EQ(w.view.captionedBoxes().last(),
              w.app.title + QStringLiteral("|please close bat speed"));
    EXPECT_EQ(rows(), before);

    w.app.speedtesting = false;
    lines.areaitemClick(1);
    // Three boxes in all: one from the refused click and one from each refused load; the allowed
    // click adds none.
    EXPECT_EQ(w.view.captionedBoxes().size(), 3);
    EXPECT_EQ(lines.AreaTxt2().text(), QStringLiteral("Asia"));
    EXPECT_EQ(w.view.bar.XZ, 1);
    EXPECT_TRUE(w.view.bar.XZlit);
    EXPECT_EQ(rows().first(), QStringLiteral("Tokyo 01"));
    // After a user's click the label and the list's focus follow to the new area's line.
    lines.showSelectedLine();
    EXPECT_EQ(w.view.linelabel, QStringLiteral("Line:") + lines.IPAddrTxt().text());
    ASSERT_NE(lines.vt1().focused(), nullptr);
    EXPECT_EQ(lines.vt1().focused()->name, lines.IPAddrTxt().text());
}

TEST_F(LineCatalogTest, SearchIsCaseSensitiveSubstringAndTakesTheFirstRow) {
    load(standardCatalogue());
    w.remember(QStringLiteral("1"), QString());
    reveal();
    // Remembering area "1" without a line makes the reveal show Asia, the second area, so every
    // search below runs over its four lines.
    const int rebuilds = w.view.barRebuilds;
    const struct {
        QString text;
        QStringList rows;
    } cases[] = {
        {QStringLiteral("okyo"), {QStringLiteral("Tokyo 01"), QStringLiteral("tokyo 02")}},
        {QStringLiteral("Tokyo"), {QStringLiteral("Tokyo 01")}},
        {QStringLiteral(" Kong "), {QStringLiteral("Hong Kong 01")}},
        {QStringLiteral("TOKYO"), {}},
        {QString(),
         {QStringLiteral("Tokyo 01"), QStringLiteral("tokyo 02"), QStringLiteral("Hong Kong 01"),
          QStringLiteral("Singapore 01")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        w.view.linelabel = QStringLiteral("before");
        const int probesBefore = probes;
        w.view.search = c.text;
        // A match takes the first filtered row as a click would: it sets the selector text and the
        // label and starts one probe. No match leaves the label and the probe count alone. " Kong
        // " shows that the spaces are part of the substring, and the empty search brings back all
        // four rows.
        lines.linenamesearchClick();
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(lines.AreaTxt2().index(), 1);
        EXPECT_EQ(lines.IPAddrTxt().count(), 4); // never filtered
        EXPECT_EQ(w.view.search, c.text);
        if (c.rows.isEmpty()) {
            EXPECT_EQ(w.view.linelabel, QStringLiteral("before"));
            EXPECT_EQ(probes, probesBefore);
        } else {
            EXPECT_EQ(lines.vt1().focusedRow(), 0);
            EXPECT_EQ(lines.IPAddrTxt().text(), c.rows.first());
            EXPECT_EQ(w.view.linelabel, QStringLiteral("当前节点：") + c.rows.first());
            EXPECT_EQ(probes, probesBefore + 1);
        }
    }
    // Over all the cases, searching rebuilt the bar at least once.
    EXPECT_GT(w.view.barRebuilds, rebuilds);

    // Enter in the search box searches; other keys do nothing.
    w.view.search = QStringLiteral("Singapore");
    // 65 is an ordinary key and leaves the four rows; 13, the Enter code, runs the search.
    lines.linenametxtKeyPress(65);
    EXPECT_EQ(rows().size(), 4);
    lines.linenametxtKeyPress(13);
    EXPECT_EQ(rows(), QStringList{QStringLiteral("Singapore 01")});

    // While testing, the bar and the selectors are rebuilt, the load refuses.
    w.app.speedtesting = true;
    const int rebuildsBefore = w.view.barRebuilds;
    w.view.search = QStringLiteral("Tokyo");
    // While testing, the search still rebuilds the bar once, but the load behind it shows the
    // refusal box, so the earlier Singapore result stays.
    lines.linenamesearchClick();
    EXPECT_EQ(w.view.barRebuilds, rebuildsBefore + 1);
    EXPECT_EQ(rows(), QStringList{QStringLiteral("Singapore 01")});
    EXPECT_EQ(w.view.captionedBoxes().size(), 1);
}

TEST(LineTableFocus, LookAheadFromTheTenthRowOn) {
    LineTable table;
    QList<LineRow> rows;
    // Twenty rows named L1 to L20, so each row index is the name's number minus one.
    for (int i = 1; i <= 20; ++i)
        rows << makeRow(QStringLiteral("L%1").arg(i), QStringLiteral("x"));
    table.setRows(rows);
    std::vector<int> history;
    QObject::connect(&table, &LineTable::focusChanged,
                     [&history](int row) { history.push_back(row); });
    const struct {
        QString target;
        std::vector<int> focused; // rows focused in turn, 0-based
    } cases[] = {
        {QStringLiteral("L1"), {0}},
        {QStringLiteral("L5"), {4}},
        {QStringLiteral("L9"), {8}},
        {QStringLiteral("L10"), {9, 10, 11, 12, 9}},
        {QStringLiteral("L12"), {11, 12, 13, 14, 11}},
        {QStringLiteral("L19"), {18, 19, 18}},
        {QStringLiteral("L20"), {19, 19}},
        {QStringLiteral("l12"), {}}, // exact names only
        {QStringLiteral("nope"), {}},
    };
    for (const auto& c : cases) {
        table.setFocusedRow(3);
        history.clear();
        // focusline focuses the row with exactly the target name. From index 9 on, it then focuses
        // each of up to three following rows that exist and returns to the target: L10 gives
        // 9,10,11,12,9, L19 gives 18,19,18 and L20 gives 19,19. No match leaves the focus at row
        // 3.
        focusline(table, c.target);
        EXPECT_EQ(history, c.focused) << c.target.toStdString();
        EXPECT_EQ(table.focusedRow(), c.focused.empty() ? 3 : c.focused.front());
    }
    LineTable empty;
    focusline(empty, QStringLiteral("L1"));
    // An empty table has nothing to match, so its focus stays at -1.
    EXPECT_EQ(empty.focusedRow(), -1);
}

class LineTableSort : public ::testing::Test {
protected:
    LineTable table;
    void fill(const QList<std::tuple<QString, QString, QString>>& rows) {
        QList<LineRow> list;
        for (const auto& [name, delay, load] : rows) {
            // "x," followed by the load puts the load in the second piece, which column 2 shows;
            // the delay is set directly rather than probed.
            LineRow r = makeRow(name, QStringLiteral("x,") + load);
            r->setDelay(delay);
            list << r;
        }
        table.setRows(list);
    }
    // Reads the displayed text of one column through the model's data(), from top to bottom.
    QStringList column(int c) {
        QStringList out;
        for (int i = 0; i < table.rowCount(); ++i)
            out << table.data(table.index(i, c)).toString();
        return out;
    }
};

TEST_F(LineTableSort, KeysOfEachColumn) {
    fill({{QStringLiteral("b"), QStringLiteral("120"), QStringLiteral("9")},
          {QStringLiteral("NA1"), QStringLiteral("NA"), QStringLiteral("100")},
          {QStringLiteral("中"), QStringLiteral("12"), QStringLiteral("10")},
          {QStringLiteral("B"), QStringLiteral("35"), QStringLiteral("9")},
          {QStringLiteral("Un"), QStringLiteral("Unknown"), QStringLiteral("10")},
          {QStringLiteral("NA2"), QStringLiteral("NA"), QStringLiteral("9")},
          {QStringLiteral("a"), QStringLiteral("禁ping"), QStringLiteral("9")}});
    const struct {
        int column;
        Qt::SortOrder order;
        int shown;
        QStringList expected;
    } cases[] = {
        // Text that is no integer sorts as 37000000; equal keys keep their order.
        {1, Qt::AscendingOrder, 0, {"中", "B", "b", "NA1", "Un", "NA2", "a"}},
        {1, Qt::DescendingOrder, 0, {"NA1", "Un", "NA2", "a", "b", "B", "中"}},
        {0, Qt::AscendingOrder, 0, {"B", "NA1", "NA2", "Un", "a", "b", "中"}},
        // Loads compare as text: 10 before 100 before 9.
        {2, Qt::AscendingOrder, 2, {"10", "10", "100", "9", "9", "9", "9"}},
        {2, Qt::DescendingOrder, 2, {"9", "9", "9", "9", "100", "10", "10"}},
    };
    for (const auto& c : cases) {
        table.setSort(c.column, c.order);
        // Column 0 ascending gives B, NA1, NA2, Un, a, b, 中, so names compare by character code
        // and case-sensitively, not by locale.
        table.sortNow();
        EXPECT_EQ(column(c.shown), c.expected) << c.column << " " << c.order;
    }
}

TEST_F(LineTableSort, TiesKeepTheirOrderAndFocusFollowsItsRow) {
    fill({{QStringLiteral("r1"), QStringLiteral("20"), QString()},
          {QStringLiteral("r2"), QStringLiteral("10"), QString()},
          {QStringLiteral("r3"), QStringLiteral("20"), QString()},
          {QStringLiteral("r4"), QStringLiteral("10"), QString()}});
    // Focus is on r3 (row 2) before sorting. After the ascending sort r3 sits at row 3 and is
    // still focused, so the focus follows the row rather than the index.
    table.setFocusedRow(2);
    table.setSort(1, Qt::AscendingOrder);
    // Repeated sorts give the same order because equal delays keep their relative order: r2 before
    // r4 and r1 before r3.
    for (int i = 0; i < 3; ++i) {
        table.sortNow();
        EXPECT_EQ(column(0), (QStringList{"r2", "r4", "r1", "r3"}));
    }
    EXPECT_EQ(table.focused()->name, QStringLiteral("r3"));
    EXPECT_EQ(table.focusedRow(), 3);
    table.setSort(1, Qt::DescendingOrder);
    table.sortNow();
    // Descending reverses the keys but not the ties: r1 still precedes r3, and r2 precedes r4.
    EXPECT_EQ(column(0), (QStringList{"r1", "r3", "r2", "r4"}));
}

TEST_F(LineTableSort, HeaderClickTakesTheColumnAndFlipsTheDirection) {
    fill({{QStringLiteral("b"), QStringLiteral("1"), QStringLiteral("1")},
          {QStringLiteral("a"), QStringLiteral("2"), QStringLiteral("2")}});
    // A freshly filled table sorts by column 1, ascending.
    EXPECT_EQ(table.sortColumn(), 1);
    EXPECT_EQ(table.sortOrder(), Qt::AscendingOrder);
    const std::pair<int, Qt::SortOrder> clicks[] = {{0, Qt::DescendingOrder},
                                                    {0, Qt::AscendingOrder},
                                                    {2, Qt::DescendingOrder},
                                                    {1, Qt::AscendingOrder}};
    for (const auto& [column, order] : clicks) {
        // Each click takes the column and flips the direction, whether the column is new or not.
        // Starting from column 1 ascending, clicking 0 gives descending, 0 again gives ascending,
        // 2 gives descending and 1 gives ascending.
        table.headerClick(column);
        EXPECT_EQ(table.sortColumn(), column);
        EXPECT_EQ(table.sortOrder(), order);
    }
    // This click makes column 0 descending and also re-sorts at once, so "b" comes before "a".
    table.headerClick(0);
    EXPECT_EQ(column(0), (QStringList{"b", "a"}));
}

TEST_F(LineCatalogTest, TakingTheFocusedRowSetsSelectorLabelAndProbe) {
    load(standardCatalogue());
    w.remember(QStringLiteral("1"), QString());
    // The reveal shows Asia, whose row at index 2 is Hong Kong 01.
    reveal();
    const struct {
        int lang;
        bool dbl;
        QString label;
    } cases[] = {
        {1, false, QStringLiteral("当前节点：Hong Kong 01")},
        {0, true, QStringLiteral("当前节点：Hong Kong 01")},
        {2, false, QStringLiteral("Line:Hong Kong 01")},
        {3, false, toTraditional(QStringLiteral("当前节点 ： ")) + QStringLiteral("Hong Kong 01")},
        {3, true, toTraditional(QStringLiteral("当前节点：")) + QStringLiteral("Hong Kong 01")},
    };
    // Each click, single or double, takes the focused row into the selector and starts one probe.
    // For language 3 the two kinds of click build the label from differently spaced prefixes
    // before conversion, so both are checked.
    for (const auto& c : cases) {
        w.app.langindex = c.lang;
        lines.IPAddrTxt().select(0);
        lines.vt1().setFocusedRow(2);
        const int before = probes;
        c.dbl ? lines.vt1DblClick() : lines.vt1Click();
        EXPECT_EQ(lines.IPAddrTxt().text(), QStringLiteral("Hong Kong 01"));
        EXPECT_EQ(w.view.linelabel, c.label);
        EXPECT_EQ(probes, before + 1);
    }
    // No focused row: the first line, no label, no probe.
    lines.vt1().setFocusedRow(-1);
    lines.IPAddrTxt().select(3);
    w.view.linelabel = QStringLiteral("kept");
    const int before = probes;
    lines.vt1Click();
    EXPECT_EQ(lines.IPAddrTxt().index(), 0);
    EXPECT_EQ(w.view.linelabel, QStringLiteral("kept"));
    EXPECT_EQ(probes, before);
    // A failing probe start is ignored.
    lines.setSingleProbe([] { throw std::runtime_error("no thread"); });
    lines.vt1().setFocusedRow(1);
    lines.vt1Click();
    // The selector is still set before the probe hook throws, and the exception does not escape
    // vt1Click.
    EXPECT_EQ(lines.IPAddrTxt().text(), QStringLiteral("tokyo 02"));
}

TEST_F(LineCatalogTest, RefreshReplacesTheCatalogueAndRefocusesRowTwelve) {
    // The refresh URL is built from these session fields: the domain, viewstr, the login user with
    // its spaces trimmed, and localiprange, joined with "&&" as checked below.
    w.mysession.update([](SessionFields& f) {
        f.sys2domainname = QStringLiteral("127.0.0.4:8000");
        f.viewstr = QStringLiteral("v1ew");
        f.loginuser = QStringLiteral(" demo ");
        f.localiprange = QStringLiteral("1");
    });
    load(standardCatalogue());
    reveal();
    const int rebuilds = w.view.barRebuilds;

    // An empty reply changes nothing.
    lines.flushlineClick();
    // One fetch per click. The failure box has an empty title part and no icon, and the bar is not
    // rebuilt.
    ASSERT_EQ(fetched.size(), 1);
    EXPECT_EQ(fetched.first(),
              QStringLiteral("http://127.0.0.4:8000/api/pc/int/flushlinelistvcnet2112.php"
                             "?viewstr=v1ew&&viewuser=demo&&localiprange=1"));
    EXPECT_EQ(w.view.captionedBoxes(),
              QStringList{QStringLiteral("|无法更新服务器列表，请稍后再试")});
    EXPECT_EQ(w.view.shownBoxes.front().icon, MsgIcon::None);
    EXPECT_EQ(w.view.barRebuilds, rebuilds);
    EXPECT_EQ(rows().size(), 4);

    // A new catalogue; the remembered line is the twelfth row of the second area.
    reply = vctest::catalogueText({{QStringLiteral("One"), vctest::numberedLines("a", 3, 1)},
                                   {QStringLiteral("Two"), vctest::numberedLines("b", 20, 2)}});
    w.remember(QStringLiteral("1"), QStringLiteral("11"));
    focusHistory.clear();
    lines.flushlineClick();
    // The refresh replaced the catalogue's sections, restored the remembered selection and rebuilt
    // the bar exactly once.
    EXPECT_EQ(lines.linecatalog().sections(), (QStringList{"One", "Two"}));
    EXPECT_EQ(lines.IPAddrTxt().text(), QStringLiteral("b12"));
    EXPECT_EQ(focusHistory, (std::vector<int>{11, 12, 13, 14, 11}));
    EXPECT_EQ(w.view.barRebuilds, rebuilds + 1);

    // At row 5 there is no look-ahead.
    w.remember(QStringLiteral("1"), QStringLiteral("4"));
    focusHistory.clear();
    lines.flushlineClick();
    EXPECT_EQ(focusHistory, std::vector<int>{4});

    // While a batch test runs the refresh replaces the catalogue, but the
    // area click refuses and the list keeps its rows.
    w.app.speedtesting = true;
    reply = vctest::catalogueText({{QStringLiteral("Three"), vctest::numberedLines("c", 2, 3)}});
    lines.flushlineClick();
    EXPECT_EQ(lines.linecatalog().sections(), QStringList{"Three"});
    // The twenty rows are area Two's from the previous refresh; the new area's two lines are not
    // loaded.
    EXPECT_EQ(rows().size(), 20);
    EXPECT_TRUE(w.view.captionedBoxes().last().endsWith(QStringLiteral("请先关闭测速")));
}

TEST_F(LineCatalogTest, CopyLineNamePutsTheSelectorText) {
    load(standardCatalogue());
    // Before any reveal the selector is empty, so the clipboard receives an empty string.
    lines.N19Click();
    EXPECT_EQ(w.view.clipboard, QString());
    reveal();
    lines.N19Click();
    EXPECT_EQ(w.view.clipboard, QStringLiteral("上海电信01"));
}

TEST_F(LineCatalogTest, HundredThousandLinesLoad) {
    QString text = QStringLiteral("[Big]\r\n");
    const QString value = QStringLiteral("=") + encoded("127.0.0.1") + QStringLiteral(",1%\r\n");
    // 100000 entries in one section check that the table and the selector both fill at this size,
    // with the last row keeping its catalogue position.
    for (int i = 0; i < 100000; ++i)
        text += QStringLiteral("L") + QString::number(i) + value;
    load(text);
    reveal();
    EXPECT_EQ(lines.vt1().count(), 100000);
    EXPECT_EQ(lines.IPAddrTxt().count(), 100000);
    EXPECT_EQ(lines.vt1().rowAt(99999)->name, QStringLiteral("L99999"));
}

} // namespace
