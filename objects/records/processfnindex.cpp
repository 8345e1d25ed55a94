// The handler table of save games and the index lookup.
#include "objects/records/processfnindex.h"

#include "behaviour/handlers/defaulthandlers.h"
#include "behaviour/input/commandmenu.h"
#include "behaviour/handlers/handlers.h"
#include "objects/effects/effecthandlers.h"
#include "objects/placed/tileobjects.h"

#include <array>

namespace zq {

namespace {

// Routines of different signatures share one pointer type here; whoever calls one must first cast
// it back to its own type, as a call through another type is undefined.
template <typename Fn>
GenericHandler generic(Fn* fn)
{
    return reinterpret_cast<GenericHandler>(fn);
}

// Index 15, a complex-object routine nothing binds, holds a placeholder that keeps the indices.
void complexObjectPlaceholder(_OBJECT*) {}

// The position in the list is the number a save game holds, so entries must keep their places. The
// fixed array size rejects an extra entry at compile time, but a missing one would only leave a
// null at the end.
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
        generic(&processAttachedParticle), // 10
        generic(&drawAttachedParticle),   // 11
        generic(&drawRectEffect),         // 12
        generic(&drawTextEffect),         // 13
        generic(&drawFrameEffect),        // 14
        generic(&complexObjectPlaceholder), // 15
        generic(&ProcessTileGroupGrowth), // 16
        generic(&drawObjectCommandMenu),  // 17
        generic(&onMenuItemEnter),        // 18
        generic(&onMenuItemLeave),        // 19
        generic(&DrawMap),                // 20
        generic(&ProcessNavigationPoint), // 21
        generic(&DrawDestination),        // 22
        generic(&DrawSoundEmitter),       // 23
        generic(&onMenuAddUnit),          // 24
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
        generic(&drawQuadParticle),       // 39
        generic(&ProcessTileObject),      // 40
    };
    return table;
}

}  // namespace

GenericHandler processFnAt(int32_t index)
{
    // Checked while still signed, since -1 cast to size_t would become a huge index.
    if (index < 0 || index >= kProcessFnCount)
        return nullptr;
    return processFnTable()[size_t(index)];
}

int16_t getProcessFnIndex(GenericHandler handler)
{
    if (!handler)
        return 0;
    const auto& table = processFnTable();
    // Entry 0 is the null, so the search starts at 1. Going upward settles duplicates: DrawMap
    // stands at 20 and 29 and is answered as 20, so an index of 29 turned into a handler and back
    // becomes 20, which names the same routine.
    for (int32_t i = 1; i < kProcessFnCount; ++i) {
        if (table[size_t(i)] == handler)
            return int16_t(i);
    }
    // Keeps a routine that is not in the table apart from 0, which stands for no handler.
    return -1;
}

}  // namespace zq
