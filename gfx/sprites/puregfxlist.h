#pragma once
// CPureGfxList: an owning array of sprites under one resource name (the frames of a graphic, the
// glyphs of a font, the pieces of a split image); entries may be null. Bit 0 of the flag word
// marks a permanent list that a purge of the graphics resources keeps. loadTGAs reads one list
// from a sprite-list chunk file (top chunk "[TGAs]", one sub-chunk per list, one per frame).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/sprites/puregfx.h"
#include "zqgen_lib/resources/resource.h"

namespace zq {

class CChunkFile;

class CPureGfxList : public CResource {
public:
    CPureGfxList() = default;
    CPureGfxList(const CPureGfxList&) = delete;
    CPureGfxList& operator=(const CPureGfxList&) = delete;
    ~CPureGfxList() override;

    // Frees every sprite and empties the array.
    void freeAll();
    // Stores the sprite at the index, growing the array with null entries; false (the sprite not
    // taken) when the slot already holds one.
    bool setAt(size_t index, PUREGFX* sprite);
    PUREGFX* getAt(size_t index) const { return index < m_sprites.size() ? m_sprites[index] : nullptr; }
    size_t size() const { return m_sprites.size(); }

    // A value for the list's user, 0 after construction.
    uint32_t lValue = 0;

private:
    std::vector<PUREGFX*> m_sprites;
};

// Reads the list named listName from the "[TGAs]" chunk of an open sprite-list chunk file. Frames
// become the display format and are compressed; with greenAsTransparent pure green becomes
// transparent (and black stays opaque). False when the list is absent or a frame is unreadable;
// frames read before stay in the list.
bool loadTGAs(CChunkFile& file, CPureGfxList& list, const char* listName, bool greenAsTransparent);

}  // namespace zq
