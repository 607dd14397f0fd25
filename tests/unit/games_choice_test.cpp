/*
 * Tests the game-choice flow. splitDelimited splits a delimited list the way choice fragments are
 * read. GameChoice reacts to a finished navigation or the "other games" button by reporting
 * labels, caption, message and close to a GameChoiceView. Web2Navigations and the web2 helpers
 * track a second browser's navigations. The integer given to GameChoice and form5Captions picks
 * the text language: 1 gives simplified Chinese, 2 English and 3 traditional Chinese, as the
 * expected strings show.
 */
#include "client/base/appstate.h"
#include "client/games/delimitedsplit.h"
#include "client/games/gamechoice.h"
#include "client/games/gamepage.h"

#include <gtest/gtest.h>

using namespace vc;

namespace {

// Beyond the inline notes: a doubled quote inside quotes gives one literal quote, text right after
// a closing quote starts a new item, and an empty text gives no items.
TEST(GamesSplit, NonStrictListSplitting) {
    const struct {
        const char* text;
        QStringList items;
    } cases[] = {
        {"a#b#c", {"a", "b", "c"}},
        {"a##b", {"a", "", "b"}},
        {"#a", {"", "a"}},
        {"a#", {"a", ""}},
        {"  a b\tc", {"a", "b", "c"}},   // blanks and controls separate too
        {"a # b", {"a", "b"}},           // a run around the delimiter is one separator
        {"\"x y#z\"#w", {"x y#z", "w"}}, // a quoted part is one item
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"open", {"open"}}, // an unclosed quote runs to the end
        {"\"ab\"cd", {"ab", "cd"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(splitDelimited(QString::fromUtf8(c.text), QLatin1Char('#')), c.items);
    }
    // A NUL character ends the text, so "#c" after it never becomes an item.
    EXPECT_EQ(
        splitDelimited(QStringLiteral("a#b") + QChar(0) + QStringLiteral("#c"), QLatin1Char('#')),
        (QStringList{"a", "b"}));
}

// Records what a choice does to both windows.
class FakeChoiceView : public GameChoiceView {
public:
    std::optional<GameLabels> labels;
    QString caption;
    QStringList messages;
    // A count rather than a flag, so a second close would show up.
    int closed = 0;
    void setGameLabels(const GameLabels& l) override { labels = l; }
    void setAddgameCaption(const QString& c) override { caption = c; }
    void showChoiceMessage(const QString& text) override { messages << text; }
    void closeChoice() override { ++closed; }
};

const QString kPage = QStringLiteral("http://127.0.0.10:8000/sysadmin/gameapi/hotvc2180.php");
const QString kMessage = QStringLiteral("请您选择好游戏后，再选择一条合适的线路，最后点击启动加速");

// A fragment acts only when its first part's key is WebGameJqId, in any case. It then always shows
// the message and closes. Labels are set only when the next three parts each hold "=", taken by
// position and percent-decoded; fewer parts, or a part without "=", sets none.
TEST(GamesChoice, AddressesGiveLabelsMessageAndClose) {
    const struct {
        QString fragment;
        bool closes;
        std::optional<GameLabels> labels;
    } cases[] = {
        {"#WebGameJqId=12#name=Dota#area=East#class=S1", true, GameLabels{"Dota", "East", "S1"}},
        // The keys of the later parts are not examined; the marker is any case.
        {"#webgamejqid=12#x=Dota#y=East#z=", true, GameLabels{"Dota", "East", ""}},
        {"#WebGameJqId=12#name=%E8%8B%B1%E9%9B%84%20X#area=East#class=S1", true,
         GameLabels{QStringLiteral("英雄 X"), "East", "S1"}},
        // A raw blank makes a part of its own: "X" has no "=", so nothing is set.
        {"#WebGameJqId=12#name=Dota X#area=East#class=S1", true, std::nullopt},
        // ... and where the shifted parts still read, they land one label late.
        {"#WebGameJqId=12#name=Dota a=b#area=East#class=S1", true, GameLabels{"Dota", "b", "East"}},
        {"#WebGameJqId=12#name=Dota", true, std::nullopt},
        {"#WebGameJqId=12#name#area=East#class=S1", true, std::nullopt},
        {"#WebGameJqId#name=Dota#area=East#class=S1", true, std::nullopt},
        {"", false, std::nullopt},
        {"#GameId=12#name=Dota#area=East#class=S1", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fragment.toStdString());
        FakeChoiceView view;
        GameChoice choice(1, view);
        // The page address is the same in every case; only the fragment after it changes.
        choice.wb1NavigateComplete2(kPage + c.fragment);
        EXPECT_EQ(view.labels, c.labels);
        EXPECT_EQ(view.caption, c.labels ? QStringLiteral("更换游戏") : QString());
        EXPECT_EQ(view.messages, c.closes ? QStringList{kMessage} : QStringList{});
        EXPECT_EQ(view.closed, c.closes ? 1 : 0);
    }
}

TEST(GamesChoice, OtherGamesAndLaterNavigationsAfterAChoice) {
    FakeChoiceView view;
    GameChoice choice(2, view);
    // The button sets fixed labels with an empty area and class, changes the caption and shows the
    // message, but does not close the view by itself.
    choice.sBitBtn1Click();
    EXPECT_EQ(view.labels, (GameLabels{"all other games", "", ""}));
    EXPECT_EQ(view.caption, QStringLiteral("ChangeGame"));
    EXPECT_EQ(view.messages,
              QStringList{QStringLiteral("Please select a good game, then choose a suitable "
                                         "line, and finally click Connect")});
    // The other page finishing while the message is up chooses nothing more.
    choice.wb1NavigateComplete2(kPage + QStringLiteral("#WebGameJqId=1#n=A#a=B#c=C"));
    EXPECT_EQ(view.labels->name, QStringLiteral("all other games"));
    // The later navigation still closes the view, once.
    EXPECT_EQ(view.closed, 1);

    FakeChoiceView traditional;
    // A temporary GameChoice is enough here, since the view it reports to outlives it.
    GameChoice(3, traditional).sBitBtn1Click();
    EXPECT_EQ(traditional.caption, QStringLiteral("更換遊戲"));
    // form5Captions gives the button and label texts for a language without building a GameChoice.
    EXPECT_EQ(form5Captions(3).sBitBtn1, QStringLiteral("其它所有遊戲"));
    EXPECT_TRUE(form5Captions(1).sLabel1.contains(QStringLiteral("点击  \"其他所有游戏\"  即可")));
}

// The first navigate passes straight through, and the second is held until completed() hands it
// back once. After that, navigate passes through again. web2DocumentComplete answers false on its
// first call and true after, which skips the first document, and takeWeb2check ignores an empty
// QVariant.
TEST(GamesPage, NavigationsKeepTheirOrderAndTheFirstDocumentIsSkipped) {
    Web2Navigations nav;
    EXPECT_EQ(nav.navigate("pre"), QString("pre"));
    EXPECT_EQ(nav.navigate("page"), std::nullopt);
    EXPECT_EQ(nav.completed(), QString("page"));
    EXPECT_EQ(nav.completed(), std::nullopt);
    EXPECT_EQ(nav.navigate("again"), QString("again"));

    AppState app;
    EXPECT_FALSE(web2DocumentComplete(app));
    EXPECT_TRUE(web2DocumentComplete(app));
    takeWeb2check(app, QVariant(QStringLiteral("2022")));
    takeWeb2check(app, QVariant()); // no element
    EXPECT_EQ(app.web2check, QStringLiteral("2022"));
}

} // namespace
