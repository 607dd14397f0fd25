#pragma once

#include <QString>
#include <functional>

namespace vc {

struct AppState;
class MainView;
class Shell;

// The file dialog's filter: the Windows game files first (selected), then what a
// Linux user starts (a .desktop launcher; executables carry no suffix, so they
// sit under the last entry).
QString gameFileFilter();

// Browsing for the game program and starting it while the tunnel is up.
class GameLauncher {
public:
    // Shows the file dialog with `filter`; empty when the user picked nothing.
    using ChooseFile = std::function<QString(const QString& filter)>;

    GameLauncher(const AppState& app, Shell& shell, MainView& view);

    // The window brings the dialog once it exists.
    void setChooseFile(ChooseFile chooseFile) { m_chooseFile = std::move(chooseFile); }

    void manualchoseClick();
    void rungameClick();

private:
    const AppState& m_app;
    Shell& m_shell;
    MainView& m_view;
    ChooseFile m_chooseFile;
};

} // namespace vc
