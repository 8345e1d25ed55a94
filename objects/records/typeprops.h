#pragma once
// Properties of object types read from the item database: element n of column c of the type's
// row, 0 for a negative row, a row with bit 15, an absent row, column or value. Handler cells
// answer handler-table handles.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline constexpr int16_t kSettingsRow = 524;

// Item-database columns the object store reads.
enum TypeColumn : int16_t {
    kColMaxSpeed = 2,
    kColWeapon = 3,
    kColDriveTurn = 5,
    kColAimTurn = 6,
    kColAnchor = 9,
    kColFootprint = 11,
    kColHeight = 13,
    kColBoxWidth = 17,
    kColBoxHeight = 18,
    kColSupply = 29,
    kColTerrainGrid = 96,
    kColClass = 98,
    kColThreeFloats = 102,
    kColProcess = 111,
    kColDraw = 112,
    kColSpecialKind = 115,
    kColPartyList = 116,
    kColWeaponValues = 128,
    kColRange = 129,
    kColEventHandler = 326,
    kColRequestHandler = 362,
    kColReloadShortening = 483,
};

// The raw reads behind every accessor.
int32_t typeLong(int32_t type, int32_t column, int32_t n = 0);
float typeFloat(int32_t type, int32_t column, int32_t n = 0);
bool typeHas(int32_t type, int32_t column);  // element 0 non-zero
// A settings value of row 524.
int32_t settingsLong(int32_t column, int32_t n = 0);
float settingsFloat(int32_t column, int32_t n = 0);

// Accessors (words that land in 16-bit record fields are clamped to them).
int16_t getTypeCol11Value0(int32_t type);
int16_t getTypeCol9Value0(int32_t type);
int16_t getTypeCol9Value1(int32_t type);
int32_t getTypeCol7(int32_t type);
int32_t getTypeCol2(int32_t type);
int32_t getTypeCol3(int32_t type);
int32_t getTypeCol14(int32_t type);
int32_t getTypeCol5(int32_t type);
int32_t getTypeCol6(int32_t type);
int32_t getTypeCol13(int32_t type);
int16_t getTypeCol17(int32_t type);
int16_t getTypeCol18(int32_t type);
int32_t getTypeCol21Value0(int32_t type);
int32_t getTypeCol21Value1(int32_t type);
int32_t getTypeCol23(int32_t type);
int32_t getTypeCol129(int32_t type);
int32_t getTypeMaxRange(int32_t type);
int32_t getTypeCol128Value0(int32_t type);
int32_t getTypeCol128Value2(int32_t type);
int32_t getTypeCol128Value3(int32_t type);
int32_t getTypeClass(int32_t type);
// The three constants without a database read.
inline int32_t getTypeConstant100A(int32_t) { return 100; }
inline int32_t getTypeConstant100B(int32_t) { return 100; }
inline int32_t getTypeConstant0(int32_t) { return 0; }

// The initial attribute words of a new object of the type.
uint32_t getTypeAttribs1(int32_t type);
uint32_t getTypeObjectFlags(int32_t type);
uint32_t getTypeAttribs4(int32_t type);

// The type's Process and Draw handlers as handler-table handles: its own cell, else the default
// of its class (0 when none).
uint32_t getTypeProcessFn(int32_t type);
uint32_t getTypeDrawFn(int32_t type);

// Whether a type makes light records (type 0 or class 6).
bool isLightType(int32_t type);

// The reload time of the object's weapon in ms, shortened while attribute 4 bit 24 is set.
int32_t getWeaponReloadTime(const _OBJECT& object);

// The distance pair of the sound code: half and full of the placed object's value for column
// 115 kind 4 (value given by the caller), else 640 and 1280.
void getTypeCol115Pair(const _OBJECT& object, int32_t placedValue, int32_t& half, int32_t& full);

}  // namespace zq
