#pragma once
// The application's side of the developer console's commands (commands/developershell.h): the
// console window and views, the script debugger and the reloads of the game's data.

namespace zq {

// Installs it (at start-up, beside the game shell).
void InstallAppDeveloperShell();

}  // namespace zq
