#pragma once
// The in-game key commands of bus channel 50, posted by the key sets: selection by race slot,
// the game events, the minimap, squad actions and operating modes, quick-select groups, chat,
// quick save and load, escape, letter hotkeys, view scrolling and the developer level.

#include <cstdint>
#include <string>

namespace zq {

class _datastream;

// The long-sequence marker the scripts set (cb_setResult); "0" while no sequence runs.
extern std::string& g_longSequenceMarker;
// The version type the scripts set (1 at start); 2 lets key 32766 raise the developer level.
extern int32_t g_versionType;
// Toggled by key 608; its companion flag is cleared with it.
extern bool g_miniMapVisible;
extern bool g_miniMapCompanion;

// Units the view moves per scroll key.
inline constexpr int32_t kScrollStep = 32;
// A second press of a quick-select key within this time cycles through the group.
inline constexpr int32_t kQuickSelectRepeatMs = 750;
// Bit of the modifier word that the key commands pass on as an option.
inline constexpr uint32_t kModifierOption = 0x20;
// The command of the Escape binding: the menu script's in-game menu.
inline constexpr int32_t kEscapeKeyCommand = 653;

// The listener of channel 50; always 0.
int32_t OnKeyCommand(int32_t type, _datastream& payload, void* userData);
// Runs one key command.
void RunKeyCommand(int32_t code);

// Back to the start values: no event visited, no quick-select key noted (tests).
void ResetKeyCommandState();

}  // namespace zq
