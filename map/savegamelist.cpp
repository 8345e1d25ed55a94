/*
 * Keeps one list of the "*.sg" files in the save folder, sorted by last write time with the newest
 * first. sm_listSaveGames rebuilds it from scratch on each call. sm_getSaveGames hands out a
 * reference to that same list, so a later scan changes what its holder sees.
 */
#include "map/savegamelist.h"

#include "platform/files.h"
#include "zqgen_lib/dbglog.h"

#include <algorithm>

namespace zq {

namespace {

constexpr const char* kSaveGameFolder = "savegames";

std::vector<SaveGameEntry> g_saveGames;

}  // namespace

void sm_listSaveGames()
{
    g_saveGames.clear();
    std::vector<platform::DirEntry> entries;
    platform::listDirectory(kSaveGameFolder, "*.sg", entries);
    for (const platform::DirEntry& entry : entries) {
        if (entry.isDirectory)
            continue;
        SaveGameEntry save;
        save.path = std::string(kSaveGameFolder) + "\\" + entry.name;
        platform::FileInfo info;
        // Without file info the time stays 0, which sorts the save last.
        if (platform::getFileInfo(save.path, info))
            save.lastWrite = info.lastWrite;
        g_saveGames.push_back(save);
    }
    std::stable_sort(g_saveGames.begin(), g_saveGames.end(),
                     [](const SaveGameEntry& a, const SaveGameEntry& b) { return a.lastWrite > b.lastWrite; });
    dbgLog("[savegames] %d save games found\n", int(g_saveGames.size()));
}

const std::vector<SaveGameEntry>& sm_getSaveGames()
{
    return g_saveGames;
}

}  // namespace zq
