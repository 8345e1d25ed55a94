#pragma once
// Collision avoidance of moving units: twice a second a driving unit looks at the units around it
// and, when it must give way to one it would hit, caps its speed with the avoidance speed limit.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Item-database columns: the avoidance radius (value 0) and the highest yielding speed (value 0).
inline constexpr int16_t kColAvoidRadius = 25;
inline constexpr int16_t kColYieldSpeed = 16;

// lObjAttribs1 bit 28: the unit stands idle and takes no part in the avoidance.
inline constexpr uint32_t kAttr1IdleForAvoidance = 1u << 28;
// lObjAttribs2 bit 16: two units that both carry it do not avoid each other.
inline constexpr uint32_t kAttr2NoMutualAvoidance = 1u << 16;

inline constexpr int32_t kAvoidPeriod = 500;        // ms between two looks
inline constexpr int32_t kAvoidSearchRadius = 512;  // map units around the unit
inline constexpr float kAvoidNoYield = 10000.0f;    // the cap before any unit was found
inline constexpr float kAvoidMinimumSpeed = 5.0f;   // a yielding unit never goes slower
inline constexpr int32_t kAvoidHeightDifference = 10;
inline constexpr int32_t kAvoidAwayLimit = 8;       // a unit this far off the drive direction is behind
inline constexpr int32_t kAvoidHeadOnLimit = 4;     // two units heading this close at each other
inline constexpr int32_t kNearDestinationDistance = 200;
// Two units of equal rank coming head-on turn aside by both collision radii and this margin; the
// other counts as straight ahead within this many units of the unit's way.
inline constexpr float kTurnAsideMargin = 8.0f;
inline constexpr float kTurnAsideStraight = 2.0f;
// Units coming head-on are looked at as far ahead as both drive in this time (two look periods).
inline constexpr float kHeadOnLookAheadSeconds = 1.0f;
// Attribute-grid bits a unit cannot cross when it turns aside.
inline constexpr uint32_t kBlockingGround = (1u << 25) | (1u << 31);

// One avoidance step of the unit update (host and single play).
void do_obj_avoidCollisions(_OBJECT* object);
// Tests: the look predicts every candidate that passes the cheap tests, also those whose
// prediction cannot change its choice (the plain look, to compare with).
void setAvoidanceEveryPrediction(bool on);
// The unit has path points and stands within 200 units of its destination (point 0).
bool do_obj_isNearDestination(const _OBJECT* object);

}  // namespace zq
