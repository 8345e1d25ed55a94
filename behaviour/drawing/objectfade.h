#pragma once
// The fade value with which objects appear and vanish under the fog of war (0 hidden, 1 fully
// shown), stepped by the drawing handlers each frame by the game clock's step.

#include "objects/records/object.h"

namespace zq {

inline constexpr float kSightFadeMs = 1500.0f;
inline constexpr float kFogFadeMs = 250.0f;
inline constexpr int16_t kColAlwaysShown = 524;

// Units: shown at once without the local party's fog map or with column 524; else fading in
// while the local party sees the object and out otherwise, over 1.5 s.
void do_obj_fadeBySight(_OBJECT* object);
// Shots: fading out over 0.25 s while the local party's fog is dark at the draw point, in otherwise.
void do_obj_fadeByFog(_OBJECT* object);
// Effects: the same with the never-explored test.
void do_obj_fadeByExploration(_OBJECT* object);
// Emitters: the launcher's fade value while the launcher lives, else as a shot.
void do_obj_fadeLikeLauncher(_OBJECT* object);

}  // namespace zq
