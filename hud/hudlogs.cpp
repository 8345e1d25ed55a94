// The game's four text panels and the operations on them.

#include "hud/hudlogs.h"

#include "gui/text/contentbm.h"
#include "gui/widgets/textwidgets.h"

namespace zq {

// Owns the four panels and applies each whole-game operation to those it concerns. The persistent
// log goes through two helpers that lower the font delta while its rows are laid out, so rows
// added and rows rebuilt match in size.
CGameLog g_gameLog(true);
CGameLog g_gameLogPersistent(false);
CMapProgress g_mapProgress;
CGameDialog g_gameDialog;

namespace {

// The persistent log is set in fonts two sizes smaller.
constexpr int16_t kPersistentFontChange = -2;

}  // namespace

void PersistentGameLogAddRow(CGameLog& log, const char* text)
{
    ScopedFontDelta smaller(kPersistentFontChange);
    log.addRow(text);
}

void PersistentGameLogRebuild(CGameLog& log)
{
    ScopedFontDelta smaller(kPersistentFontChange);
    log.rebuild();
}

// The menu's game-log widgets show the persistent log.
const bool g_persistentLogInMenu = (GuiSetGameLog(&g_gameLogPersistent), true);

void GameLogAddRow(const char* text, bool toPersistent)
{
    g_gameLog.addRow(text);
    if (toPersistent)
        PersistentGameLogAddRow(g_gameLogPersistent, text);
}

void HudLogsUpdate(int32_t frameMs)
{
    // The persistent log and the map progress get no time here, so this call ages no row of
    // theirs.
    g_gameLog.update(frameMs);
    g_gameDialog.update(frameMs);
}

void HudLogsDraw(bool screenshotRectMode)
{
    if (!screenshotRectMode)
        g_gameLog.draw();
    g_gameDialog.draw();
    g_mapProgress.draw();
}

void HudLogsClear()
{
    g_gameLog.clear();
    g_gameLogPersistent.clear();
    g_mapProgress.clear();
    g_gameDialog.clear();
}

void HudLogsRebuild()
{
    g_gameLog.rebuild();
    // A plain rebuild() here would lay the rows out without the lowered font delta.
    PersistentGameLogRebuild(g_gameLogPersistent);
    g_mapProgress.rebuild();
    g_gameDialog.rebuild();
}

const HudLogSaveEntry* HudLogSaveEntries()
{
    // One entry fewer than kHudLogSaveEntries would leave a null key and log at the end.
    static const HudLogSaveEntry entries[kHudLogSaveEntries] = {
        {"mapprogress", &g_mapProgress},
        {"gamelog", &g_gameLog},
        {"gamelogpersistent", &g_gameLogPersistent},
        {"gameDialog", &g_gameDialog},
    };
    return entries;
}

}  // namespace zq
