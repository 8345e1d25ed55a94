#pragma once
// CTileGroup: a named set of tiles of one tile set, arranged as on the tile sheet, with
// sub-groups. Sub-groups whose names are tile command scripts draw, change and remove buildings
// on the map while a game runs. The table of the tile set owns every group.

#include <cstdint>
#include <vector>

#include "zqgen_lib/geometry/rect.h"
#include "zqgen_lib/text/string.h"

namespace zq {

class CChunkFile;
class CTiles;
struct _TILE;
class ITileCommandHost;

// Group flag bits.
enum : int16_t {
    TILEGROUP_MARKED = 0x0004,
    TILEGROUP_INVISIBLE = int16_t(0x8000),
};

class CTileGroup {
public:
    CTileGroup() = default;
    explicit CTileGroup(const char* name) : name(name) {}
    CTileGroup(const CTileGroup&) = delete;
    CTileGroup& operator=(const CTileGroup&) = delete;
    virtual ~CTileGroup() { clear(); }

    // Reads the current group chunk ("[TileGroup.v]" or the older "[TileGroup]"); false when the
    // chunk is neither or its data is cut short (the group is then left empty).
    bool read(const CTiles& tiles, CChunkFile& file, const char* path);
    void clear();
    void addTile(_TILE* tile);

    // Over the tiles (cells rounded down to 32); an empty group gives {32767, 32767, 0, 0}.
    void getBounds(_rect& rect, bool startEmpty, bool withSubGroups) const;
    CTileGroup* findSubGroup(const char* name, bool recursive) const;
    // The nearest ancestor named pattern ("Complex_*": whose name begins with "Complex_").
    CTileGroup* findNextByName(const char* pattern) const;
    // "a/b/c": a found with findNextByName, b and c among the direct sub-groups of the part before.
    CTileGroup* findByPath(const char* path) const;
    void getOffsetTo(const CTileGroup& other, bool otherWithSubGroups, bool centred, int32_t& dx, int32_t& dy) const;
    // Runs the window [start, start + length) of the sub-groups' command scripts; false when length
    // is 0 or a WAIT reaches past the window.
    bool runCommands(ITileCommandHost& host, int32_t value, int32_t start, int32_t length, CTileGroup* target);

    _string name;
    std::vector<_TILE*> tiles;
    int16_t flags = 0;
    int16_t stored1 = 0;
    int16_t stored2 = 0;
    int16_t stored3 = 0;
    int16_t stored4 = 0;
    int32_t stored5 = 0;
    int32_t stored6 = 0;
    int32_t id = -1;
    CTileGroup* parent = nullptr;
    std::vector<CTileGroup*> subGroups;
    std::vector<int32_t> pendingSubGroupIds;
    int32_t parentId = -1;
    // Set by the writer of a group: the older chunk form.
    bool olderForm = false;
};

}  // namespace zq
