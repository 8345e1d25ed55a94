#pragma once
// Extractor automation: an extractor that stands idle decides by itself whether to deliver its
// load to a station of its party, to look for such a station, to go on harvesting or to step
// aside; its type handler drives it through the work timer (1) and the step-aside timer (6).

#include "objects/records/object.h"

#include <array>
#include <cstdint>

namespace zq {

// The extractor references (extractorRefs) and the load words (special counters 3..6).
inline constexpr int32_t kExtractorLastResource = 0;
inline constexpr int32_t kExtractorRememberedResource = 1;
inline constexpr int32_t kExtractorLastStation = 2;
inline constexpr int32_t kExtractorRememberedStation = 3;
inline constexpr int32_t kExtractorLoadKinds = 4;  // yellow, blue, red, green
inline constexpr int32_t kExtractorFirstLoadCounter = 3;
inline constexpr int32_t kExtractorWorkTimer = 1;
inline constexpr int32_t kExtractorStepAsideTimer = 6;
inline constexpr int32_t kExtractorStepAsideMs = 4000;
inline constexpr int32_t kExtractorWorkMs = 2000;
// Map units an extractor steps toward the map's centre.
inline constexpr float kExtractorStepAside = 128.0f;

// Load word of kind 0..3 (yellow, blue, red, green); 0 outside.
int16_t extractorLoad(const _OBJECT& extractor, int32_t kind);
// Lowers the resource's energy by the amount (a negative amount raises it), kept within 0 and
// 65535; the host tells its clients the new energy, so their copies of the field show what is left.
void do_resource_take(_OBJECT& resource, int32_t amount);
void setExtractorLoad(_OBJECT& extractor, int32_t kind, int16_t amount);

// The decision of an idle extractor (run on its work timer).
void do_extractor_idleStep(_OBJECT* extractor);
// Whether its party's main network has room (fill ratio below 1) for some kind it carries.
bool do_extractor_networkCanTake(const _OBJECT* extractor);
// Remembers the resolving last resource and station, orders a move to (x, y) and starts the
// step-aside timer (4000 ms, repeating, not mirrored).
void do_extractor_goToPoint(_OBJECT* extractor, int32_t x, int32_t y);
// Each load word over the capacity (column 346 value 0), in load order. With capacity 0 a carried
// kind counts as full (1) and an empty one as 0.
std::array<float, 4> do_extractor_getLoadRatios(const _OBJECT* extractor);
// Steps 128 map units toward the map's centre (toward +y from the centre itself).
void do_extractor_stepAside(_OBJECT* extractor);
// Leaves the station's and the resource's reference vector 2, forgets every reference, sets the
// activity word to 1 and stops timers 1 and 6.
void do_extractor_releaseLinks(_OBJECT* extractor);
// For the debug overlay: not in a squad of several, and the last resource or station resolves.
bool do_extractor_isLinked(const _OBJECT* extractor);

// The extractor type's native event handler evtHuExtractor (behaviour/handlers/handlers.h) lives
// in extractor.cpp: the entry event starts the work timer (2000 ms), the work timer runs the idle
// step, the step-aside timer returns to the remembered links, events 577 and 578 release them.

}  // namespace zq
