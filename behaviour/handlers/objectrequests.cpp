// The type request gateway and the squad-action predicates.
#include "behaviour/handlers/objectrequests.h"

#include "behaviour/handlers/handlers.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/itemdb/handlertable.h"

namespace zq {

namespace {

using Kind = RequestAnswer::Kind;

// Passes numbered requests to the handler of an object's type and lets an answer through only if
// its kind suits the code. do_obj_request finds the handler, calls it and turns an unsuitable
// answer into none, using the table in requestAnswerKind. The three predicates go through the same
// gateway and reduce the integer to yes or no.
bool answerFits(int32_t code, const RequestAnswer& answer)
{
    const Kind expected = requestAnswerKind(code);
    if (expected == Kind::None || answer.isNone())
        return false;
    // A parameter request may be answered with an integer, a float or a colour, so the single kind
    // in the table is not enough for it.
    if (code == kReqParameter)
        return answer.kind() == Kind::Integer || answer.kind() == Kind::Float || answer.kind() == Kind::Colour;
    return answer.kind() == expected;
}

// 0 or 1: true; -1 or above 1: false.
bool readsAsYes(int32_t code, int32_t n, _OBJECT* object)
{
    // A null object, a missing handler or an unsuitable answer yields none, which reads as 0 and
    // therefore as yes. A handler has to answer with something like -1 or 2 to say no.
    const int32_t answer = do_obj_request(object, nullptr, code, n).asInteger();
    return answer == 0 || answer == 1;
}

}  // namespace

// A new request code must be entered here as well, since the default makes the gateway discard its
// answers.
RequestAnswer::Kind requestAnswerKind(int32_t code)
{
    switch (code) {
    case kReqApproachOffset:
    case kReqSecondApproach:
        return Kind::PointPair;
    case kReqCommandForTarget:
    case kReqCommandForSelected:
        return Kind::Command;
    case kReqOpenDoor:
    case kReqCloseDoor:
    case kReqEnter:
    case kReqReservePlace:
    case kReqHarvester:
    case kReqHeldAndQueuedCount:
    case kReqHeldCount:
    case kReqLeavingCount:
    case kReqPrepareRocket:
    case kReqActionStatus:
    case kReqRunAction:
    case kReqSquadAction:
    case kReqParameter:
    case kReqStopsShot:
    case kReqAbsorbHit1:
    case kReqAbsorbHit2:
    case kReqMustQueue:
    case kReqIsPossible:
    case kReqIsFinished:
        return Kind::Integer;
    default:
        return Kind::None;
    }
}

RequestAnswer do_obj_request(_OBJECT* object, _OBJECT* other, int32_t code, int32_t parameter)
{
    if (!object)
        return RequestAnswer::none();
    const int32_t handle = typeLong(object->sGroup, kColRequestHandler);
    // A handle of 0 or less means the type has no handler, and the lookup asks for the request
    // kind specifically.
    RequestHandler* handler =
        handle > 0 ? handlerAs<RequestHandler>(handlerTable().find(handle), HandlerKind::Request) : nullptr;
    if (!handler)
        return RequestAnswer::none();
    const RequestAnswer answer = handler(object, other, code, parameter);
    return answerFits(code, answer) ? answer : RequestAnswer::none();
}

bool do_obj_mustQueueAction(int32_t n, _OBJECT* object)
{
    return readsAsYes(kReqMustQueue, n, object);
}

bool do_obj_isTypeAllowed(int32_t n, _OBJECT* object)
{
    return readsAsYes(kReqIsPossible, n, object);
}

bool do_obj_isActionFinished(int32_t n, _OBJECT* object)
{
    return readsAsYes(kReqIsFinished, n, object);
}

}  // namespace zq
