#pragma once
// The level file "%s.lvd": "[tileSets]" with one "[tileSet]" child per tile set name (a path is
// allowed; only the part after the last '\' or '/' is used) and "[mapSize]" (i32 width and height
// in pixels). Names come from outside the game: each must be a plain file name, at most 63 are
// taken, and a refused name is left out with a message naming the level file. A file that is cut
// short or damaged anywhere is refused whole.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zq {

inline constexpr int32_t kMaxMapSide = 32767;

struct LevelFileInfo {
    int32_t width = 0;  // 0: no usable "[mapSize]"
    int32_t height = 0;
    std::vector<std::string> tileSets;
};

// False when the file cannot serve a level: missing, no chunk file, cut short or damaged, or
// without a usable "[mapSize]"; problem (when given) then says what is wrong, and out stays as it
// was.
bool readLevelFile(const char* lvdPath, LevelFileInfo& out, std::string* problem = nullptr);
// Width and height of "[mapSize]"; 0 and 0 when the file or chunk is missing or refused.
void readLevelMapSize(const char* lvdPath, int32_t& width, int32_t& height);
// Writes the layout; empty names are left out.
bool writeLevelFile(const char* lvdPath, const std::vector<std::string>& tileSets, int32_t width, int32_t height);

// The tile sets a level loads: its names without repeats, then the three building sets when
// absent; remap holds (index in the file, index in the list) wherever the two differ.
struct TileSetLoadList {
    std::vector<std::string> names;
    std::vector<std::pair<uint16_t, uint16_t>> remap;
};
TileSetLoadList makeTileSetLoadList(const std::vector<std::string>& fileNames);

}  // namespace zq
