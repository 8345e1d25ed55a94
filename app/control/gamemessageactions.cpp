// Registering the object-message actions of the game.
#include "app/control/gamemessageactions.h"

#include "behaviour/events/eventactions.h"
#include "behaviour/state/mirroredsetters.h"
#include "commands/replication/objectreplication.h"
#include "commands/replication/objectstateactions.h"
#include "map/buildgrid/buildinggrid.h"

namespace zq {

// Hands the one dispatcher to five family functions in turn and keeps no state of its own, so a
// further message family takes effect at start-up once its registration call stands here.
void RegisterGameMessageActions(CNetMsgDispatcher& dispatcher)
{
    RegisterObjectReplicationActions(dispatcher);
    RegisterObjectStateActions(dispatcher);
    RegisterObjectAttributeActions(dispatcher);
    RegisterEventActions(dispatcher);
    RegisterBuildGridMessageActions(dispatcher);
}

}  // namespace zq
