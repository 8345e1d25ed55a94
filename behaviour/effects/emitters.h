#pragma once
// An object's emitter banks as they run each frame: twelve effect emitters that start a type effect
// at their rate or along the movement line, and five particle emitters that throw debris particles
// around the object's gfx points. The slot columns of both banks, and the global particle density
// that scales every rate and count (developer variable 542, in hundredths).

#include "objects/records/object.h"
#include "zqgen_lib/itemdb/idbcell.h"

#include <cstdint>

namespace zq {

// The item-database column of effect slot 0..11 (283, 291, 290, 289, 288, 287, 286, 285, 284, 282,
// 461, 462); any other slot gives the first slot's column.
int32_t emitterColumnOf(int32_t slot);
// The effect slot 0..11 of a column; -1 for any other column.
int32_t emitterSlotOf(int32_t column);
// The particle slot 0..4 of the first column of a particle slot (511, 515, 519, 543, 544); -1 for
// any other column.
int32_t particleEmitterSlotOf(int32_t column);
// Column 0..3 of particle slot 0..4 (slot 4 reads 543, 547, 546, 545); 0 outside.
int32_t particleColumnOf(int32_t slot, int32_t n);

// The particle density: 1.0 at start, developer variable 542 / 100.
float particleDensity();

// Whether the object's emitters stay silent for the local player: they obey the party relations
// (lObjAttribs3 bit 23) and the object's party is hostile towards the local party.
bool emittersSilenced(const _OBJECT& object);

// The per-frame steps of the object's emitters and particle emitters over ms (the callers run them
// only while the object is on screen, with the frame time capped).
void do_obj_stepEmitters(_OBJECT* object, int32_t ms);
void do_obj_stepParticleEmitters(_OBJECT* object, int32_t ms);

// Three floats of a particle burst.
struct ParticleVec {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// One burst of a particle slot: debris particles at each gfx point of the list (the object's gfx
// points plus offset, turned by the angle), placed around base + attach by the second column's
// pattern, spread by (spreadX, spreadY), of the third column's weighted variants, bent towards the
// fourth column's bias.
void do_obj_spawnParticles(_OBJECT* object, const ParticleVec& base, const ParticleVec& offset, int32_t angle,
                           int32_t spreadX, int32_t spreadY, const ParticleVec& attach, const CIDbCell* points,
                           const CIDbCell* second, const CIDbCell* third, const CIDbCell* fourth);

// Where particles go: the debris store (do_debris_create's arguments); tests install a recorder
// (null: the debris store).
using ParticleSink = _OBJECT* (*)(float x, float y, float z, int16_t type, int32_t angle, float vz, int32_t tilt,
                                  float speed, float speedChangeRate, int16_t targetSpeed, int32_t turnDistance,
                                  int16_t mode3D);
void setParticleSink(ParticleSink sink);

// The left-over distances of the line ways (one per slot number, shared by effect slot n and
// particle slot n) back to 0: the level start clears them.
void resetEmitterLineDistances();

}  // namespace zq
