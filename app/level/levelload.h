#pragma once
// The shell's part of saving and loading a game (map/savegame/savegameshell.h): installed at start-up.

namespace zq {

void InstallSaveGameShell();

}  // namespace zq
