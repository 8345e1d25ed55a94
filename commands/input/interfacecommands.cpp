// The interface commands built so far and the interface state they share.
#include "commands/input/interfacecommands.h"

#include "commands/orders/groupcmdutils.h"
#include "objects/messages/objectmessages.h"

namespace zq {

InterfaceState& interfaceState()
{
    static InterfaceState state;
    return state;
}

int16_t ITIF_ExtractorToStation(_OBJECT*, int32_t, int32_t, int32_t)
{
    return 0;
}

int16_t ITIF_NewFactoryObjectsDestination(_OBJECT*, int32_t, int32_t, int32_t)
{
    return 0;
}

int16_t ITIF_NewFountainToOccupy(_OBJECT*, int32_t, int32_t, int32_t)
{
    return 0;
}

int16_t ITIF_SetFormationKind(_OBJECT* object, int32_t kind, int32_t flags)
{
    if (flags != kItifExecute)
        return 0;
    interfaceState().pendingMouseCommand = kMouseCmdNone;
    if (!objectsOnClient())
        CGroupCmdUtils::setFormationKind(object, kind);
    return 0;
}

}  // namespace zq
