// Party visibility of objects from the fog-of-war maps.
#include "objects/processing/visibility.h"

#include "behaviour/buildings/complexes.h"
#include "behaviour/party/party.h"
#include "objects/records/typeprops.h"

namespace zq {

namespace {

// Decides whether a party sees an object and stores the answer as 0 or 1 in that party's slot of
// the object's visibility bytes. Cases that need no map are settled first. Otherwise the type
// class picks the test: building classes sample four diamond corners for explored ground, anything
// else samples one height-lifted point for darkness.
constexpr float kHeightToScreen = 1.176f;

// Half-extents of a building's diamond: 64 x 32 per diamond size 1..5; 0 for other sizes.
bool diamondHalfExtents(const _OBJECT& object, int32_t& hx, int32_t& hy)
{
    const int32_t cls = getTypeClass(object.sGroup);
    // Class 1 has a fixed size, equal to diamond size 5 (64 * 5 = 320, 32 * 5 = 160).
    if (cls == 1) {
        hx = 320;
        hy = 160;
        return true;
    }
    if (cls != 4 && cls != 5)
        return false;
    const int32_t size = complexGetDiamondSize(object.sGroup);
    if (size < 1 || size > 5)
        return false;
    hx = 64 * size;
    hy = 32 * size;
    return true;
}

bool isBuildingSeen(const _OBJECT& object, CFOWMap& map, int32_t hx, int32_t hy)
{
    int32_t snapX = 0;
    int32_t snapY = 0;
    complexGetSnapOffset(object.sGroup, snapX, snapY);
    // If either offset is the no-position marker both are dropped, so the marker never enters the
    // corner coordinates.
    if (snapX == kComplexNoPosition || snapY == kComplexNoPosition)
        snapX = snapY = 0;
    const auto x = int32_t(objectMapX(object)) + snapX;
    const auto y = int32_t(objectMapY(object)) + snapY;
    return map.isExploredAt(x - hx, y) || map.isExploredAt(x + hx, y) || map.isExploredAt(x, y + hy) ||
           map.isExploredAt(x, y - hy);
}

}  // namespace

void updateObjectVisibility(_OBJECT* object, int32_t party)
{
    const _PARTY* record = partyRecord(party);
    if (!object || !record)
        return;
    uint8_t& seen = object->partyVisibility[party];
    // Must precede the dereference below, since the fog map may be null.
    if (object->sParty == party || record->bRevealAll || !record->pFowMap) {
        seen = 1;
        return;
    }
    CFOWMap& map = *record->pFowMap;
    int32_t hx = 0;
    int32_t hy = 0;
    if (diamondHalfExtents(*object, hx, hy)) {
        seen = isBuildingSeen(*object, map, hx, hy) ? 1 : 0;
        return;
    }
    const auto x = int32_t(objectMapX(*object));
    // Height moves the sampled point up the map: fHeight 117.6 lifts it by 100 units.
    const auto y = int32_t(objectMapY(*object) - object->fHeight / kHeightToScreen);
    seen = map.isDarkAt(x, y) ? 0 : 1;
}

}  // namespace zq
