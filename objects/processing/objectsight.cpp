// The fog reveal of an object for a party.
#include "objects/processing/objectsight.h"

#include "behaviour/party/party.h"
#include "behaviour/units/sightradius.h"
#include "behaviour/state/objectpredicates.h"
#include "objects/records/typeprops.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/geometry/direction32.h"

#include <cmath>

namespace zq {

namespace {

// Opens the fog around one object for one party. It first checks that the object is active and
// that the party shares its sight, then computes the circle's centre and hands it with the sight
// radius to the party's fog map.
constexpr int32_t kColSeenOnly = 11;
constexpr float kHeightToY = 1.176f;

bool revealsFor(int32_t party, const _OBJECT& object)
{
    if (!(object.lObjAttribs3 & kAttr3ShowsSight) || object.sParty == 0)
        return false;
    const uint8_t relation = g_partyRelations.get(party, object.sParty);
    return relation == kRelationAllied || relation == CPartyRelations::kSelf;
}

}  // namespace

void objectSightCentre(const _OBJECT& object, int32_t& x, int32_t& y)
{
    float cx = objectMapX(object);
    // Height moves the centre up the map: a height of 11.76 lifts it by 10.
    float cy = objectMapY(object) - object.fHeight / kHeightToY;
    if (object.fSpeed == 0.0f && object.sSightWord != 0) {
        // The double modulo brings negative directions into 0..31, so -3 becomes 29 and stays
        // inside the tables.
        const int32_t d = ((object.sDriveDirection % 32) + 32) % 32;
        cx += float(int32_t(float(object.sSightWord) * dirX32[d]));
        cy += float(int32_t(float(object.sSightWord) * dirY32[d]));
    }
    x = int32_t(cx);
    y = int32_t(cy);
}

bool revealObjectSight(int32_t party, _OBJECT* object)
{
    if (!object || object->bDeleted || (object->lObjAttribs3 & kAttr3Inactive))
        return false;
    // Answers true although nothing is revealed; false is kept for deleted or inactive objects.
    if (!revealsFor(party, *object))
        return true;
    CFOWMap* map = partyFowMap(party);
    if (!map)
        return true;
    int32_t x = 0;
    int32_t y = 0;
    objectSightCentre(*object, x, y);
    map->revealCircle(kSightHoldCount, x, y, do_obj_getSightRadius(object), typeLong(object->sGroup, kColSeenOnly, 1) != 0);
    return true;
}

}  // namespace zq
