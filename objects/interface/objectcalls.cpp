// Object queries for the shell: no objects exist until the object store is part of the build.
#include "objects/interface/objectcalls.h"

#include "objects/orders/cmdgroups.h"
#include "objects/world/objectptrs.h"
#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

int32_t objectUid(const _OBJECT*)
{
    return -1;
}

int16_t objectParty(const _OBJECT*)
{
    return 0;
}

int32_t objectType(const _OBJECT*)
{
    return 0;
}

uint32_t objectTypeFlags(const _OBJECT*)
{
    return 0;
}

int32_t objectClass(const _OBJECT*)
{
    return 0;
}

float objectEnergy(const _OBJECT*)
{
    return 0.0f;
}

float objectMaxEnergy(const _OBJECT*)
{
    return 0.0f;
}

ObjectAnchor objectAnchor(const _OBJECT*)
{
    return {};
}

_OBJECT* objectByUid(int32_t)
{
    return nullptr;
}

char objectHotkeyLetter(const _OBJECT*)
{
    return 0;
}

int32_t objectTypeValue(const _OBJECT*, int32_t, int32_t)
{
    return 0;
}

std::vector<_OBJECT*> squadMembers(const _OBJECT* object)
{
    const _OBJECTPTRS* list = squadListOf(object);
    if (!list || getFirstObjectPtr(list) != object)
        return {};
    return objectPtrsMembers(list);
}

void setOperatingMode(_OBJECT* object, int32_t mode)
{
    setOperatingMode(mode, object);
}

bool callObjectHoverEnter(_OBJECT*)
{
    return false;
}

bool callObjectHoverLeave(_OBJECT*)
{
    return false;
}

int32_t gameEventCount()
{
    return 0;
}

ObjectAnchor gameEventPosition(int32_t)
{
    return {};
}

}  // namespace zq
