// CLevelSource: parsing a sample level's ground source and writing its ".lvd" and ".act" files.
#include "tools/levelsource.h"

#include <sstream>
#include <strings.h>

#include "map/level/leveldata.h"
#include "map/level/levelmap.h"
#include "tools/tileactionwriter.h"
#include "tools/sourcetext.h"

namespace zq {

// Turns a level's text into a list of tile actions and then into the level's two files. parse
// clears the earlier state and hands the words of each line to parseLine, which stores the header
// values or appends action records; the first bad line ends it. Placements are checked against the
// size and the current tile set as they are read, so the size and tileset lines must come before
// the tiles that need them. write is meant to follow a successful parse and passes the records on
// in source order.
bool CLevelSource::parse(const std::string& text, const std::string& fileName)
{
    m_level = LevelSource{};
    m_fileName = fileName;
    m_line = 0;
    m_set = 0;
    m_serial = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        ++m_line;
        // A '#' cuts the line wherever it stands; without one, find returns npos and substr keeps
        // the whole line.
        const std::vector<std::string> words = splitSourceWords(line.substr(0, line.find('#')));
        if (!words.empty() && !parseLine(words))
            return false;
    }
    // Testing the width is enough, because a size line with a bad height has already failed.
    if (m_level.path.empty() || m_level.width <= 0)
        return fail("a level needs its path and size");
    return true;
}

bool CLevelSource::parseLine(const std::vector<std::string>& words)
{
    const std::string& key = words[0];
    // A known key with the wrong number of words matches none of these tests and reaches the error
    // at the end.
    if (key == "level" && words.size() == 2) {
        m_level.path = words[1];
        return true;
    }
    if (key == "size" && words.size() == 3) {
        if (!parseSourceNumber(words[1], m_level.width) || !parseSourceNumber(words[2], m_level.height) || m_level.width <= 0 ||
            m_level.height <= 0 || m_level.width % 32 || m_level.height % 32 || m_level.width > 8192 ||
            m_level.height > 8192)
            return fail("size takes a width and a height, positive multiples of 32 up to 8192");
        return true;
    }
    if (key == "tileset" && words.size() == 2) {
        m_level.tileSets.push_back(words[1]);
        return true;
    }
    if (key == "use" && words.size() == 2) {
        // Only sets listed above this line count, so with two tileset lines so far the index may
        // be 0 or 1.
        if (!parseSourceNumber(words[1], m_set) || m_set < 0 || size_t(m_set) >= m_level.tileSets.size())
            return fail("use names a tile set listed before");
        _TILEACTION record;
        record.kind = TILEACTION_TILESET;
        // Each use line gets the next serial, starting at 1; the set's index travels in x.
        record.value = ++m_serial;
        record.x = uint16_t(m_set);
        m_level.actions.push_back(record);
        return true;
    }
    if (key == "place" && words.size() == 4)
        return place(words);
    if (key == "fill" && words.size() == 6)
        return fill(words);
    return fail("unknown or incomplete line '" + key + "'");
}

const _TILE* CLevelSource::tileOf(const std::string& word)
{
    int32_t n = 0;
    // The current set is 0 until a use line changes it, so this size test fails only while no tile
    // set has been listed.
    if (size_t(m_set) >= m_level.tileSets.size() || !parseSourceNumber(word, n)) {
        fail("a tile number of a listed tile set expected");
        return nullptr;
    }
    for (const TileSetSourceSet& set : m_tileSets.sets()) {
        // File names are compared without regard to case.
        if (strcasecmp(set.fileName.c_str(), m_level.tileSets[size_t(m_set)].c_str()) != 0)
            continue;
        if (const _TILE* tile = set.find(n))
            return tile;
    }
    fail("no tile " + word + " in " + m_level.tileSets[size_t(m_set)]);
    return nullptr;
}

bool CLevelSource::place(const std::vector<std::string>& words)
{
    int32_t column = 0, row = 0;
    const _TILE* tile = tileOf(words[1]);
    // tileOf has already recorded the error, so another message here would overwrite the more
    // exact one.
    if (!tile)
        return false;
    // Cells are 32 pixels, so a map 64 wide takes columns 0 and 1; column 2 starts at 64 and is
    // refused.
    if (!parseSourceNumber(words[2], column) || !parseSourceNumber(words[3], row) || column < 0 || row < 0 ||
        column * 32 >= m_level.width || row * 32 >= m_level.height)
        return fail("place <tile> <column> <row> inside the map");
    _TILEACTION record;
    record.kind = TILEACTION_PLACE;
    record.value = tile->number;
    record.x = uint16_t(column);
    record.y = uint16_t(row);
    m_level.actions.push_back(record);
    return true;
}

bool CLevelSource::fill(const std::vector<std::string>& words)
{
    int32_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    const _TILE* tile = tileOf(words[1]);
    if (!tile)
        return false;
    // The second corner is inclusive, hence the + 1: on a map 64 wide, column1 may be at most 1.
    if (!parseSourceNumber(words[2], c0) || !parseSourceNumber(words[3], r0) || !parseSourceNumber(words[4], c1) || !parseSourceNumber(words[5], r1) || c0 < 0 ||
        r0 < 0 || c1 < c0 || r1 < r0 || (c1 + 1) * 32 > m_level.width || (r1 + 1) * 32 > m_level.height)
        return fail("fill <tile> <column0> <row0> <column1> <row1> inside the map");
    // Steps by the tile's own size so that copies do not overlap: a tile of 2 by 2 cells over
    // cells 0 to 3 each way gives four records, at 0 and 2. Both sizes must be positive for the
    // loops to end.
    for (int32_t row = r0; row <= r1; row += tile->rows()) {
        for (int32_t column = c0; column <= c1; column += tile->columns()) {
            _TILEACTION record;
            record.kind = TILEACTION_PLACE;
            record.value = tile->number;
            record.x = uint16_t(column);
            record.y = uint16_t(row);
            m_level.actions.push_back(record);
        }
    }
    return true;
}

bool CLevelSource::write(const std::string& folder)
{
    const std::string base = folder + "/" + m_level.path;
    CLevelMap map;
    CLevelData data(map);
    data.create(m_level.width, m_level.height, 0);
    CTileActionWriter actions;
    // The order must be kept, since a tile set record applies to the placements after it.
    for (const _TILEACTION& record : m_level.actions)
        actions.add(record);
    // The level writer gets the path without an extension and the action writer gets it with one.
    // If the first fails, the second is not tried.
    if (!data.writeLevelFile(base.c_str(), m_level.tileSets) || !actions.write((base + ".act").c_str())) {
        m_error = "cannot write " + base + ".lvd or .act";
        return false;
    }
    return true;
}

}  // namespace zq
