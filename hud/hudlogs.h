#pragma once
// The four program-wide text panels of a game (the game log, the persistent game log, the map
// progress and the game dialog) and the operations that script commands, game messages, the
// in-game frame and the save game use on them.

#include "hud/gamedialog.h"
#include "hud/gamelog.h"
#include "hud/mapprogress.h"

namespace zq {

class _datastream;

extern CGameLog g_gameLog;
// Keeps every row; shown only by the menu's game-log widget, with smaller fonts.
extern CGameLog g_gameLogPersistent;
extern CMapProgress g_mapProgress;
extern CGameDialog g_gameDialog;

// Adds the text to the game log and, unless toPersistent is false, to the persistent log.
void GameLogAddRow(const char* text, bool toPersistent = true);
// Adds a row to the persistent log, laid out with the font delta lowered by 2.
void PersistentGameLogAddRow(CGameLog& log, const char* text);
// Lays the persistent log out again with the font delta lowered by 2.
void PersistentGameLogRebuild(CGameLog& log);

// The per-frame work: ageing the game log and the dialog by the game frame time.
void HudLogsUpdate(int32_t frameMs);
// Draws the game log (unless a screenshot rectangle is being taken), the dialog and the map progress.
void HudLogsDraw(bool screenshotRectMode);
// Empties all four (leaving a game, unloading a level, restarting the map).
void HudLogsClear();
// Lays all four out again after the font delta or the screen size changed.
void HudLogsRebuild();

// The save game's entries, in the order written: each key text, then the panel's block.
struct HudLogSaveEntry {
    const char* key;
    CContentLog* log;
};
inline constexpr int32_t kHudLogSaveEntries = 4;
const HudLogSaveEntry* HudLogSaveEntries();

}  // namespace zq
