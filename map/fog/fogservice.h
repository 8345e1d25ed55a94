#pragma once
// The fog service: the cache of 20 reveal masks that every fog-of-war map stamps, filled in the
// order of a ring index. The game keeps one for the program run; tests create their own.

#include "zqgen_lib/geometry/memrectbuffer.h"

#include <array>
#include <cstdint>

namespace zq {

class CFogService {
public:
    static constexpr int32_t kMaskCount = 20;
    static constexpr uint32_t kOutsideMask = 255;

    CFogService() = default;
    CFogService(const CFogService&) = delete;
    CFogService& operator=(const CFogService&) = delete;

    // The mask of radius r cells and value v: (2r + 3)² cells, v inside the disc of radius r around
    // cell (r + 1, r + 1), 255 elsewhere. Built in the ring's slot when it is not cached.
    CMemRectBuffer& mask(int32_t radiusCells, uint16_t value);

    int32_t ringIndex() const { return m_ring; }
    // Whether the mask (r, v) is cached.
    bool isCached(int32_t radiusCells, uint16_t value) const;

private:
    struct Slot {
        int32_t radius = -1;
        uint16_t value = 0;
        CMemRectBuffer grid;
    };
    std::array<Slot, kMaskCount> m_slots;
    int32_t m_ring = 0;
};

// The game's fog service (created on first use unless one is installed).
CFogService& fogService();
// Installs a fog service; null goes back to the game's own. The caller keeps ownership.
void setFogService(CFogService* service);

}  // namespace zq
