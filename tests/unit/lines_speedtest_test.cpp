#include "client/lines/speedtest.h"
#include "client/platform/sim/simicmp.h"
#include "tests/support/lines_fixture.h"

#include <gtest/gtest.h>

using namespace vc;

namespace {

TEST(SpeedTestLine, FormatsLikeACommandLinePing) {
    const struct {
        const char* selector;
        std::uint32_t rtt;
        const char* line;
    } cases[] = {
        {"上海01", 0, "上海01:  time<10 ms"},   {"上海01", 1, "上海01:  time=1 ms"},
        {"上海01", 23, "上海01:  time=23 ms"},  {"上海01", 999, "上海01:  time=999 ms"},
        {"上海01", 1000, "Request timed out."}, {"上海01", 4000, "Request timed out."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpeedTest::resultLine(QString::fromUtf8(c.selector), c.rtt),
                  QString::fromUtf8(c.line));
}

class SpeedTestTest : public ::testing::Test {
protected:
    vctest::LineWorld w;
    SimIcmp icmp;
    LineCatalog lines{{w.app, w.mysession, w.registry, w.linecatalog, {}}, w.view};
    SpeedTest speed{w.app, lines, icmp, w.view};

    void SetUp() override {
        w.app.langindex = 1;
        w.linecatalog = IniDocument::parse(
            vctest::catalogueText({{QStringLiteral("A"),
                                    {{QStringLiteral("fast,backup"), QStringLiteral("127.0.0.23")},
                                     {QStringLiteral("dead"), QStringLiteral("127.0.0.99")}}}}) +
            QStringLiteral("empty=\r\n"));
        lines.restoreselection();
        lines.clickzz();
        icmp.setRtt(QStringLiteral("127.0.0.23"), 23);
        icmp.setTimeout(QStringLiteral("127.0.0.99"));
    }
};

TEST_F(SpeedTestTest, SevenRequestsOneLineEach) {
    speed.cesuClick();
    EXPECT_EQ(icmp.echoCount(QStringLiteral("127.0.0.23")), 7);
    EXPECT_EQ(w.view.results, QStringList(7, QStringLiteral("fast:  time=23 ms")));
    EXPECT_EQ(w.view.speedShown, 1);
    EXPECT_EQ(w.view.cesuStates, (QList<bool>{false, true}));

    lines.IPAddrTxt().select(1);
    speed.Button1Click();
    EXPECT_EQ(w.view.results, QStringList(7, QStringLiteral("Request timed out.")));
    EXPECT_EQ(icmp.echoCount(QStringLiteral("127.0.0.99")), 7);
    EXPECT_TRUE(w.view.captionedBoxes().isEmpty());
}

TEST_F(SpeedTestTest, NoLineSelectedOnlyFocusesTheSelector) {
    lines.IPAddrTxt().select(-1);
    speed.cesuClick();
    lines.IPAddrTxt().setItems({QStringLiteral("请选择服务器")});
    lines.IPAddrTxt().select(0);
    speed.cesuClick();
    lines.IPAddrTxt().setItems({QStringLiteral("  ")});
    lines.IPAddrTxt().select(0);
    speed.cesuClick();
    EXPECT_EQ(w.view.selectorFocus, 3);
    EXPECT_EQ(w.view.speedShown, 0);
}

TEST_F(SpeedTestTest, EmptyValueWarnsAndSendsNothing) {
    lines.IPAddrTxt().select(2);
    ASSERT_EQ(lines.IPAddrTxt().text(), QStringLiteral("empty"));
    w.view.results << QStringLiteral("old");
    speed.cesuClick();
    EXPECT_EQ(w.view.captionedBoxes(),
              QStringList{QStringLiteral("|发生错误，请关闭程序再重新运行")});
    EXPECT_TRUE(w.view.results.isEmpty());
    EXPECT_EQ(w.view.cesuStates, (QList<bool>{false, true}));
}

} // namespace
