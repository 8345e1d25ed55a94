#pragma once
// The type request gateway: numbered questions put to an object's type through its native request
// handler (item-database column 362), each answer read by the kind its code expects, and the
// three squad-action predicates built on requests 80, 81 and 82.

#include "behaviour/handlers/requestanswer.h"
#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Request codes the program asks.
enum RequestCode : int32_t {
    kReqApproachOffset = 1,
    kReqOpenDoor = 2,
    kReqCloseDoor = 3,
    kReqCommandForTarget = 4,
    kReqEnter = 6,
    kReqReservePlace = 7,
    kReqSecondApproach = 8,
    kReqHarvester = 9,
    kReqCommandForSelected = 10,
    kReqHeldAndQueuedCount = 11,
    kReqHeldCount = 12,
    kReqLeavingCount = 13,
    kReqPrepareRocket = 14,
    kReqActionStatus = 20,
    kReqRunAction = 21,
    kReqSquadAction = 30,
    kReqParameter = 40,
    kReqStopsShot = 60,
    kReqAbsorbHit1 = 61,
    kReqAbsorbHit2 = 62,
    kReqMustQueue = 80,
    kReqIsPossible = 81,
    kReqIsFinished = 82,
};

// The answer kind a request code expects; None for a code the gateway does not know.
RequestAnswer::Kind requestAnswerKind(int32_t code);

// Asks the object's type. None (reads 0) for a null object, a type without a request handler, a
// code the gateway does not know, or an answer of another kind than the code expects.
RequestAnswer do_obj_request(_OBJECT* object, _OBJECT* other, int32_t code, int32_t parameter);

// Requests 80, 81, 82 with parameter n: true when the answer is 0 or 1 (so also without handler).
bool do_obj_mustQueueAction(int32_t n, _OBJECT* object);
bool do_obj_isTypeAllowed(int32_t n, _OBJECT* object);
bool do_obj_isActionFinished(int32_t n, _OBJECT* object);

}  // namespace zq
