// The handler table of save games and the index lookup.
#include "objects/records/processfnindex.h"

#include "behaviour/handlers/defaulthandlers.h"
#include "behaviour/handlers/handlers.h"

#include <array>

namespace zq {

namespace {

template <typename Fn>
GenericHandler generic(Fn* fn)
{
    return reinterpret_cast<GenericHandler>(fn);
}

// Routines that are not built yet (particles, effect drawing, the command menu, tile-group
// growth, tile objects) hold null until they land.
const std::array<GenericHandler, kProcessFnCount>& processFnTable()
{
    static const std::array<GenericHandler, kProcessFnCount> table = {
        nullptr,                          // 0
        generic(&ProcessDefaultClass3),   // 1
        generic(&DrawDefaultClass3),      // 2
        generic(&ProcessDefaultClass2),   // 3
        generic(&DrawDefaultClass2),      // 4
        generic(&ProcessDefault),         // 5
        generic(&DrawDefault),            // 6
        generic(&ProcessDefaultClass6),   // 7
        generic(&DrawDefaultClass6),      // 8
        generic(&DrawShotBlocker),        // 9
        nullptr,                          // 10 processAttachedParticle
        nullptr,                          // 11 drawAttachedParticle
        nullptr,                          // 12 drawRectEffect
        nullptr,                          // 13 drawTextEffect
        nullptr,                          // 14 drawFrameEffect
        nullptr,                          // 15 a complex-object routine
        nullptr,                          // 16 the tile-group growth
        nullptr,                          // 17 drawObjectCommandMenu
        nullptr,                          // 18 onMenuItemEnter
        nullptr,                          // 19 onMenuItemLeave
        generic(&DrawMap),                // 20
        generic(&ProcessNavigationPoint), // 21
        generic(&DrawDestination),        // 22
        generic(&DrawSoundEmitter),       // 23
        nullptr,                          // 24 onMenuAddUnit
        generic(&ProcessNavigationPoint), // 25
        generic(&DrawDestination),        // 26
        generic(&ProcessSoundEmitter),    // 27
        generic(&DrawSoundEmitter),       // 28
        generic(&DrawMap),                // 29
        generic(&DrawFowOpener),          // 30
        generic(&Process3DShape),         // 31
        generic(&Draw3DShape),            // 32
        generic(&ProcessStandardEmitter), // 33
        generic(&DrawStandardEmitter),    // 34
        generic(&ProcessStandardEmitter), // 35
        generic(&DrawStandardEmitter),    // 36
        generic(&DrawShotBlocker),        // 37
        generic(&DrawGhostBuilding),      // 38
        nullptr,                          // 39 drawQuadParticle
        nullptr,                          // 40 the tile-object process routine
    };
    return table;
}

}  // namespace

GenericHandler processFnAt(int32_t index)
{
    if (index < 0 || index >= kProcessFnCount)
        return nullptr;
    return processFnTable()[size_t(index)];
}

int16_t getProcessFnIndex(GenericHandler handler)
{
    if (!handler)
        return 0;
    const auto& table = processFnTable();
    for (int32_t i = 1; i < kProcessFnCount; ++i) {
        if (table[size_t(i)] == handler)
            return int16_t(i);
    }
    return -1;
}

}  // namespace zq
