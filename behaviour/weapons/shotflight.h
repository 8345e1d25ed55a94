#pragma once
// Shot and debris flight: the set-up of a new shot, its straight, ballistic and rocket flight each
// tick with the hit test at its target, instant lines and lasers, the laser impact and the motion
// of debris.

#include "objects/records/object.h"

#include <cstdint>
#include <vector>

namespace zq {

// Where a flying object keeps its flight in the record. The flight point holds y doubled (the
// ground plane is drawn at half height); the map point is (x, y / 2) and z the height.
inline constexpr int32_t kFlightX = 0;           // fFlight[0..2]: flight point x, y (doubled), z
inline constexpr int32_t kFlightY = 1;
inline constexpr int32_t kFlightZ = 2;
inline constexpr int32_t kFlightDirX = 3;        // fFlight[3..5]: direction (straight: unit) or velocity
inline constexpr int32_t kFlightDirY = 4;
inline constexpr int32_t kFlightDirZ = 5;
inline constexpr int32_t kFlightCurvature = 6;   // shots: curvature; debris: gravity
inline constexpr int32_t kFlightHeightOffset = 7;// shots: height offset; debris: bounce factor
inline constexpr int32_t kFlightHeightSlope = 8; // shots: height slope; debris: speed-change rate

// Further shot words: the target point is fAim (y doubled), the target reference orderTarget, the
// launcher parentRef, the gfx point to aim at sFirePointIndex, the damage sShotDamage, the
// travelled distance fFlown, the distance at the last piercing hit fFlownAtHit.
inline int16_t& shotSpecialImpact(_OBJECT& shot) { return shot.sHandlerWord; }
inline int16_t& shotRocketFalling(_OBJECT& shot) { return shot.sActivity; }
inline float& missileProgress(_OBJECT& shot) { return shot.fProgress; }
inline float& missileTotalDistance(_OBJECT& shot) { return shot.fPathSpeedLimit; }
inline int16_t shotImpactKind(const _OBJECT& shot) { return readRecordView<int16_t>(shot, kShotImpactKind); }
inline void setShotImpactKind(_OBJECT& shot, int16_t kind) { writeRecordView(shot, kShotImpactKind, kind); }
inline int16_t shotPierceHits(const _OBJECT& shot) { return readRecordView<int16_t>(shot, kShotPierceHits); }
inline void setShotPierceHits(_OBJECT& shot, int16_t hits) { writeRecordView(shot, kShotPierceHits, hits); }

// Further debris words: speed fSpeed, travelled distance fFlown, age lCounter.
inline float& debrisSecondRate(_OBJECT& debris) { return debris.fWantedSpeed; }
inline int16_t& debrisTargetSpeed(_OBJECT& debris) { return debris.sHandlerWord; }
inline int32_t& debrisLifetime(_OBJECT& debris) { return debris.lActivityPeriod; }
inline int32_t& debrisTurnDistance(_OBJECT& debris) { return debris.lActivityCounter; }
inline int16_t& debrisTurnSpread(_OBJECT& debris) { return debris.sActivity; }
inline uint8_t& debrisVanishOnGround(_OBJECT& debris) { return debris.cLoadByte; }
inline uint8_t& debrisLanded(_OBJECT& debris) { return debris.cPulsePhase; }
inline int16_t& debris3D(_OBJECT& debris) { return debris.sNextActivity; }

// Shot type columns.
inline constexpr int16_t kColShotFlightSpeed = 2;
inline constexpr int16_t kColShotAcceleration = 14;  // straight: acceleration; ballistic, rocket: gravity
inline constexpr int16_t kColHitRadius = 35;
inline constexpr int16_t kColShotDamage = 128;
inline constexpr int16_t kColShotRange = 129;
inline constexpr int16_t kColHitKind = 138;          // 2 instant line (piercing), 3 laser (sweeping)
inline constexpr int16_t kColFlightKind = 327;
inline constexpr int16_t kColFlightRange = 568;

// Flight kinds (column 327).
inline constexpr int32_t kFlightBallistic = 2;
inline constexpr int32_t kFlightNone = 4;
inline constexpr int32_t kFlightRocket = 5;
inline constexpr int32_t kFlightKindsEnd = 7;  // 7 and more: no flight step
// Hit kinds (column 138).
inline constexpr int32_t kHitPiercing = 2;
inline constexpr int32_t kHitSweeping = 3;

// The state words of shots.
inline constexpr int16_t kShotStateCreated = 22;
inline constexpr int16_t kShotStateFlying = 3;

// Events.
inline constexpr int32_t kEventShotStart = 299;
inline constexpr int32_t kEventRocketTurn = 384;
inline constexpr int32_t kEventRocketRising = 318;
inline constexpr int32_t kEventRocketFalling = 319;

// The rocket turns at this height.
inline constexpr float kRocketTurnHeight = 2048.0f;
// The flight of the shots bound by name ends after this distance.
inline constexpr float kNamedShotRange = 2000.0f;

// Sets up a shot right after its object was created (by the launch on the host, by the shot
// message on a client).
void do_shot_init(_OBJECT* shot);
// The bonus factor of the launcher's race: 1 + settings column 482 (race 1) or 484 (race 3) while
// the launcher's group has its bonus flag, else 1.
float do_shot_damageFactor(_OBJECT* shot);

// One tick of flight; true when the flight ended this tick.
bool do_shot_stepStraight(_OBJECT* shot);
bool do_shot_stepBallistic(_OBJECT* shot);
bool do_shot_stepRocket(_OBJECT* shot);
// Straight flight that ends after `range` units (the type's range for do_shot_stepStraight). A
// named shot (machine-gun, test shot, little missile) that passes its target hits at the point of
// its step nearest to the target's centre, and its ground hit near a building stays a ground hit.
bool stepStraightWithin(_OBJECT* shot, float range, bool named = false);

// The laser impact on the object (kind 1..3: dme entry and effect; the host tells the clients).
void do_shot_laserImpact(int32_t kind, _OBJECT* object);
// The same with the shot's impact kind on its target.
void do_shot_laserImpactOfShot(_OBJECT* shot);

// Sets the flight point of a shot to the map point (x, y), its height kept (a host's correction).
void do_shot_setFlightPoint(_OBJECT* shot, float x, float y);
// Stores the flight point as the object's position and heights.
void storeFlightPosition(_OBJECT& object);

// One tick of debris motion; true when the removal flag was set.
bool do_debris_step(_OBJECT* debris);
bool do_debris_step3D(_OBJECT* debris);
// A debris object of the type at the flight point (x, y doubled, z); null when it lies off view
// (types without column 559) or no record is free.
_OBJECT* do_debris_create(float x, float y, float z, int16_t type, int32_t angle, float vz, int32_t tilt,
                          float speed, float speedChangeRate, int16_t targetSpeed, int32_t turnDistance,
                          int16_t mode3D);

// What the flight handed to the impact and the hits it dealt, newest last; tests clear and read
// it. Kept short: a running game never lets it grow past a few thousand entries.
struct ShotImpactRecord {
    int16_t shot = -1;
    int16_t target = -1;  // hits: the object hit; impacts: -1
    int32_t x = 0;
    int32_t y3 = 0;
    int32_t z = 0;
    bool hitTarget = false;
    bool hitGround = false;
    int16_t damage = 0;   // hits: the shot's damage word at the hit
    bool isHit = false;
};
std::vector<ShotImpactRecord>& shotImpactRecords();
// The impact of the shot at the point (objectImpact), recorded.
void shotImpact(_OBJECT* shot, int32_t x, int32_t y3, int32_t z, bool hitTarget, bool hitGround);
// A hit of the shot on the object (hitTargetObject), recorded.
bool shotHit(_OBJECT* shot, _OBJECT* object);

}  // namespace zq
