// The harvest and delivery programs of an extractor and the other work, attack and transport
// orders in their least form: each call is recorded and nothing is appended.
#include "commands/orders/groupcmdutils.h"

#include "objects/world/objectworld.h"

namespace zq {

namespace {

std::vector<RecordedWorkCall> g_workCalls;

void record(RecordedWorkCall::Kind kind, const _OBJECT* extractor, const _OBJECT* other, int32_t value, int32_t x = 0,
            int32_t y = 0, int32_t type = 0)
{
    RecordedWorkCall call{kind, {}, {}, value, x, y, type};
    setRefFromObject(call.extractor, extractor);
    setRefFromObject(call.other, other);
    if (g_workCalls.size() >= kRecordedWorkCalls)
        g_workCalls.erase(g_workCalls.begin());
    g_workCalls.push_back(call);
}

}  // namespace

void CGroupCmdUtils::addHarvest(_OBJECT* extractor, _OBJECT* resource, int32_t value)
{
    record(RecordedWorkCall::Harvest, extractor, resource, value);
}

void CGroupCmdUtils::addExtractorToStation(_OBJECT* extractor, _OBJECT* station, int32_t value)
{
    record(RecordedWorkCall::ToStation, extractor, station, value);
}

void CGroupCmdUtils::setNewTarget(_OBJECT* object, _OBJECT* target)
{
    record(RecordedWorkCall::NewTarget, object, target, 0);
}

_OBJECT* CGroupCmdUtils::addBuildBuilding(_OBJECT* object, uint32_t modifiers, int32_t buildingType, int32_t x,
                                          int32_t y, bool free)
{
    record(RecordedWorkCall::BuildBuilding, object, nullptr, int32_t(modifiers), x, y, buildingType);
    (void)free;
    return nullptr;
}

void CGroupCmdUtils::addContinueBuilding(_OBJECT* building, uint32_t modifiers, _OBJECT* object)
{
    record(RecordedWorkCall::ContinueBuilding, object, building, int32_t(modifiers));
}

void CGroupCmdUtils::addRepairUnit(_OBJECT* unit, uint32_t modifiers, _OBJECT* object)
{
    record(RecordedWorkCall::RepairUnit, object, unit, int32_t(modifiers));
}

void CGroupCmdUtils::addDeconstruct(uint32_t modifiers, _OBJECT* object, _OBJECT* building)
{
    record(RecordedWorkCall::Deconstruct, object, building, int32_t(modifiers));
}

void CGroupCmdUtils::addTransporterToUnits(int32_t x, int32_t y, uint32_t modifiers, _OBJECT* units,
                                           _OBJECT* transporter)
{
    record(RecordedWorkCall::TransporterToUnits, transporter, units, int32_t(modifiers), x, y);
}

void CGroupCmdUtils::addUnitsUnload(_OBJECT* transporter)
{
    record(RecordedWorkCall::UnitsUnload, transporter, nullptr, 0);
}

void CGroupCmdUtils::addEnterTransporter(_OBJECT* object, _OBJECT* transporter, uint32_t modifiers)
{
    record(RecordedWorkCall::EnterTransporter, object, transporter, int32_t(modifiers));
}

void CGroupCmdUtils::addEnterHub(_OBJECT* object, _OBJECT* hub, uint32_t modifiers)
{
    record(RecordedWorkCall::EnterHub, object, hub, int32_t(modifiers));
}

void CGroupCmdUtils::addNewTargets(_OBJECT* object, int32_t x, int32_t y, int32_t radius, int32_t type, int32_t party,
                                   bool withArea, uint32_t modifiers)
{
    record(RecordedWorkCall::NewTargets, object, nullptr, int32_t(modifiers), x, y, type);
    g_workCalls.back().radius = radius;
    g_workCalls.back().party = party;
    g_workCalls.back().withArea = withArea;
}

const std::vector<RecordedWorkCall>& recordedWorkCalls()
{
    return g_workCalls;
}

void clearRecordedWorkCalls()
{
    g_workCalls.clear();
}

}  // namespace zq
