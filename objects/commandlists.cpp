// Command groups, command and build lists, extension records (none yet).
#include "objects/commandlists.h"

namespace zq {

const _OBJECTPTRS* squadMemberList(const _OBJECT*)
{
    return nullptr;
}

bool groupHasOtherMembers(const _OBJECT*)
{
    return false;
}

void freeCommandList(_OBJECT* object)
{
    if (object)
        object->hCmdList = 0;
}

void refundAndFreeBuildList(_OBJECT* object)
{
    if (object)
        object->hBuildList = 0;
}

void clearExtensionFlag(_OBJECT*) {}

void deleteSecondRefSet(_OBJECT* object)
{
    if (object)
        object->hRefSets[1] = 0;
}

}  // namespace zq
