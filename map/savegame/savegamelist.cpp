// The save list: the headers of the save games, newest first.
#include "map/savegame/savegamelist.h"

#include "map/savegame/savegame.h"
#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/files/userfolders.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/chunkfile.h"
#include "zqgen_lib/io/gamenames.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

namespace zq {

namespace {

// At 2000 ticks a second, an hour is 3600 * 2000 ticks and a minute 60 * 2000.
constexpr int32_t kTicksPerHour = 7200000;
constexpr int32_t kTicksPerMinute = 120000;

std::vector<SaveGameEntry> g_saveGames;

// Reads the header of the file at the Linux or game path; the entry keeps the game path.
bool readInfo(const std::string& filePath, const std::string& gamePath)
{
    CChunkFile file;
    if (!file.open(filePath.c_str(), CChunkFile::kModeRead))
        return false;
    SaveHeader header;
    std::string fault;
    // A damaged header is logged with its fault, while a file that does not open is passed over
    // without a message.
    if (!sm_readSaveHeader(file, header, fault)) {
        dbgLog("[W] save game '%s' left out: %s\n", gamePath.c_str(), fault.c_str());
        return false;
    }
    SaveGameEntry entry;
    entry.path = gamePath;
    entry.level = header.level;
    entry.name = header.name;
    char text[64];
    // Month to minute are zero-padded because sm_listSaveGames sorts by this text: "2003/09/30"
    // comes before "2003/10/01" only thanks to the leading zero.
    std::snprintf(text, sizeof text, "%d/%02d/%02d %02d:%02d", int(header.date[0]), int(header.date[1]),
                  int(header.date[2]), int(header.date[3]), int(header.date[4]));
    entry.date = text;
    entry.playTime = sm_playTimeText(header.misc.gameTick);
    entry.version = header.version;
    g_saveGames.push_back(std::move(entry));
    return true;
}

}  // namespace

// Strips at most one leading folder and one extension, then leaves the verdict to isSafeGameName:
// "SaveGames/My_Save.sg" is checked as "My_Save". Any backslash still in the rest is part of what
// gets checked. Null is refused.
bool sm_isSafeSaveFile(const char* file)
{
    if (!file)
        return false;
    std::string name(file);
    std::replace(name.begin(), name.end(), '/', '\\');
    const std::string folder = "savegames\\";
    const bool inFolder = name.size() >= folder.size() &&
                          std::equal(folder.begin(), folder.end(), name.begin(), [](char a, char b) {
                              // The casts keep a negative char out of std::tolower, which is
                              // undefined for it.
                              return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                          });
    if (inFolder)
        name.erase(0, folder.size());
    const size_t dot = name.rfind('.');
    // Only the last extension goes, so "a.b.sg" leaves "a.b". A trailing dot stays in the name, as
    // does a dot that has a backslash somewhere after it.
    if (dot != std::string::npos && dot + 1 < name.size() && name.find('\\', dot) == std::string::npos)
        name.resize(dot);
    return isSafeGameName(name.c_str(), false);
}

std::string sm_playTimeText(int32_t tick)
{
    char text[32];
    // 9000000 ticks give 1 full hour and 75 full minutes, 75 % 60 = 15, so "1h 15m"; seconds are
    // dropped.
    std::snprintf(text, sizeof text, "%dh %02dm", int(tick / kTicksPerHour), int((tick / kTicksPerMinute) % 60));
    return text;
}

// The entry is appended as it comes, without sorting or a check for duplicates.
bool sm_readSaveInfo(const char* path)
{
    return path && readInfo(path, path);
}

void sm_listSaveGames()
{
    g_saveGames.clear();
    std::set<std::string> seen;
    // The write root's saves first: a save there hides the game folder's file of the same name.
    const std::string rootFolder = platform::writeRoot() + "/" + kSaveGameFolder;
    for (const std::string& folder : {rootFolder, std::string(kSaveGameFolder)}) {
        std::vector<platform::DirEntry> entries;
        platform::listDirectory(folder, "*.sg", entries);
        for (const platform::DirEntry& entry : entries) {
            std::string lower = entry.name;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            // Names are compared in lower case, so "A.sg" and "a.sg" count as one save. The name
            // is claimed before the header is read: a damaged save in the write root still hides
            // its namesake in the game folder. A directory claims no name.
            if (entry.isDirectory || !seen.insert(lower).second)
                continue;
            readInfo(folder + "/" + entry.name, std::string(kSaveGameFolder) + "\\" + entry.name);
        }
    }
    // Equal dates fall back to the path in ascending order.
    std::stable_sort(g_saveGames.begin(), g_saveGames.end(), [](const SaveGameEntry& a, const SaveGameEntry& b) {
        return a.date != b.date ? a.date > b.date : a.path < b.path;
    });
    dbgLog("[savegames] %d save games found\n", int(g_saveGames.size()));
}

const std::vector<SaveGameEntry>& sm_getSaveGames()
{
    return g_saveGames;
}

}  // namespace zq
