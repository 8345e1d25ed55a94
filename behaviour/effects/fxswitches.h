#pragma once
// Starting and stopping an object's type effects, emitters and particle emitters by their
// item-database column, the one-shot emitter burst, and the object's list of the effect objects
// its effects made. The host tells peers of each switch (970, 971, 980 to 983); a peer replays it.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Entries of an effect column: 18 values each; value 0 the weight (0: the entry belongs to the
// group of the entry before it), value 1 the effect code (0: nothing).
inline constexpr int32_t kFxEntryValues = 18;
// The column bases of the messages: the byte carries (column - base) modulo 256.
inline constexpr int32_t kFxColumnBase = 273;
inline constexpr int32_t kEmitterColumnBase = 283;
inline constexpr int32_t kParticleColumnBase = 511;

// Starts the effect of the object's type column: one weighted group of entries, each entry one
// effect object owned by the object. False when the type has no such column or it holds no entry.
// With record the host tells peers (970).
bool do_fx_start(_OBJECT* object, int32_t column, bool recordOnHost);
// Marks the object's live effects of the column for removal and drops them from its list; true
// when one was stopped. The host tells peers (971).
bool do_fx_stop(_OBJECT* object, int32_t column);
// The effect of (row, column) at a map point, with no owner; records nothing.
void do_fx_startAt(float x, float y, int32_t row, int32_t column);
// Whether one of the object's effects of the column still lives and is active.
bool do_fx_isRunning(const _OBJECT* object, int32_t column);

// The emitter of the column: on with the run value (-1 endless); already on, only the run value
// changes. The host tells peers (980) in both cases.
void do_emitter_start(int32_t column, _OBJECT* object, int32_t value);
// Off; false (and nothing sent) when it was off. The host tells peers (981).
bool do_emitter_stop(int32_t column, _OBJECT* object);
// One burst of the emitter, count × the particle density times, where the local player sees the
// object; peers are not told.
void do_emitter_strobe(_OBJECT* object, int32_t column, int32_t count);
// The particle emitter of the column (run value -2: one burst, which starts only where the object
// is on screen and seen by the local party; the host tells peers (982) also when it did not start).
void do_pemitter_start(int32_t column, _OBJECT* object, int32_t value);
bool do_pemitter_stop(int32_t column, _OBJECT* object);

// The message byte of a column, and back: base + byte, or base + byte - 256 where only that is a
// column of the family (emitter column 282 travels as 255); -1 when neither is.
uint8_t fxColumnByte(int32_t column, int32_t base);
int32_t emitterColumnFromByte(uint8_t byte);
int32_t particleColumnFromByte(uint8_t byte);

// The context the next effect starts read (the emitters set it around their starts and clear it).
// The position override replaces the owner's map point.
void setFxPositionOverride(bool on, float x = 0.0f, float y = 0.0f);
// The frame of the type's sprite list whose attachment offset moves the effect (-1 none), turned by
// the rotation (degrees, 0 none).
void setFxForcedFrame(int16_t frame, int16_t rotation);
// Added to the spawn point; z lifts it (height / 1.176 up the screen).
void setFxSpawnOffset(float x, float y, float z);
void clearFxContext();

// The attachment offset (tenths of map units) of a frame of a type's sprite list; false when the
// list has no such frame. The application installs the lookup at start-up (null: no frame has
// one).
using FxFrameOffsetLookup = bool (*)(int16_t type, int32_t frame, float& x, float& y, float& z);
void setFxFrameOffsetLookup(FxFrameOffsetLookup lookup);

// Where effect starts go: the effect layer (addOtao); tests install a recorder (null: addOtao).
using FxSpawner = bool (*)(int16_t x, int16_t y, uint16_t code, int32_t param);
void setFxSpawner(FxSpawner spawner);

// Forgets every object's effect list (level teardown).
void clearEffectLists();

}  // namespace zq
