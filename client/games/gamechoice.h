#pragma once

#include <QString>
#include <optional>

namespace vc {

struct GameLabels {
    QString name;
    QString area;
    QString klass;
    bool operator==(const GameLabels&) const = default;
};

// What a completed navigation of the game selection pages says.
struct GameAddress {
    bool chosen = false;              // the address names a game choice at all
    std::optional<GameLabels> labels; // empty when its parts do not read
};

// "...#WebGameJqId=<id>#<key>=<name>#<key>=<area>#<key>=<class>": the keys after the
// first are not examined. Values are percent-decoded after the split, so a blank
// the page encodes stays inside its value while a raw one splits the part.
GameAddress readGameAddress(const QString& address);

// The captions of the game selection window in the interface language.
struct Form5Captions {
    QString window;
    QString page1;
    QString page2;
    QString page3;
    QString sLabel1;
    QString sBitBtn1;
};
Form5Captions form5Captions(int langindex);

// What the game choice does to the main window and to the selection window.
class GameChoiceView {
public:
    virtual ~GameChoiceView() = default;
    virtual void
    setGameLabels(const GameLabels& labels) = 0; // gamenameinfo, gameareainfo, gameclassinfo
    virtual void setAddgameCaption(const QString& caption) = 0;
    virtual void showChoiceMessage(const QString& text) = 0;
    virtual void closeChoice() = 0;
};

// The game selection window's handlers.
class GameChoice {
public:
    GameChoice(int langindex, GameChoiceView& view);

    // Handler of both pages' completed navigations.
    void wb1NavigateComplete2(const QString& address);
    // "其它所有游戏".
    void sBitBtn1Click();

private:
    void chosen(const GameLabels& labels);
    void finish();

    int m_langindex;
    GameChoiceView& m_view;
    // Set once the choice is made: later navigations (while the message is up) count no more.
    bool m_done = false;
};

} // namespace vc
