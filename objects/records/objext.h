#pragma once
// The extension record of an object or of a whole command group: the group's GPE table, the squad
// values scripts see, heading, last position, member count and last member. Members of a group
// name the same record by handle; it is created on demand and freed when detached.

#include "objects/records/object.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace zq {

struct _OBJECTPTRS;

struct _OBJEXT {
    uint8_t gpeTable[80];       // 0: the group's GPE table
    int32_t sq_iImpulseId;      // 80
    int32_t sq_iBattleZoneId;   // 84
    int32_t sq_iState;          // 88
    int32_t sq_iPriority;       // 92: 100 at creation
    int32_t sq_iPurpose;        // 96
    int32_t lDefensiveDelay;    // 100: micro-AI delays (ms)
    int32_t lOffensiveDelay;    // 104
    int16_t sGroundTargetX;     // 108: the group's ground target
    int16_t sGroundTargetY;     // 110
    int32_t lWord112;           // 112
    int16_t sGroundTargetRadius;// 116: 0 no ground target
    int16_t sGroundLineX;       // 118: the group's ground line (x, y, third value)
    int16_t sWord120;           // 120: type of the last target the micro-AI moved against
    int16_t sPreferredTargetType; // 122
    int32_t lWord124;           // 124: opsid of the group's (micro-AI) target, -1 none
    uint32_t lFlags;            // 128
    int16_t sFormationKind;     // 132
    int16_t sFormationWidth;    // 134: units per rank of the squad's formation
    _ticker microAiTicker;      // 136
    int16_t sMemberCount;       // 148: -12 detached
    int16_t sGroundLineY;       // 150
    int32_t lWord152;           // 152
    int16_t sAngle;             // 156
    int16_t sGroundLineValue;   // 158
    int32_t lLastPosX;          // 160
    int32_t lLastPosY;          // 164
    _REFOBJ lastMember;         // 168
    _REFOBJ preferredTarget;    // 176
    int32_t lTime;              // 184
    int32_t lSettleTime;        // 188
};

static_assert(std::is_standard_layout_v<_OBJEXT> && std::is_trivially_copyable_v<_OBJEXT>);
static_assert(sizeof(_OBJEXT) == 192);
static_assert(offsetof(_OBJEXT, sq_iImpulseId) == 80 && offsetof(_OBJEXT, sq_iPriority) == 92);
static_assert(offsetof(_OBJEXT, sq_iPurpose) == 96 && offsetof(_OBJEXT, sGroundTargetX) == 108);
static_assert(offsetof(_OBJEXT, lWord112) == 112 && offsetof(_OBJEXT, sGroundTargetRadius) == 116);
static_assert(offsetof(_OBJEXT, sGroundLineX) == 118 && offsetof(_OBJEXT, sGroundLineY) == 150);
static_assert(offsetof(_OBJEXT, sGroundLineValue) == 158);
static_assert(offsetof(_OBJEXT, sWord120) == 120 && offsetof(_OBJEXT, sPreferredTargetType) == 122);
static_assert(offsetof(_OBJEXT, lWord124) == 124 && offsetof(_OBJEXT, lFlags) == 128);
static_assert(offsetof(_OBJEXT, sFormationKind) == 132 && offsetof(_OBJEXT, sMemberCount) == 148);
static_assert(offsetof(_OBJEXT, lWord152) == 152 && offsetof(_OBJEXT, sAngle) == 156);
static_assert(offsetof(_OBJEXT, lLastPosX) == 160 && offsetof(_OBJEXT, lLastPosY) == 164);
static_assert(offsetof(_OBJEXT, lastMember) == 168 && offsetof(_OBJEXT, preferredTarget) == 176);
static_assert(offsetof(_OBJEXT, lTime) == 184 && offsetof(_OBJEXT, lSettleTime) == 188);
static_assert(offsetof(_OBJEXT, lDefensiveDelay) == 100 && offsetof(_OBJEXT, microAiTicker) == 136);

inline constexpr int16_t kObjExtDetached = -12;
inline constexpr int32_t kObjExtStartPriority = 100;
inline constexpr int16_t kObjExtNoRecordAngle = 90;

// Flag bits of the record.
inline constexpr uint32_t kObjExtHasCol102Member = 1u << 0;
inline constexpr uint32_t kObjExtSettling = 1u << 1;
inline constexpr uint32_t kObjExtMemberLeft = 1u << 2;
inline constexpr uint32_t kObjExtBonusBits = 7u << 17;
inline constexpr uint32_t kObjExtFormationBits = 3u << 30;

// The record an object points to; null without one (or for a stale handle).
_OBJEXT* objExtOf(const _OBJECT* object);
// The squad member list of an object; null outside any group.
_OBJECTPTRS* squadListOf(const _OBJECT* object);
// The members of the object's group in order, or the object alone.
std::vector<_OBJECT*> squadMembersOrSelf(_OBJECT* object);

// The object's (group's) record, created for the whole group when missing; an existing record
// only has its last-member reference refreshed to the object when the stored one is gone.
_OBJEXT* getObjExt(_OBJECT* object);
// Detaches the object's (group's) record: member count -12, no member points to it, and the
// record is freed.
void freeObjExt(_OBJECT* object);

// Squad queries.
int32_t squadBlockGetSize(const _OBJECT* object);
_OBJECT* getSquadMember(_OBJECT* object, int32_t n);
_OBJECT* findSquadMemberWithCol102(_OBJECT* object);
int16_t getSquadSinkLimit(const _OBJECT* object);

// List queries.
_OBJECT* squadListFirst(const _OBJECTPTRS* list);
_OBJECT* squadListAt(const _OBJECTPTRS* list, int32_t n);
_OBJECT* squadListFirstWithoutCol102(const _OBJECTPTRS* list);
// The first member neither destroyed, nor removal-flagged, nor inactive.
_OBJECT* squadListFirstActive(const _OBJECTPTRS* list);

// Object queries.
bool isVisibleForLocalParty(const _OBJECT* object);
bool isSeenByParty(const _OBJECT* object, int32_t party);
float effectiveWantedSpeed(const _OBJECT* object);
// Energy in thirds of the maximum: 0, 1 or 2.
int32_t energyThird(const _OBJECT* object);
// Element 1 of column 128 of the object's weapon row, reduced while lObjAttribs4 bit 24 is set.
int32_t objectWeaponRange(const _OBJECT* object);

// Record operations.
int16_t objExtGetAngle(const _OBJEXT* ext);
void objExtSetAngle(_OBJEXT* ext, int32_t angle);
void objExtSetLastPos(_OBJEXT* ext, int32_t x, int32_t y);
void objExtSetPreferredTarget(_OBJEXT* ext, const _OBJECT* target);
_OBJECT* objExtGetPreferredTarget(const _OBJEXT* ext);
// The leaving object passes the last-member reference on and the use count drops by one.
void objExtReleaseMember(_OBJEXT* ext, _OBJECT* leaving);
bool objExtIsRecent(const _OBJEXT* ext);

}  // namespace zq
