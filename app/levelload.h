#pragma once
// The shell's part of saving and loading a game (map/savegameshell.h): installed at start-up.

namespace zq {

void InstallSaveGameShell();

}  // namespace zq
