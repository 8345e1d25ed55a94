#pragma once
// The default update of standing objects (item-database classes 1, 4 and 5: buildings) and of
// light effect objects (class 6). A building places its tile-group pieces, enters the building
// grid, is built in state 41, and in state 2 runs its activity machine: idle, deploying its
// products, releasing them, standing guard, researching.

#include "objects/records/object.h"

#include <cstddef>
#include <cstdint>

namespace zq {

class CResString;

// Activities of the building machine (the activity code of the record).
inline constexpr int16_t kActivityIdle = 0;
inline constexpr int16_t kActivityClosing = 3;
inline constexpr int16_t kActivityReady = 4;
inline constexpr int16_t kActivityReleasing = 5;
inline constexpr int16_t kActivityDeployed = 7;
inline constexpr int16_t kActivityDeploying = 30;
inline constexpr int16_t kActivityUndeploying = 31;
inline constexpr int16_t kActivityStandDown = 1010;
inline constexpr int16_t kActivityResearch = 1014;
inline constexpr int16_t kActivityOpening = 1015;
// Events of the machine.
inline constexpr int32_t kEventDeployed = 320;
inline constexpr int32_t kEventUndeployed = 321;
inline constexpr int32_t kEventResearchDone = 389;
// The game event of a finished research.
inline constexpr int16_t kGameEventResearched = 3;
// The research timer (timer slot 1) and the research item under way (record view, i16).
inline constexpr int32_t kResearchTimer = 1;
inline constexpr size_t kResearchItemView = 542;

int16_t do_obj_getResearchItem(const _OBJECT* object);
void do_obj_setResearchItem(_OBJECT* object, int16_t item);
// A research item's period: its column 4 (s for the whole research) x 1000 / 100 ms.
int32_t researchPeriodMs(int32_t item);

// The update of classes 1, 4 and 5, every tick on every machine.
void do_obj_tickBuilding(_OBJECT* object);
// The update of class 6: the debris step, animation, emitters, timers and the tick event.
void do_obj_tickEffect(_OBJECT* object);
// The activity step of an active building (state 2).
void do_obj_stepActivity(_OBJECT* object, int32_t elapsed);

// The type's complex resource ("Complex_<group name>"), installed by the item-database loading;
// without a lookup buildings have none.
using TypeComplexLookup = CResString* (*)(int32_t type);
void setTypeComplexLookup(TypeComplexLookup lookup);
CResString* typeComplex(int32_t type);

}  // namespace zq
