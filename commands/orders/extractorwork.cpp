// The harvest and delivery programs of an extractor in their least form: each call is recorded
// and nothing is appended.
#include "commands/orders/groupcmdutils.h"

#include "objects/world/objectworld.h"

namespace zq {

namespace {

std::vector<RecordedWorkCall> g_workCalls;

void record(RecordedWorkCall::Kind kind, const _OBJECT* extractor, const _OBJECT* other, int32_t value)
{
    RecordedWorkCall call{kind, {}, {}, value};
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

const std::vector<RecordedWorkCall>& recordedWorkCalls()
{
    return g_workCalls;
}

void clearRecordedWorkCalls()
{
    g_workCalls.clear();
}

}  // namespace zq
