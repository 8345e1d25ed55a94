// Registering the object-message actions of the game.
#include "app/gamemessageactions.h"

#include "behaviour/eventactions.h"
#include "behaviour/mirroredsetters.h"
#include "commands/objectreplication.h"
#include "commands/objectstateactions.h"
#include "map/buildinggrid.h"

namespace zq {

// Hands the caller's dispatcher by reference to each group's registration function in turn, so the
// groups all register with the same object; a new group of message actions needs its own call
// here.
void RegisterGameMessageActions(CNetMsgDispatcher& dispatcher)
{
    RegisterObjectReplicationActions(dispatcher);
    RegisterObjectStateActions(dispatcher);
    RegisterObjectAttributeActions(dispatcher);
    RegisterEventActions(dispatcher);
    RegisterBuildGridMessageActions(dispatcher);
}

}  // namespace zq
