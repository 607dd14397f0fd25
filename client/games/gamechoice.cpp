/*
 * Turns navigations of the game selection pages into a chosen game and drives the selection window
 * through GameChoiceView. readGameAddress splits the address at '#' and percent-decodes the value
 * after '=' in parts two to five. The handlers pass its labels, or the all-other-games label, to
 * the view, change the add-game caption, then show the guidance message and close the window.
 * m_done makes the first choice final.
 */
#include "client/games/gamechoice.h"

#include "client/common/langtext.h"
#include "client/games/delimitedsplit.h"

#include <QUrl>

namespace vc {

namespace {

// The piece after "=" of `part`; empty when the part has none.
std::optional<QString> valueOf(const QString& part) {
    // Blanks split as well as '=', so "k=a b" gives k, a and b, and only "a" is kept.
    const QStringList pieces = splitDelimited(part, QLatin1Char('='));
    if (pieces.size() < 2)
        return std::nullopt;
    return QUrl::fromPercentEncoding(pieces[1].toUtf8());
}

} // namespace

GameAddress readGameAddress(const QString& address) {
    GameAddress out;
    // The marker may appear anywhere and in any case; without it the navigation is not a choice.
    out.chosen = address.contains(QLatin1String("WebGameJqId"), Qt::CaseInsensitive);
    if (!out.chosen)
        return out;
    const QStringList parts = splitDelimited(address, QLatin1Char('#'));
    // With fewer than five parts the result counts as chosen but has no labels.
    if (parts.size() < 5)
        return out;
    // The game's identifier (part two) must read too, though nothing uses it.
    if (!valueOf(parts[1]))
        return out;
    const auto name = valueOf(parts[2]);
    const auto area = valueOf(parts[3]);
    const auto klass = valueOf(parts[4]);
    // Labels are set only when all three values read.
    if (name && area && klass)
        out.labels = GameLabels{*name, *area, *klass};
    return out;
}

Form5Captions form5Captions(int langindex) {
    const auto t = [langindex](const char* english, const QString& chinese) {
        return langText(langindex, QString::fromUtf8(english), chinese);
    };
    return Form5Captions{
        t("select game", QStringLiteral("选择游戏")),
        t("hot game", QStringLiteral("热门游戏")),
        t("game list", QStringLiteral("游戏大全")),
        t("other game", QStringLiteral("其它游戏")),
        t("If the game does not include the game list, please contact customer service or click "
          "on all other games",
          QStringLiteral("如果游戏大全中没有包含您所玩的游戏，请选择点击  \"其他所有游戏\"  "
                         "即可;也可以联系客服手动添加")),
        t("all other games", QStringLiteral("其它所有游戏")),
    };
}

GameChoice::GameChoice(int langindex, GameChoiceView& view)
    : m_langindex(langindex), m_view(view) {}

void GameChoice::wb1NavigateComplete2(const QString& address) {
    const GameAddress read = readGameAddress(address);
    if (!read.chosen || m_done)
        return;
    // finish() runs even without labels, so the window closes on any choice navigation.
    if (read.labels)
        chosen(*read.labels);
    finish();
}

void GameChoice::sBitBtn1Click() {
    if (m_done)
        return;
    chosen(GameLabels{
        langText(m_langindex, QStringLiteral("all other games"), QStringLiteral("其它所有游戏")),
        QString(), QString()});
    finish();
}

void GameChoice::chosen(const GameLabels& labels) {
    m_view.setGameLabels(labels);
    m_view.setAddgameCaption(
        langText(m_langindex, QStringLiteral("ChangeGame"), QStringLiteral("更换游戏")));
}

void GameChoice::finish() {
    // Set before the view calls, so a navigation that arrives while the message is showing is
    // ignored.
    m_done = true;
    m_view.showChoiceMessage(
        langText(m_langindex,
                 QStringLiteral("Please select a good game, then choose a suitable line, and "
                                "finally click Connect"),
                 QStringLiteral("请您选择好游戏后，再选择一条合适的线路，最后点击启动加速")));
    m_view.closeChoice();
}

} // namespace vc
