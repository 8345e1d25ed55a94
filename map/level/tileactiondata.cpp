// CTileActionData: reading and checking the ".act" records, remapping tile sets, replaying the
// placements and collecting push circles.
#include "map/level/tileactiondata.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "map/buildgrid/buildinggrid.h"
#include "map/level/leveldata.h"
#include "map/level/levelmap.h"
#include "map/tiles/tile.h"
#include "platform/files/files.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/io/littleendian.h"

namespace zq {

// Holds a level's ground as an ordered list of 18-byte records. Loading decodes and checks the
// whole file into a local list and takes it over only when nothing was refused. Remapping rewrites
// the tile set index in the switch records. One shared walk tracks the current tile set from
// record to record, and both the push circle collection and the replay into fresh layers run on
// it, so the order of the list decides the result.
_TILEACTION _TILEACTION::decode(const uint8_t* data)
{
    _TILEACTION record;
    record.kind = int16_t(getLE16(data));
    record.value = int32_t(getLE32(data + 2));
    record.x = getLE16(data + 6);
    record.y = getLE16(data + 8);
    std::copy_n(data + 10, record.rest.size(), record.rest.begin());
    return record;
}

// Uses the same offsets as decode, so a record read and written again gives the same 18 bytes; out
// needs room for all of them.
void _TILEACTION::encode(uint8_t* out) const
{
    putLE16(out, uint16_t(kind));
    putLE32(out + 2, uint32_t(value));
    putLE16(out + 6, x);
    putLE16(out + 8, y);
    std::copy(rest.begin(), rest.end(), out + 10);
}

bool CTileActionData::load(const char* levelPath, std::string* problem)
{
    const auto refuse = [problem](std::string why) {
        if (problem)
            *problem = std::move(why);
        return false;
    };
    FILE* file = platform::openFile(std::string(levelPath) + ".act", "rb");
    if (!file)
        return refuse("missing");
    std::string bytes;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
        bytes.append(buffer, n);
    // fread returns 0 at the end of the file and on an error alike, so the error flag decides, and
    // it must be read before the stream is closed.
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError)
        return refuse("cannot be read");
    // Without a placement the level has no ground at all: the file was lost or never written.
    if (bytes.empty())
        return refuse("empty: the level has no tile placements");
    if (bytes.size() % kTileActionSize != 0)
        return refuse("truncated: " + std::to_string(bytes.size()) + " bytes are no whole number of " +
                      std::to_string(kTileActionSize) + "-byte records");
    std::vector<_TILEACTION> read;
    read.reserve(bytes.size() / kTileActionSize);
    // Starts from the present serial, so a file without a switch record leaves it unchanged.
    int16_t serial = lastSwitchSerial;
    for (size_t at = 0; at < bytes.size(); at += kTileActionSize) {
        const _TILEACTION record = _TILEACTION::decode(reinterpret_cast<const uint8_t*>(bytes.data() + at));
        if (record.kind != TILEACTION_REMOVED && record.kind != TILEACTION_PLACE && record.kind != TILEACTION_TILESET)
            return refuse("not a tile placement file: record " + std::to_string(at / kTileActionSize + 1) +
                          " (byte " + std::to_string(at) + ") has the unknown kind " + std::to_string(record.kind));
        if (record.kind == TILEACTION_TILESET)
            serial = int16_t(record.value);
        read.push_back(record);
    }
    // Reached only when every record passed; a refusal above leaves the serial as well as the list
    // untouched.
    records = std::move(read);
    lastSwitchSerial = serial;
    return true;
}

void CTileActionData::remapTileSets(const std::vector<std::pair<uint16_t, uint16_t>>& pairs)
{
    for (_TILEACTION& record : records) {
        // Only in a switch record is x a tile set index; in a placement it is a cell column and
        // must not be remapped.
        if (record.kind != TILEACTION_TILESET)
            continue;
        // The search goes on after a match, so pairs chain: (1, 2) followed by (2, 3) takes index
        // 1 to 3.
        for (const auto& [from, to] : pairs) {
            if (record.x == from)
                record.x = to;
        }
    }
}

namespace {

// Walks the records with the tile set each placement uses; a switch to a set that is not loaded
// makes the placements after it find nothing.
template <typename Op>
void forEachPlacement(const std::vector<_TILEACTION>& records, const CLevelMap& map, Op op)
{
    int32_t slot = 0;
    for (const _TILEACTION& record : records) {
        if (record.kind == TILEACTION_TILESET) {
            slot = record.x < map.loadedCount() ? int32_t(record.x) : -1;
            continue;
        }
        if (record.kind != TILEACTION_PLACE || slot < 0)
            continue;
        // A number the current set does not know is passed over. op ends the whole walk by
        // answering false.
        if (_TILE* tile = map.tiles(slot).findByNumber(record.value)) {
            if (!op(record, slot, *tile))
                return;
        }
    }
}

// Takes the line from the caller, so the message tells which of the two limit checks was hit.
void raiseLimit(int32_t line)
{
    char text[256];
    std::snprintf(text, sizeof(text), "%s(%d) %s:\nmax. pushcircle limit hit...", "tileactiondata.cpp", line,
                  "CTileActionData::getAllPushCircles");
    _exception::raise(text);
}

void raiseTileLimit(int32_t line, int32_t tileNumber, const std::string& tileSet)
{
    char text[512];
    std::snprintf(text, sizeof(text), "%s(%d) %s:\nmax. pushcircle/object limit hit in tile: %d (%s)...",
                  "tileactiondata.cpp", line, "CTileActionData::getAllPushCircles", tileNumber, tileSet.c_str());
    _exception::raise(text);
}

}  // namespace

int32_t CTileActionData::getAllPushCircles(const CLevelMap& map, _TILEPUSHCIRCLE* out) const
{
    int32_t count = 0;
    forEachPlacement(records, map, [&](const _TILEACTION& record, int32_t slot, const _TILE& tile) {
        if (tile.type != TILE_REFERENCE)
            return true;
        int32_t circles = 0;
        for (int32_t c = 0; c < tile.columns() * tile.rows(); ++c) {
            // Two cells share a byte, the even cell in the high half: cell 5 is the low half of
            // byte 2. Cells beyond the stored bytes count as having no circle.
            const size_t byte = size_t(c / 2);
            const uint8_t pair = byte < tile.circles.size() ? tile.circles[byte] : 0;
            const int32_t code = c % 2 == 0 ? pair >> 4 : pair & 15;
            if (code == 0)
                continue;
            if (count >= kMaxPushCircles) {
                raiseLimit(__LINE__);
                return false;
            }
            // The separator is written only at the first circle found, so a tile without circles
            // adds nothing to out.
            if (circles == 0) {
                out[count++] = {0, 0, -1};
                // The separator may have taken the last free place, so the limit is tested again
                // before the circle is stored.
                if (count >= kMaxPushCircles) {
                    raiseLimit(__LINE__);
                    return false;
                }
            }
            // Gives the centre of the 32-pixel cell: record.x 3 and column 1 make (3 + 1) * 32 +
            // 16 = 144. Code 2 gives radius 64.
            const int32_t column = c % tile.columns(), row = c / tile.columns();
            out[count++] = {int16_t((record.x + column) * 32 + 16), int16_t((record.y + row) * 32 + 16),
                            int16_t(code * 32)};
            // Counts per tile, without the separator: the 19th circle is the first to be reported,
            // after it was stored.
            if (++circles > kMaxPushCirclesPerTile)
                raiseTileLimit(__LINE__, tile.number, map.path(slot));
        }
        return true;
    });
    return count;
}

void rebuildLevelTiles(const CTileActionData& actions, CLevelData& level, CBuildingGrid* grid)
{
    CLevelMap& map = level.levelMap();
    level.create(level.width(), level.height(), 2);
    if (grid)
        grid->create(level.width(), level.height());
    // Replays in list order, since later placements stack on earlier ones. The slot is set before
    // each setTile, which is given only the tile and its cell.
    forEachPlacement(actions.records, map, [&](const _TILEACTION& record, int32_t slot, _TILE& tile) {
        level.setCurrentTileSet(slot);
        level.setTile(&tile, record.x, record.y, nullptr);
        return true;
    });
    // Done once after the last placement, as the derived grids depend on the finished layers.
    level.rebuildDerivedGrids();
}

}  // namespace zq
