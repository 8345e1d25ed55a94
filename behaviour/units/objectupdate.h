#pragma once
// The default update of units: do_obj_tick runs on every machine and advances an object's clocks,
// movement, timers and visual state; do_obj_tickBehaviour runs on the host path only and takes
// its decisions (command steps, avoidance, firing, state steps).

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Events of the update.
inline constexpr int32_t kEventToxinDme = 352;
inline constexpr int32_t kEventStorageOn = 312;
inline constexpr int32_t kEventStorageOff = 311;
// The dead body's death dme and the one queued behind it.
inline constexpr int16_t kDmeDying = 343;
// Emitter steps never see more than this many ms.
inline constexpr int32_t kEmitterStepCap = 250;

void do_obj_tick(_OBJECT* object);
void do_obj_tickBehaviour(_OBJECT* object);

// Toxin damage once a second: every whole 100 of toxin counts a halving share of the strength.
void do_obj_tickToxin(_OBJECT* object);
// The displayed energy takes a higher energy at once and drains toward a lower one.
void do_obj_tickEnergyBar(_OBJECT* object);
// A dead object's drift and its removal once its death dme has run out.
void do_obj_tickDead(_OBJECT* object, int32_t elapsed);
// The once-a-second checks and the micro-AI ticker.
void do_obj_tickChecks(_OBJECT* object);
// The operating-mode switch: a requested switch starts (lObjAttribs3 bit 8 without stopping, bit 9
// with), a running one takes its step; then the animation counters' step.
void do_obj_tickAnimRequests(_OBJECT* object);
// Chooses the wanted height and mirrors a change (513).
void do_obj_updateHeightWanted(_OBJECT* object);
// Turns an idle object across (column 363) or against (column 424) its heading.
void do_obj_idleFacing(_OBJECT* object);

// The reload counter after elapsed ms: 0 while lObjAttribs3 bit 21 holds it, else capped at the
// weapon's reload time.
void do_obj_stepReload(_OBJECT* object, int32_t elapsed);
// A client's aim step: toward the linked object (its position becomes the aim point) unless it is
// flagged for removal or the weapon's fire mode (column 327) is 2; else toward the wanted direction.
void do_obj_clientAim(_OBJECT* object, int32_t elapsed);

// The debug object whose movement the "]]]" lines trace (-1 none), and the trace start time.
void debugSetObject(int16_t objNr);
int16_t debugObject();
void setTraceStart(int32_t time);
int32_t traceStart();
// The object the update runs for (null outside an update).
_OBJECT* currentUpdateObject();
void setCurrentUpdateObject(_OBJECT* object);

}  // namespace zq
