// CTileSetSource: parsing the sample tile set source and writing its ".tsn" files.
#include "tools/tilesetsource.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "gfx/engine/mintile.h"
#include "gfx/sprites/puregfx.h"
#include "tools/sourcetext.h"

namespace zq {

namespace {

// words[at] is key and the count numbers after it read into out.
bool keyed(const std::vector<std::string>& words, size_t at, const char* key, std::initializer_list<int32_t*> out,
           int base = 10)
{
    // The key and all its numbers must lie inside the line: with two outputs at index 2, words 2,
    // 3 and 4 are read, so at least five words are needed.
    if (at + out.size() >= words.size() || words[at] != key)
        return false;
    for (int32_t* value : out) {
        // The increment comes first, stepping over the key before the first number and over the
        // previous number afterwards. A failure part way leaves the earlier outputs already
        // written.
        if (!parseSourceNumber(words[++at], *value, base))
            return false;
    }
    return true;
}

// "floor<n>" gives the floor code n (special code), else a plain code.
bool parseCode(const std::string& word, uint16_t& attr)
{
    char* end = nullptr;
    if (word.rfind("floor", 0) == 0) {
        const long n = std::strtol(word.c_str() + 5, &end, 10);
        if (end == word.c_str() + 5 || *end || n < 0 || n > 15)
            return false;
        // Floor codes take the signed low bytes -128 .. -113, so floor3 becomes -125, stored as
        // 0x83 beside the special bit. That is why plain codes start at -112.
        attr = uint16_t(MINTILE_SPECIALCODE | uint8_t(int8_t(n - 128)));
        return true;
    }
    const long code = std::strtol(word.c_str(), &end, 10);
    if (end == word.c_str() || *end || code < -112 || code > 127)
        return false;
    // Going through uint8_t keeps the sign from spreading into the high byte: -1 becomes 0x00FF,
    // with no kind bits set.
    attr = uint8_t(int8_t(code));
    return true;
}

// The upper bound also keeps a side within the int16_t fields it is later cast to.
bool validSide(int32_t side)
{
    return side > 0 && side <= 1024 && side % kTileCellSize == 0;
}

// Keeps the top five bits of each 8-bit channel, red highest: FF8000 gives 31, 16, 0 and so
// 0x7E00.
uint16_t to555(uint32_t rgb)
{
    return uint16_t(((rgb >> 19) & 31) << 10 | ((rgb >> 11) & 31) << 5 | ((rgb >> 3) & 31));
}

}  // namespace

bool parseSourceNumber(const std::string& word, int32_t& out, int base)
{
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, base);
    // The first test refuses an empty word or one without digits, the second anything left after
    // the number, such as "12a".
    if (end == word.c_str() || *end != '\0')
        return false;
    out = int32_t(value);
    return true;
}

std::vector<std::string> splitSourceWords(const std::string& line)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ' || line[at] == '\t') {
            ++at;
        } else if (line[at] == '"') {
            // A missing closing quote makes the rest of the line one word. An empty pair of quotes
            // still yields an empty word, so the positions of later words hold.
            const size_t end = line.find('"', at + 1);
            words.push_back(line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
            at = end == std::string::npos ? line.size() : end + 1;
        } else {
            const size_t end = line.find_first_of(" \t", at);
            words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
            at = end == std::string::npos ? line.size() : end;
        }
    }
    return words;
}

// The first tile with the number wins. The pointer leads into the tiles vector, so adding a tile
// to the set can invalidate it.
const _TILE* TileSetSourceSet::find(int32_t number) const
{
    for (const TileSetSourceTile& t : tiles) {
        if (t.tile.number == number)
            return &t.tile;
    }
    return nullptr;
}

bool CTileSetSource::parse(const std::string& text, const std::string& fileName)
{
    // Sets of an earlier parse are dropped. When a line fails, the sets read up to that point stay
    // in m_sets.
    m_sets.clear();
    m_fileName = fileName;
    m_line = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Blank and comment lines count too, so the number matches the line in the text.
        ++m_line;
        const std::vector<std::string> words = splitSourceWords(line.substr(0, line.find('#')));
        // Lines without words are skipped here because parseLine reads words[0] unchecked.
        if (!words.empty() && !parseLine(words))
            return false;
    }
    return true;
}

bool CTileSetSource::parseLine(const std::vector<std::string>& words)
{
    if (words[0] == "tileset") {
        if (words.size() != 2)
            return fail("tileset takes one file name");
        m_sets.push_back({words[1], {}, {}});
        return true;
    }
    // The parsers below add to m_sets.back(), which needs at least one set.
    if (m_sets.empty())
        return fail("'" + words[0] + "' before the first tileset");
    if (words[0] == "image")
        return parseImage(words);
    if (words[0] == "reference")
        return parseReference(words);
    if (words[0] == "group")
        return parseGroup(words);
    return fail("unknown line '" + words[0] + "'");
}

bool CTileSetSource::parseImage(const std::vector<std::string>& words)
{
    int32_t number = 0, x = 0, y = 0, w = 0, h = 0, colour = 0, attrib = 0, effect = 0;
    uint16_t code = 0;
    // The size test stands first so that the fixed indices after it are valid. A line has exactly
    // 14 words, or 16 with an effect; 15 is refused.
    const bool ok = words.size() >= 14 && parseSourceNumber(words[1], number) && number > 0 &&
                    keyed(words, 2, "at", {&x, &y}) && keyed(words, 5, "size", {&w, &h}) &&
                    keyed(words, 8, "colour", {&colour}, 16) && words[10] == "code" && parseCode(words[11], code) &&
                    keyed(words, 12, "attrib", {&attrib}, 16) &&
                    (words.size() == 14 || (words.size() == 16 && keyed(words, 14, "effect", {&effect})));
    if (!ok || !validSide(w) || !validSide(h))
        return fail("image <number> at <x> <y> size <w> <h> colour <RRGGBB> code <c> attrib <hex> [effect <e>]");
    TileSetSourceTile t{makeImageTile(number, int16_t(w), int16_t(h), false), uint32_t(colour)};
    t.tile.x = int16_t(x);
    t.tile.y = int16_t(y);
    // The effect goes into the top byte and the other flag bits stay clear: effect 3 gives
    // 0x03000000.
    t.tile.flags = uint32_t(uint8_t(effect)) << 24;
    std::fill(t.tile.minTileAttribs.begin(), t.tile.minTileAttribs.end(), code);
    std::fill(t.tile.attribs.begin(), t.tile.attribs.end(), uint32_t(attrib));
    m_sets.back().tiles.push_back(std::move(t));
    return true;
}

bool CTileSetSource::parseReference(const std::vector<std::string>& words)
{
    int32_t number = 0, x = 0, y = 0, w = 0, h = 0, image = 0;
    const bool shape = words.size() >= 11 && parseSourceNumber(words[1], number) && number > 0 &&
                       keyed(words, 2, "at", {&x, &y}) && keyed(words, 5, "size", {&w, &h}) &&
                       keyed(words, 8, "of", {&image}) && words[10] == "circles";
    // The lookup sees only tiles already read in this set, so an image has to come before its
    // references. If the shape is wrong, the result goes unused.
    const _TILE* source = m_sets.back().find(image);
    if (!shape || !validSide(w) || !validSide(h))
        return fail("reference <number> at <x> <y> size <w> <h> of <image> circles <c0> ...");
    const int32_t cells = (w / 32) * (h / 32);
    // Cell counts are compared, not sides. Since cell i refers to image cell i, this keeps every
    // index inside the image.
    if (!source || source->type != TILE_IMAGE || source->cells < cells)
        return fail("reference " + std::to_string(number) + ": no image tile " + std::to_string(image) + " that large");
    // Eleven words precede the codes, so a 64 x 64 tile with its 4 cells needs 15 words.
    if (int32_t(words.size()) - 11 != cells)
        return fail("reference " + std::to_string(number) + ": one circle code per cell");
    TileSetSourceTile t;
    _TILE& tile = t.tile;
    tile.type = TILE_REFERENCE;
    tile.number = number;
    tile.x = int16_t(x);
    tile.y = int16_t(y);
    tile.width = int16_t(w);
    tile.height = int16_t(h);
    tile.cells = cells;
    tile.minTileAttribs.assign(size_t(cells), 0);
    // Two codes share a byte, and the extra byte covers an odd count: 3 cells get 2 bytes, 4 cells
    // get 3. The zero fill matters because the codes are ORed in.
    tile.circles.assign(size_t(cells / 2 + 1), 0);
    for (int32_t i = 0; i < cells; ++i) {
        tile.refs.push_back({image, i, nullptr, true});
        int32_t code = 0;
        if (!parseSourceNumber(words[size_t(11 + i)], code) || code < 0 || code > 15)
            return fail("reference " + std::to_string(number) + ": circle codes are 0 .. 15");
        // Even cells use the high half of the byte, odd cells the low half: codes 5 and 9 for
        // cells 0 and 1 give 0x59. The range check above keeps a code out of its neighbour's half.
        tile.circles[size_t(i / 2)] |= uint8_t(i % 2 == 0 ? code << 4 : code);
    }
    // The tile joins the set only once every code has been accepted, so a refused line adds
    // nothing.
    m_sets.back().tiles.push_back(std::move(t));
    return true;
}

bool CTileSetSource::parseGroup(const std::vector<std::string>& words)
{
    TileGroupSource group;
    size_t at = 4;
    const bool head = words.size() >= 4 && parseSourceNumber(words[1], group.id) && words[2] == "parent" &&
                      (words[3] == "-" || parseSourceNumber(words[3], group.parentId));
    // This optional word shifts everything after it by one, so the rest is addressed relative to
    // at.
    if (at < words.size() && words[at] == "invisible") {
        group.flags = int16_t(0x8000);
        ++at;
    }
    // The name and its text are required. The word "tiles" is needed only when something follows
    // the text, and its list may be empty.
    if (!head || at + 2 > words.size() || words[at] != "name" || (at + 2 < words.size() && words[at + 2] != "tiles"))
        return fail("group <id> parent <id|-> [invisible] name \"<text>\" tiles <n> ...");
    group.name = words[at + 1];
    // Skips the name, its text and the word "tiles"; without a list the loop does not run. Each
    // number must belong to a tile read earlier in this set.
    for (size_t i = at + 3; i < words.size(); ++i) {
        int32_t number = 0;
        if (!parseSourceNumber(words[i], number) || !m_sets.back().find(number))
            return fail("group " + std::to_string(group.id) + ": no tile " + words[i]);
        group.tileNumbers.push_back(number);
    }
    // The new group is entered in its parent's list before being stored itself, so it can't become
    // its own sub-group. Only groups already read are searched, so a parent must come first to
    // receive it.
    for (TileGroupSource& other : m_sets.back().groups) {
        if (other.id == group.parentId)
            other.subGroupIds.push_back(group.id);
    }
    m_sets.back().groups.push_back(std::move(group));
    return true;
}

bool CTileSetSource::write(const std::string& folder)
{
    for (const TileSetSourceSet& set : m_sets) {
        // Holds the pixel buffers until the set has been written, because addTile is handed only a
        // raw pointer to each.
        std::vector<PureGfxPtr> images;
        CTileSetWriter writer;
        writer.setBackup(false);
        for (const TileSetSourceTile& t : set.tiles) {
            if (t.tile.type != TILE_IMAGE) {
                writer.addTile(t.tile);
                continue;
            }
            images.emplace_back(pureGfx_new(2, t.tile.width, t.tile.height));
            auto* pixels = reinterpret_cast<uint16_t*>(images.back()->pData);
            // One 16-bit pixel is written for each position, so a 64 x 32 tile takes 2048 equal
            // words.
            std::fill(pixels, pixels + t.tile.width * t.tile.height, to555(t.colour));
            writer.addTile(t.tile, images.back().get());
        }
        for (const TileGroupSource& group : set.groups)
            writer.addGroup(group);
        const std::string path = (std::filesystem::path(folder) / set.fileName).string();
        // The first failure ends the run with the writer's message; files of earlier sets stay
        // written.
        if (!writer.write(path.c_str())) {
            m_error = writer.error();
            return false;
        }
    }
    return true;
}

}  // namespace zq
