#pragma once
// The small questions asked of an object and its type (idle, airborne, may take orders, can be
// carried or repaired, is an enemy near, ...), the building footprint points, and the single
// mirrored fields of special counters, the carried bit and the selectable flag.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline constexpr uint32_t kAttr3BoardingBits = 7u << 2;
inline constexpr uint32_t kAttr3Carried = 1u << 22;
inline constexpr uint32_t kAttr3OrderReady = 1u << 24;
inline constexpr uint32_t kAttr3NoProcess = 1u << 25;
inline constexpr int32_t kAirborneHeight = 64;
inline constexpr int32_t kFootprintCapacity = 64;

// The upper 16 bits of lObjAttribs3 with the low five cleared, as NETMSG_SETATTRS3 carries them.
uint16_t attribs3Wire(const _OBJECT& object);

// Mirrored setters.
void do_obj_setScnt(_OBJECT* object, int32_t kind, int16_t value);
void do_obj_setFlagBit22(bool set, _OBJECT* object);
void do_obj_setSelectable(_OBJECT* object, int32_t value);
bool do_obj_upgradeSlot(int32_t row, _OBJECT* object);

// Predicates (false for a null object unless said).
bool do_obj_isSelectable(const _OBJECT* object);
bool do_obj_isIdle(const _OBJECT* object);
bool do_obj_isAirborne(const _OBJECT* object);
bool do_obj_isPartyMatch(const _OBJECT* object);
bool do_obj_isDamaged(const _OBJECT* object);
bool do_obj_isNotCarried(const _OBJECT* object);
bool do_obj_hasGpeKey6(const _OBJECT* object);
bool do_obj_isOpsIdOwner(const _OBJECT* object);
bool do_squad_isFighting(_OBJECT* object);
bool do_obj_isFlag92Bit27NotBit25(const _OBJECT* object);
bool do_obj_canBuildModule(const _OBJECT* object, int32_t row);
bool do_obj_absorbsHits(_OBJECT* object);
bool do_obj_stopsShots(_OBJECT* object);
bool do_obj_canBeTransported(_OBJECT* object);
bool do_type_isRaceTransporter(_OBJECT* object, int32_t code);
bool do_obj_canBeRepairedBy(const _OBJECT* object, const _OBJECT* repairer);
bool do_type_isCol96Set(const _OBJECT* object);
bool do_type_isClass4or5(const _OBJECT* object);
bool do_type_hasCol245Line(const _OBJECT* object);
bool do_type_isCol467Set(const _OBJECT* object);
bool do_type_isCol467SetB(const _OBJECT* object);
bool do_type_isCol467In12(const _OBJECT* object);
bool do_type_isCol468In02(const _OBJECT* object);
bool do_type_isCol468In12(const _OBJECT* object);
bool do_type_isCol468Is1(const _OBJECT* object);
bool do_type_passesArmourTest(int32_t row);

// Footprint points of a building: up to 64 map points (x, y) into out; 0 for more than 64 cells.
int32_t do_obj_getFootprintPoints(const _OBJECT* object, int32_t out[kFootprintCapacity][2]);
// The same for a base point and a diamond size g with cells of the given width.
int32_t footprintPoints(int32_t baseX, int32_t baseY, int32_t g, int32_t cellWidth,
                        int32_t out[kFootprintCapacity][2]);

// Whether a hostile party's "psectors" cell within the settings radius (column 493) holds an entry.
bool do_obj_isNearEnemy(const _OBJECT* object);
bool do_obj_isNearParty(const _OBJECT* object, int32_t party);

}  // namespace zq
