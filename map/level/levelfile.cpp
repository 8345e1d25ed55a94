// The level file: reading with the whole file, every name and the size checked, writing, and the
// tile-set load list.
#include "map/level/levelfile.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "map/level/levelstate.h"
#include "zqgen_lib/diagnostics/log.h"
#include "zqgen_lib/io/chunkfile.h"

namespace zq {

namespace {

constexpr const char* kBuildingSets[] = {"HumanBuildings.tsn", "AIBuildings.tsn", "CultBuildings.tsn"};

// The part after the last separator; empty when what is left is no plain file name.
std::string plainName(const std::string& text)
{
    // Both separators count, whichever comes last: "Sets\\a/Desert.tsn" gives "Desert.tsn", and a
    // text ending in a separator gives an empty name, which the caller refuses.
    const size_t cut = text.find_last_of("\\/");
    std::string name = cut == std::string::npos ? text : text.substr(cut + 1);
    if (name == "." || name == "..")
        return {};
    // The cast keeps bytes from 128 up as positive values; with a signed char they would compare
    // below 32 and be refused as control characters. Refusing ':' keeps out drive prefixes such as
    // "C:".
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 32 && c != ':'; });
    return plain ? name : std::string();
}

// The name of the current "[tileSet]" chunk; false when it has no terminating zero in its data.
bool readName(CChunkFile& file, std::string& out)
{
    const int32_t size = file.getChunkDataSize();
    if (size <= 0)
        return false;
    std::vector<char> data(static_cast<size_t>(size));
    if (!file.seekChunkData(0) || !file.readChunkData(size, data.data()))
        return false;
    // The search stays inside the bytes just read, so a name without a terminator cannot run past
    // its chunk; whatever follows the first zero is ignored.
    const auto zero = std::find(data.begin(), data.end(), '\0');
    if (zero == data.end())
        return false;
    out.assign(data.begin(), zero);
    return true;
}

void readTileSets(CChunkFile& file, const char* path, std::vector<std::string>& out)
{
    // A level without this chunk, or with an empty one, is still accepted and simply yields no
    // names.
    if (!file.findChunkPath("[tileSets]") || !file.gotoSubChunk())
        return;
    do {
        // Inside this do-while, continue jumps to the gotoNextChunk test, so a skipped or refused
        // entry still moves on to its sibling.
        if (strcasecmp(file.getHeader().name, "[tileSet]") != 0)
            continue;
        std::string text;
        const bool read = readName(file, text);
        const std::string name = read ? plainName(text) : std::string();
        if (name.empty()) {
            logError("%s: tile set name %zu refused: %s", path, out.size() + 1,
                     read ? "not a plain file name" : "not terminated inside its chunk");
            continue;
        }
        if (int32_t(out.size()) >= kTileSetSlotCount) {
            logError("%s: more than %d tile sets; '%s' refused", path, kTileSetSlotCount, name.c_str());
            continue;
        }
        out.push_back(name);
    } while (file.gotoNextChunk());
}

bool validSide(int32_t side)
{
    // The largest side that passes is 32736 (1023 x 32), since 32767 itself is no multiple of 32.
    return side > 0 && side <= kMaxMapSide && side % 32 == 0;
}

// False (with the problem) when "[mapSize]" is missing, short or refused.
bool readMapSize(CChunkFile& file, LevelFileInfo& out, std::string& problem)
{
    int32_t w = 0, h = 0;
    if (!file.findChunkPath("[mapSize]")) {
        problem = "no map size: the chunk \"[mapSize]\" is missing";
        return false;
    }
    if (!file.readChunkLong(w) || !file.readChunkLong(h)) {
        problem = "no map size: the chunk \"[mapSize]\" holds less than two numbers";
        return false;
    }
    if (!validSide(w) || !validSide(h)) {
        problem = "map size " + std::to_string(w) + " x " + std::to_string(h) +
                  " refused (each side a multiple of 32 up to " + std::to_string(kMaxMapSide) + " pixels)";
        return false;
    }
    out.width = w;
    out.height = h;
    return true;
}

}  // namespace

bool readLevelFile(const char* lvdPath, LevelFileInfo& out, std::string* problem)
{
    std::string why;
    CChunkFile file;
    LevelFileInfo read;
    // The size is looked for only once the whole file has been accepted, so why holds the message
    // of the first step that failed.
    const bool ok = openWholeChunkFile(file, lvdPath, "level file", why) && readMapSize(file, read, why);
    if (!ok) {
        if (problem)
            *problem = why;
        return false;
    }
    // Refused names are only logged and don't fail the load. Everything is gathered in a local and
    // moved to out at the end, which leaves out untouched on failure.
    readTileSets(file, lvdPath, read.tileSets);
    out = std::move(read);
    return true;
}

void readLevelMapSize(const char* lvdPath, int32_t& width, int32_t& height)
{
    LevelFileInfo info;
    // The result can be ignored: on failure info keeps its initial zeros, and those become the
    // answer.
    readLevelFile(lvdPath, info);
    width = info.width;
    height = info.height;
}

bool writeLevelFile(const char* lvdPath, const std::vector<std::string>& tileSets, int32_t width, int32_t height)
{
    CChunkFile file;
    if (!file.open(lvdPath, CChunkFile::kModeCreate))
        return false;
    bool ok = file.addNamedChunk("[tileSets]");
    for (const std::string& name : tileSets) {
        if (name.empty())
            continue;
        // Going back to the parent makes the next name a sibling instead of a child of this one.
        // Once ok is false, the remaining writes are skipped.
        ok = ok && file.addNamedSubChunk("[tileSet]") && file.writeChunkText(name.c_str(), 0) && file.gotoParentChunk();
    }
    ok = ok && file.addNamedChunk("[mapSize]") && file.writeChunkLong(width) && file.writeChunkLong(height);
    // close comes first in the test so that it runs even after a failed write, and its own failure
    // counts too.
    return file.close() && ok;
}

TileSetLoadList makeTileSetLoadList(const std::vector<std::string>& fileNames)
{
    TileSetLoadList list;
    // Names are compared without regard to case, so "Desert.tsn" and "DESERT.TSN" share one slot.
    auto indexOf = [&](const std::string& name) -> int32_t {
        for (size_t i = 0; i < list.names.size(); ++i) {
            if (strcasecmp(list.names[i].c_str(), name.c_str()) == 0)
                return int32_t(i);
        }
        return -1;
    };
    for (size_t i = 0; i < fileNames.size(); ++i) {
        int32_t at = indexOf(fileNames[i]);
        if (at < 0) {
            at = int32_t(list.names.size());
            list.names.push_back(fileNames[i]);
        }
        // The names A, B, a, C load as A, B, C: index 2 maps to 0 and index 3 to 2, while 0 and 1
        // keep their place and get no entry.
        if (at != int32_t(i))
            list.remap.emplace_back(uint16_t(i), uint16_t(at));
    }
    // The building sets go behind the level's own names, so the indices already stored in remap
    // stay valid; one that no longer fits into the slots is left out.
    for (const char* name : kBuildingSets) {
        if (indexOf(name) < 0 && int32_t(list.names.size()) < kTileSetSlotCount)
            list.names.push_back(name);
    }
    return list;
}

}  // namespace zq
