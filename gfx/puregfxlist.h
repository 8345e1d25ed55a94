#pragma once
// CPureGfxList: a list of sprites (owned) under one resource name; bit 0 of the flag word marks
// a permanent list that a purge of the graphics resources keeps.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/puregfx.h"
#include "zqgen_lib/resource.h"

namespace zq {

class CPureGfxList : public CResource {
public:
    ~CPureGfxList() override = default;

    // Stores the sprite at the index (the list grows as needed; an old sprite there is freed).
    void setAt(size_t index, PUREGFX* sprite);
    PUREGFX* getAt(size_t index) const { return index < m_sprites.size() ? m_sprites[index].get() : nullptr; }
    size_t size() const { return m_sprites.size(); }

private:
    std::vector<std::unique_ptr<PUREGFX>> m_sprites;
};

}  // namespace zq
