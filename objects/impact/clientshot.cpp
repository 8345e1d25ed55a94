// A client's copy of a shot the host launched.
#include "objects/impact/clientshot.h"

#include "behaviour/weapons/shotflight.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"

namespace zq {

namespace {

// The slots of the shot flight words: start point, direction, gravity, height offset and slope.
enum ClientFlightSlot { kAtX, kAtY3, kAtZ, kAlongX, kAlongY, kAlongZ, kGravity, kOffset, kSlope };

}  // namespace

_OBJECT* createClientShot(int16_t type, int16_t hostObjNr, const ClientShotFlight& flight)
{
    _OBJECT* shot = createMainObject(objectWorld(), 0, type, int16_t(flight.x), int16_t(flight.y3 * 0.5f));
    if (!shot)
        return nullptr;
    shot->sHostObjNr = hostObjNr;
    shot->sDriveDirection = shot->sDriveDirectionWanted = flight.direction;
    shot->sAimDirection = shot->sAimDirectionWanted = flight.direction;
    // The map point lies under the 3-D point: the height is the point's z.
    shot->fSubX = flight.x - float(shot->sAnchorX);
    shot->fSubY = flight.y3 * 0.5f - float(shot->sAnchorY);
    shot->fHeight = flight.z;
    shot->sHeight = int16_t(flight.z);
    shot->fFlight[kAtX] = flight.x;
    shot->fFlight[kAtY3] = flight.y3;
    shot->fFlight[kAtZ] = flight.z;
    shot->fFlight[kAlongX] = flight.dx;
    shot->fFlight[kAlongY] = flight.dy;
    shot->fFlight[kAlongZ] = flight.dz;
    shot->fFlight[kGravity] = flight.gravity;
    shot->fFlight[kOffset] = flight.heightOffset;
    shot->fFlight[kSlope] = flight.heightSlope;
    shot->sState = kStateShotCreated;
    // Word 3 starts clear; only the grid filings stay true to the grids that hold the record.
    shot->lObjAttribs3 &= kAttr3InPartyGrid | kAttr3InFurtherGrid | kAttr3InOpsIdGrid;
    do_shot_init(shot);
    return shot;
}

}  // namespace zq
