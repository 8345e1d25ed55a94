#pragma once
// Save games: one chunk file "savegames\<name>.sg" with a header the load menu reads on its own and
// the whole state of the running level after it.
//
// Chunk tree, in file order: "[info]" (u16 0) with the children "[name]", "[date]", "[map]",
// "[pos]", "[misc]" (26 bytes), "[version]" and "[qs]"; then at the top level "[map]" (the ground's
// layers), "[bgrid]", "[networks]", "[chunks]" (the objects), "[networks]" again, "[triggers]" and
// the data-stream blocks "[parties]", "[sectors]", "[misc]" and "[scriptstate]".
//
// The writer hands every block to a sink (ISaveBlockSink): the file, or the state hash, which takes
// the same bytes less what belongs to the player's view (presentation blocks and fields), so a
// block added to the writer joins the hash by itself.
//
// Writing goes to a temporary file that replaces the target only when every write succeeded.
// Loading reads the whole file and checks all of it into staging structures first; only a file
// that passes resets the running level and is applied, so a damaged or foreign save changes
// nothing.

#include "map/savegame/rlegrid.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zq {

class CChunkFile;
struct SavedGame;
struct SavedGameDeleter {
    void operator()(SavedGame* saved) const;
};
// A parsed save, staged for pass two.
using SavedGamePtr = std::unique_ptr<SavedGame, SavedGameDeleter>;

inline constexpr const char* kSaveGameVersion = "1.09.8";
inline constexpr const char* kSaveGameOldVersion = "1.01";
inline constexpr const char* kSaveGameFolder = "savegames";
inline constexpr const char* kQuickSaveFile = "savegames\\q0.sg";
inline constexpr int32_t kSavedLayerMark = 0x12121212;
inline constexpr int32_t kSaveHeaderMiscBytes = 26;

// The header's "[misc]".
struct SaveHeaderMisc {
    int32_t saveTime = 0;
    int32_t gameTick = 0;
    int32_t uniqueIdCounter = 0;
    int32_t keyCounter = 0;
    uint16_t partyWord = 0;
    int32_t initEndPending = 0;
    int32_t minimapSwitch = 0;
};

struct SaveHeader {
    std::string name;
    std::array<uint16_t, 5> date{};  // year, month, day, hour, minute
    std::string level;
    std::string mapName;
    int32_t posX = 0;
    int32_t posY = 0;
    SaveHeaderMisc misc;
    std::string version = kSaveGameOldVersion;
    bool hasQs = false;
    std::vector<uint8_t> qs;  // the quick-select groups' stored form
};

// A save path from outside: one file name below "savegames\" ending in ".sg" (any case), without
// folders, "..", drive letters or control characters.
bool sm_isSaveGamePath(const char* path);

// Writes the running level to the path; false (the previous file untouched, no temporary file
// left) when the path is refused or any write fails.
bool sm_saveGame(const char* path, const char* saveName);
// Restores the level from the path; false (with "[E] sm_loadGame: '%s': %s\n" in the debug log and
// nothing changed) when the path is refused or the file cannot be read or is damaged.
bool sm_loadGame(const char* path);

// The header: "[info]" and its children, at the file's current level.
bool sm_writeSaveHeader(CChunkFile& file, const char* saveName);
// Reads and checks the header from the file's first chunks; false (fault says why) when "[info]"
// is missing or a child is damaged.
bool sm_readSaveHeader(CChunkFile& file, SaveHeader& header, std::string& fault);

// What a block holds: the game's state, or only what the player's view needs (the file's name and
// date, the view's position, the quick-select groups).
enum class SaveBlockKind : uint8_t { State, Presentation };

// Where the save writer puts its blocks, in file order: the children of "[info]", then the blocks
// at the top level, each named as its chunk.
class ISaveBlockSink {
public:
    virtual ~ISaveBlockSink() = default;
    // False: the writers leave out the presentation fields inside their blocks (the screen fader,
    // the camera, the game logs, the key bindings, the party colours, the save time, ...).
    virtual bool wantsPresentation() const = 0;
    virtual bool headerChild(const char* name, const uint8_t* data, size_t size, SaveBlockKind kind) = 0;
    virtual bool block(const char* name, const uint8_t* data, size_t size, SaveBlockKind kind) = 0;
};

// The blocks after the header, each written into the sink; false when a block failed.
bool sm_writeSaveBlocks(ISaveBlockSink& sink);

// The state hash: 64-bit FNV-1a over the name, size and bytes of every header child and block the
// save writer writes that is game state, presentation fields left out. Two runs of a level that
// are in the same state give the same hash, whatever the view, the clock or the file name.
inline constexpr uint64_t kStateHashSeed = 1469598103934665603ull;
inline constexpr uint64_t kStateHashPrime = 1099511628211ull;
uint64_t sm_hashBytes(uint64_t hash, const void* data, size_t size);
uint64_t sm_stateHash();
// The same state block by block, in the order the hash takes them: the header's children named
// "[info]<child>", then the blocks (a name the save writes twice is numbered "#2"), each with the
// bytes the hash takes. Two runs that differ show where.
struct StateBlock {
    std::string name;
    std::vector<uint8_t> bytes;
};
std::vector<StateBlock> sm_stateBlocks();

// The codec on its own, for tests, tools, the fuzzer and the benchmark. Writing the whole file;
// false on any failed write (the chunk file is left open for the caller to discard).
bool sm_writeSaveGameTo(CChunkFile& file, const char* saveName);
// Pass one: parses and checks the whole file into staging; nothing of the running level changes.
SavedGamePtr sm_parseSaveGame(CChunkFile& file, std::string& fault);
// Pass two: resets the level and applies what pass one staged.
void sm_applySaveGame(SavedGame& saved);

}  // namespace zq
