#pragma once
// An object's preferred target and preferred target group, kept in its extension record. On a
// client without force a setter only asks the host; otherwise it stores the value, and the host
// mirrors it to the clients.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline constexpr int32_t kEventPreferredTargetGroup = 536;

// Fires event 536 on the object first, then stores the group.
void do_obj_setPreferredTargetGroup(int16_t group, _OBJECT* object, bool force);
// Stores the target (null: none).
void do_obj_setPreferredTarget(const _OBJECT* target, _OBJECT* object, bool force);

}  // namespace zq
