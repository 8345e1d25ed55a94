#pragma once
// The readable source of a sample level's ground: a text that the build turns into the level file
// "%s.lvd" (map size and tile sets) and the tile action file "%s.act" (the placements).
//
//   # comment                                 one per line; blank lines are ignored
//   level <path>                              the level's game path without extension
//   size <width> <height>                     map size in pixels (multiples of 32)
//   tileset <file name>                       the level's next tile set (the first is set 0)
//   use <index>                               places the following tiles from that set
//   place <tile> <column> <row>               one tile, top-left at the 32-pixel cell
//   fill <tile> <column0> <row0> <column1> <row1>
//                                             the tile repeated at its own size over the cells
//
// Tile numbers are checked against the tile set source. Every error names the file and the line.

#include <cstdint>
#include <string>
#include <vector>

#include "map/level/tileactiondata.h"
#include "tools/sourcetext.h"
#include "tools/tilesetsource.h"

namespace zq {

struct LevelSource {
    std::string path;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<std::string> tileSets;
    std::vector<_TILEACTION> actions;
};

class CLevelSource : public CSourceParser {
public:
    explicit CLevelSource(const CTileSetSource& tileSets) : m_tileSets(tileSets) {}

    bool parse(const std::string& text, const std::string& fileName) override;
    // Writes "<folder>/<path>.lvd" and ".act".
    bool write(const std::string& folder);

    const LevelSource& level() const { return m_level; }

private:
    bool parseLine(const std::vector<std::string>& words);
    // The tile of the current set; null (with the error set) when there is none.
    const _TILE* tileOf(const std::string& word);
    bool place(const std::vector<std::string>& words);
    bool fill(const std::vector<std::string>& words);

    const CTileSetSource& m_tileSets;
    LevelSource m_level;
    int32_t m_set = 0;
    int16_t m_serial = 0;
};

}  // namespace zq
