#pragma once
// A hash of an object record for repeatability tests: the record without its store handles (they
// name slots of stores that outlive a run) and without what the drawing writes (screen rectangle,
// fade factor: a run with a window and one without differ there), and its path
// points. Effect objects are left out of world hashes (hashedRecord): they exist only where
// something is drawn, so a headless run and a dedicated server's each repeat their own hashes.
// The state of a whole level is
// sm_stateHash (map/savegame/savegame.h), the hash the level-run tool prints.

#include "behaviour/drawing/statusring.h"
#include "map/savegame/savegame.h"
#include "objects/effects/effectfields.h"
#include "objects/motion/pathfollowing.h"
#include "objects/world/objectworld.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace zq::test {

// The state hash's mixing step (sm_hashBytes), so the record hash and the level-run tool's hash are
// one function.
inline uint64_t mixHash(uint64_t h, const void* data, size_t n)
{
    return sm_hashBytes(h, data, n);
}

// Whether a world hash takes the record in: every object but effects.
inline bool hashedRecord(const _OBJECT& o)
{
    return !isEffectObject(o);
}

inline uint64_t recordHash(const _OBJECT& o)
{
    _OBJECT copy = o;
    std::memset(copy.hGfx, 0, sizeof(copy.hGfx));
    std::memset(copy.hRefSets, 0, sizeof(copy.hRefSets));
    for (uint32_t* handle : {&copy.hProcess, &copy.hDraw, &copy.hClick, &copy.hPointerEnter, &copy.hPointerLeave,
                             &copy.hAuxObject, &copy.hThreeFloats, &copy.hRememberedTarget, &copy.hBackLinks,
                             &copy.hSquad, &copy.hCmdList, &copy.hCurrentCmd, &copy.hObjExt, &copy.hBuildList,
                             &copy.hPathPoints, &copy.hPathLengths})
        *handle = 0;
    for (int32_t& coord : copy.lScreenRect)
        coord = 0;
    copy.fFade = 0.0f;
    uint64_t h = mixHash(kStateHashSeed, &copy, sizeof(copy));
    for (const _vector2D& p : pathPointList(o))
        h = mixHash(h, &p, sizeof(p));
    return h;
}

}  // namespace zq::test
