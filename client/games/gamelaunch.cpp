/*
 * Handles the main window's browse and run buttons. The browse handler fills the path field from
 * the injected file chooser. The run handler checks the path and the tunnel flag in AppState
 * before asking Shell to open the file, and reports each failure through MainView.
 */
#include "client/games/gamelaunch.h"

#include "client/base/appstate.h"
#include "client/base/mainview.h"
#include "client/common/langtext.h"
#include "client/platform/shell.h"

namespace vc {

QString gameFileFilter() {
    // Qt filter syntax: ";;" separates entries, and the parentheses hold each entry's patterns.
    return QStringLiteral("*.exe;*.lnk;*.url;*.desktop (*.exe *.lnk *.url *.desktop);;*.* (*)");
}

GameLauncher::GameLauncher(const AppState& app, Shell& shell, MainView& view)
    : m_app(app), m_shell(shell), m_view(view) {}

void GameLauncher::manualchoseClick() {
    // Nothing happens until setChooseFile has been called.
    if (!m_chooseFile)
        return;
    const QString path = m_chooseFile(gameFileFilter()).trimmed();
    // An empty or whitespace-only pick leaves the field as it was.
    if (!path.isEmpty())
        m_view.setGamefilepathText(path);
}

void GameLauncher::rungameClick() {
    const QString path = m_view.gamefilepathText();
    // The path is checked before the connection state, so an empty path is reported even when the
    // tunnel is down.
    if (path.isEmpty()) {
        // Chinese in every language, as the service's users know it.
        m_view.messageBox(QStringLiteral("请先选择游戏程序路径"), MsgIcon::Information);
        return;
    }
    if (!m_app.vpnconnected) {
        m_view.messageBox(langText(m_app.langindex, QStringLiteral("please first connect line"),
                                   QStringLiteral("请先连接线路")),
                          MsgIcon::Information);
        return;
    }
    // Only what the user picked reaches this door; a path gone since says so.
    if (!m_shell.openLocal(path))
        m_view.showFailure(
            langText(m_app.langindex, QStringLiteral("Cannot open "), QStringLiteral("无法打开 ")) +
            path);
}

} // namespace vc
