#pragma once
// The micro-AI switch of a squad: its defensive and offensive delays and the micro-AI ticker of
// the extension record (the step that uses them belongs to the default unit update).

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline constexpr uint32_t kObjExtMicroAiDue = 1u << 7;

enum MicroAiMode : int32_t { kMicroAiOff = 0, kMicroAiDefensive = 1, kMicroAiOffensive = 2 };

void do_obj_enableMicroAi(_OBJECT* object, int32_t defensiveMs, int32_t offensiveMs);
void do_obj_disableMicroAi(_OBJECT* object);
int32_t do_obj_getMicroAiMode(const _OBJECT* object);

}  // namespace zq
