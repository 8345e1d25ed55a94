#pragma once
// The readable source of the sample tile sets: a text that the build turns into "GFX\*.tsn" files
// through the tile set writer.
//
//   # comment                       one per line; blank lines are ignored
//   tileset <file name>             starts the next tile set
//   image <number> at <x> <y> size <w> <h> colour <RRGGBB> code <c> attrib <hex> [effect <e>]
//                                   an image tile of flat colour; every cell gets the min-tile code
//                                   c (-112 .. 127, or "floor<n>" for the floor code n, 0 .. 15) and
//                                   every 16 x 16 quarter the attribute word
//   reference <number> at <x> <y> size <w> <h> of <image> circles <c0> <c1> ...
//                                   a reference tile whose cell i is cell i of the image tile; one
//                                   push-circle code (0 .. 15) per cell
//   group <id> parent <id|-> [invisible] name "<text>" tiles <n> ...
//                                   a tile group of the current set; a name may be a command script
//
// Every error names the file and the line.

#include <cstdint>
#include <string>
#include <vector>

#include "map/tiles/tile.h"
#include "tools/sourcetext.h"
#include "tools/tilesetwriter.h"

namespace zq {

struct TileSetSourceTile {
    _TILE tile;
    uint32_t colour = 0;  // RRGGBB of an image tile
};

struct TileSetSourceSet {
    std::string fileName;
    std::vector<TileSetSourceTile> tiles;
    std::vector<TileGroupSource> groups;

    const _TILE* find(int32_t number) const;
};

class CTileSetSource : public CSourceParser {
public:
    bool parse(const std::string& text, const std::string& fileName) override;
    // Writes every set into the folder (the game folder's "gfx").
    bool write(const std::string& folder);

    const std::vector<TileSetSourceSet>& sets() const { return m_sets; }

private:
    bool parseLine(const std::vector<std::string>& words);
    bool parseImage(const std::vector<std::string>& words);
    bool parseReference(const std::vector<std::string>& words);
    bool parseGroup(const std::vector<std::string>& words);

    std::vector<TileSetSourceSet> m_sets;
};

// Splits a source line into words; a text in double quotes is one word (without its quotes).
std::vector<std::string> splitSourceWords(const std::string& line);
// A whole word as a number in the base; false when the word is not one.
bool parseSourceNumber(const std::string& word, int32_t& out, int base = 10);

}  // namespace zq
