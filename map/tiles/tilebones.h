#pragma once
// Tile bones: a bone joins attachment slot A of one tile to slot B of another, and a bone vertex
// reference gives such a joint a vertex id shared by several bones. Every tile-set slot has one
// store of each; the game keeps them empty and clears them whenever the tile sets are replaced.
// Their chunks ("[Bones]", "[BonesVertexReferences]": i32 count, then the records) are not read,
// so a tile set holding them loads as without them.

#include <cstdint>
#include <memory>
#include <vector>

namespace zq {

class CTiles;

struct _TILEBONE {
    int32_t tileA = 0;
    int32_t tileB = 0;
    int16_t slotA = 0;
    int16_t slotB = 0;
};

struct _TILEBONEVERTEXREF {
    int32_t vertexId = 0;
    int32_t tileA = 0;
    int32_t tileB = 0;
    int16_t slotA = 0;
    int16_t slotB = 0;
};

class CTileBones {
public:
    CTileBones() = default;
    CTileBones(const CTileBones&) = delete;
    CTileBones& operator=(const CTileBones&) = delete;
    virtual ~CTileBones() { clear(); }

    void clear() { bones.clear(); }

    std::vector<std::unique_ptr<_TILEBONE>> bones;  // a slot may be empty
    CTiles* tiles = nullptr;
    int32_t reserved = 0;
};

class CTileBoneVertexReferences {
public:
    CTileBoneVertexReferences() = default;
    CTileBoneVertexReferences(const CTileBoneVertexReferences&) = delete;
    CTileBoneVertexReferences& operator=(const CTileBoneVertexReferences&) = delete;
    virtual ~CTileBoneVertexReferences() { clear(); }

    void clear()
    {
        references.clear();
        lastVertexId = -1;
    }

    std::vector<std::unique_ptr<_TILEBONEVERTEXREF>> references;  // a slot may be empty
    int32_t reserved = 0;
    int32_t lastVertexId = -1;
};

}  // namespace zq
