// The path changes a client's copy keeps until its movement reaches the host's date.
#include "objects/motion/heldpath.h"

#include "objects/motion/pathfollowing.h"
#include "objects/world/objectworld.h"

#include <algorithm>
#include <utility>

namespace zq {

namespace {

// The copy's held steps in the installed world; null when none wait (stale ones of an earlier
// object in the same record are dropped).
HeldPath* heldOf(const _OBJECT& object)
{
    HeldPaths& held = objectWorld().heldPaths;
    const auto it = held.find(object.sObjNr);
    if (it == held.end())
        return nullptr;
    if (it->second.uniqueId != object.lUniqueId || it->second.groups.empty()) {
        held.erase(it);
        return nullptr;
    }
    return &it->second;
}

// Whether game time a lies after b (the clock may wrap).
bool after(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) - uint32_t(b)) > 0;
}

}  // namespace

bool hasHeldPathSteps(const _OBJECT& object)
{
    return heldOf(object) != nullptr;
}

bool holdsPathChange(const _OBJECT& object, int32_t date)
{
    if (hasHeldPathSteps(object))
        return true;
    const bool moving = object.fSpeed > 0.0f || object.fWantedSpeed > 0.0f;
    return moving && after(date, object.lLastProcessTime);
}

bool holdsChangeAfterMovement(const _OBJECT& object, int32_t date)
{
    return hasHeldPathSteps(object) || after(date, object.lLastProcessTime);
}

bool holdPathStep(_OBJECT& object, int32_t date, HeldPathStep step)
{
    HeldPath* held = heldOf(object);
    if (!held) {
        held = &objectWorld().heldPaths[object.sObjNr];
        held->uniqueId = object.lUniqueId;
    }
    // A step never goes before one held already.
    if (!held->groups.empty() && !after(date, held->groups.back().date)) {
        held->groups.back().steps.push_back(std::move(step));
        return false;
    }
    held->groups.push_back({date, {}});
    held->groups.back().steps.push_back(std::move(step));
    return true;
}

void applyHeldPathSteps(_OBJECT& object, int32_t date)
{
    HeldPath* held = heldOf(object);
    if (!held)
        return;
    // The groups are taken out first: a step may reach code that asks for the held steps again.
    std::vector<HeldPathGroup> due;
    auto& groups = held->groups;
    const auto firstLater =
        std::find_if(groups.begin(), groups.end(), [&](const HeldPathGroup& g) { return after(g.date, date); });
    due.assign(std::make_move_iterator(groups.begin()), std::make_move_iterator(firstLater));
    groups.erase(groups.begin(), firstLater);
    if (groups.empty())
        objectWorld().heldPaths.erase(object.sObjNr);
    for (const HeldPathGroup& group : due)
        for (const HeldPathStep& step : group.steps)
            applyPathStep(object, step);
}

void applyAllHeldPathSteps(_OBJECT& object)
{
    HeldPath* held = heldOf(object);
    if (held && !held->groups.empty())
        applyHeldPathSteps(object, held->groups.back().date);
}

void forgetHeldPathSteps(_OBJECT& object)
{
    objectWorld().heldPaths.erase(object.sObjNr);
}

void applyPathStep(_OBJECT& object, const HeldPathStep& step)
{
    switch (step.kind) {
    case HeldPathStep::Kind::Clear:
        do_obj_clearPath(object, false);
        break;
    case HeldPathStep::Kind::Points:
        do_obj_setNavPoints(object, step.points);
        break;
    case HeldPathStep::Kind::Position:
        do_obj_setPathPosition(object, step.remaining, step.speed);
        break;
    case HeldPathStep::Kind::SpeedFactor:
        object.fGpeSpeedFactor = step.speed;
        break;
    case HeldPathStep::Kind::Cut:
        if (!step.points.empty() && step.count > 0 && step.count <= object.sPathIndex)
            do_obj_applyCutPath(object, step.count, step.points.front().x, step.points.front().y);
        break;
    }
}

void do_obj_setPathPosition(_OBJECT& object, float remaining, float speed)
{
    // The length travels as whole units cut off (and a client measures the path's segments in whole
    // units): a copy less than a unit farther from the end is where the host's object is.
    const float own = do_obj_getPathRemain(object);
    if (own >= remaining + kPathPositionResolution)
        do_obj_advanceAlongPath(object, own - remaining);
    object.fSpeed = speed;
}

}  // namespace zq
