#pragma once
// CTileSetWriter: writes ".tsn" tile set files from tiles held in memory: image tiles with their
// 16-bit "[tga]" image, attribute grid and optional min-tile codes; reference tiles in the 164-,
// 168- or older 5276-byte form with 12- or 16-byte cell references and circle bytes; variant and
// proxy tiles. Pointer slots are written as 0. A file that is there already is first copied to
// "backup.tsn" in its folder, then replaced whole: a failed write leaves the old file and the
// backup. For tests the output can be cut after n bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/sprites/puregfx.h"
#include "map/tilegroups/tilegroup.h"
#include "map/tiles/tile.h"
#include "map/tiles/tilebones.h"

namespace zq {

struct TileWriteForm {
    int32_t recordSize = 0;        // 0: the type's own size; 164 or 5276 for reference tiles
    int32_t refSize = 12;          // 12 or 16 bytes per "[mtRefs]" entry
    bool withMinTileAttribs = true;
};

// One group as the writer stores it: "[TileGroup.v]", or the older "[TileGroup]" (tile numbers
// only); a name, when given, goes into a "[Name]" sub-chunk.
struct TileGroupSource {
    std::string name;
    bool olderForm = false;
    uint16_t version = 0;
    int32_t id = -1;
    int16_t stored1 = 0, stored2 = 0, stored3 = 0, stored4 = 0;
    int32_t stored5 = 0, stored6 = 0;
    int16_t flags = 0;
    int32_t parentId = -1;
    std::vector<int32_t> tileNumbers;
    std::vector<int32_t> subGroupIds;
};

// The source form of a loaded group (its sub-groups by id).
TileGroupSource tileGroupSource(const CTileGroup& group);

class CTileSetWriter {
public:
    // The tile is copied; an image tile's image is taken from image (16-bit, uncompressed).
    void addTile(const _TILE& tile, const PUREGFX* image = nullptr, TileWriteForm form = {});
    // Groups follow the tiles: "[TileGroups]" with their count, then one chunk per group.
    void addGroup(TileGroupSource group) { m_groups.push_back(std::move(group)); }
    // "[Bones]" and "[BonesVertexReferences]" follow the groups (the game reads neither).
    void addBone(const _TILEBONE& bone) { m_bones.push_back(bone); }
    void addBoneVertexReference(const _TILEBONEVERTEXREF& ref) { m_vertexRefs.push_back(ref); }
    void setCutAt(int64_t bytes) { m_cutAt = bytes; }
    // Generated files (the sample game folder) need no backup of what they replace.
    void setBackup(bool backup) { m_backup = backup; }
    // False when the backup or the file could not be written; error() then names the file.
    bool write(const char* path) const;
    const std::string& error() const { return m_error; }

private:
    struct Entry {
        _TILE tile;
        const PUREGFX* image;
        TileWriteForm form;
    };
    std::vector<Entry> m_entries;
    std::vector<TileGroupSource> m_groups;
    std::vector<_TILEBONE> m_bones;
    std::vector<_TILEBONEVERTEXREF> m_vertexRefs;
    int64_t m_cutAt = -1;
    bool m_backup = true;
    mutable std::string m_error;
};

// The backup copy of a tile set written over an old one: "backup.tsn" in the same folder.
inline constexpr const char* kTileSetBackupName = "\\backup.tsn";
std::string tileSetBackupPath(const std::string& path);

// Cuts a file to its first n bytes (tests make damaged files with it).
bool cutFile(const char* path, int64_t bytes);

}  // namespace zq
