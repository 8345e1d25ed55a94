// The fog service's reveal-mask cache.
#include "map/fog/fogservice.h"

namespace zq {

namespace {

// A plain pointer the service does not own: whoever installs a service must keep it alive until
// null or another one is installed.
CFogService* g_installedFogService = nullptr;

}  // namespace

bool CFogService::isCached(int32_t radiusCells, uint16_t value) const
{
    for (const Slot& slot : m_slots) {
        if (slot.radius == radiusCells && slot.value == value)
            return true;
    }
    return false;
}

// A hit leaves the ring index alone, so slots are reused in build order, not by last use. The
// returned reference belongs to this key until the twentieth later miss rebuilds the same slot.
CMemRectBuffer& CFogService::mask(int32_t radiusCells, uint16_t value)
{
    for (Slot& slot : m_slots) {
        if (slot.radius == radiusCells && slot.value == value)
            return slot.grid;
    }
    Slot& slot = m_slots[size_t(m_ring)];
    m_ring = (m_ring + 1) % kMaskCount;
    // Radius 2 gives a 7 x 7 grid centred on cell (3, 3), which leaves a ring of 255 around the
    // disc.
    const int32_t side = 2 * radiusCells + 3;
    slot.radius = radiusCells;
    slot.value = value;
    slot.grid.create16(side, side);
    slot.grid.fillRect(0, 0, side - 1, side - 1, kOutsideMask);
    slot.grid.fillCircle(radiusCells, value, radiusCells + 1, radiusCells + 1);
    return slot.grid;
}

CFogService& fogService()
{
    if (g_installedFogService)
        return *g_installedFogService;
    static CFogService game;
    return game;
}

void setFogService(CFogService* service)
{
    g_installedFogService = service;
}

}  // namespace zq
