// Object-type property accessors over the item database.
#include "objects/records/typeprops.h"

#include "behaviour/handlers/defaulthandlers.h"
#include "objects/placed/tileobjects.h"
#include "objects/records/typemotion.h"
#include "zqgen_lib/geometry/saturate.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/itemdb/idbhelpers.h"

#include <algorithm>

namespace zq {

namespace {

// The upper bound lets callers cast the row to int16_t without it turning negative.
bool validRow(int32_t type)
{
    return type >= 0 && type < 0x8000;
}

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536.
int16_t clampToWord(int32_t value)
{
    return int16_t(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

// A handle from a handler cell, when it names a handler of the kind.
uint32_t handlerCell(int32_t type, int32_t column, HandlerKind kind)
{
    // The cell holds a handler-table handle. One of another kind, such as a draw handler in the
    // process column, counts as no handler, so the caller falls back to the class default.
    const int32_t handle = typeLong(type, column);
    const HandlerEntry* entry = handle > 0 ? handlerTable().find(handle) : nullptr;
    return entry && entry->kind == kind ? uint32_t(handle) : 0u;
}

template <typename Fn>
uint32_t handleOf(HandlerKind kind, Fn* function, const char* name)
{
    return uint32_t(handlerTable().add(kind, function, name));
}

}  // namespace

int32_t typeLong(int32_t type, int32_t column, int32_t n)
{
    // Column and element are checked before they are narrowed to 16 bits; column 65538 would
    // otherwise read column 2.
    if (!validRow(type) || column < 0 || column > INT16_MAX || n < 0 || n > INT16_MAX)
        return 0;
    return g_itemDb.getLong(int16_t(type), int16_t(column), int16_t(n));
}

float typeFloat(int32_t type, int32_t column, int32_t n)
{
    if (!validRow(type) || column < 0 || column > INT16_MAX || n < 0 || n > INT16_MAX)
        return 0.0f;
    return g_itemDb.getFloat(int16_t(type), int16_t(column), int16_t(n));
}

namespace typemotion_detail {

Cache g_cache;

// The slow path of typeMotionValues, taken when the row is not yet filled, lies outside the cache
// or the database has changed. It returns a copy, so a later reset of the rows cannot invalidate
// what a caller holds.
TypeMotionValues readRow(int32_t type)
{
    // One change drops all rows at once and sizes the cache to the new item count; this has to
    // come before the range check, which relies on that size.
    if (g_cache.changes != itemDbChangeCount()) {
        g_cache.changes = itemDbChangeCount();
        g_cache.rows.assign(g_itemDb.items.size(), TypeMotionValues{});
    }
    // Rows the database does not hold read as 0, like typeFloat/typeLong.
    if (type < 0 || size_t(type) >= g_cache.rows.size())
        return {};
    TypeMotionValues& v = g_cache.rows[size_t(type)];
    if (!v.known) {
        for (int32_t n = 0; n < 5; ++n)
            v.speedProfile[n] = typeFloat(type, 16, n);
        v.deceleration = typeFloat(type, 14, 0);
        v.collisionRadius = typeLong(type, 24, 0);
        v.avoidRadius = typeLong(type, 25, 0);
        // A separate flag is needed because a row whose values are all 0 looks the same as an
        // unfilled one.
        v.known = true;
    }
    return v;
}

}  // namespace typemotion_detail

bool typeHas(int32_t type, int32_t column)
{
    return typeLong(type, column) != 0;
}

int32_t settingsLong(int32_t column, int32_t n)
{
    return typeLong(kSettingsRow, column, n);
}

float settingsFloat(int32_t column, int32_t n)
{
    return typeFloat(kSettingsRow, column, n);
}

int16_t getTypeCol11Value0(int32_t type) { return clampToWord(typeLong(type, kColFootprint)); }
int16_t getTypeCol9Value0(int32_t type) { return clampToWord(typeLong(type, kColAnchor, 0)); }
int16_t getTypeCol9Value1(int32_t type) { return clampToWord(typeLong(type, kColAnchor, 1)); }
int32_t getTypeCol7(int32_t type) { return typeLong(type, 7); }
int32_t getTypeCol2(int32_t type) { return typeLong(type, kColMaxSpeed); }
int32_t getTypeCol3(int32_t type) { return typeLong(type, kColWeapon); }
// Reads as an integer the same cell that readRow reads as a float for the deceleration.
int32_t getTypeCol14(int32_t type) { return typeLong(type, 14); }
int32_t getTypeCol5(int32_t type) { return typeLong(type, kColDriveTurn); }
int32_t getTypeCol6(int32_t type) { return typeLong(type, kColAimTurn); }
int32_t getTypeCol13(int32_t type) { return typeLong(type, kColHeight); }
int16_t getTypeCol17(int32_t type) { return clampToWord(typeLong(type, kColBoxWidth)); }
int16_t getTypeCol18(int32_t type) { return clampToWord(typeLong(type, kColBoxHeight)); }
int32_t getTypeCol21Value0(int32_t type) { return typeLong(type, 21, 0); }
int32_t getTypeCol21Value1(int32_t type) { return typeLong(type, 21, 1); }
int32_t getTypeCol23(int32_t type) { return typeLong(type, 23); }
int32_t getTypeCol129(int32_t type) { return typeLong(type, kColRange, 0); }
int32_t getTypeMaxRange(int32_t type) { return typeLong(type, kColRange, 1); }
int32_t getTypeCol128Value0(int32_t type) { return typeLong(type, kColWeaponValues, 0); }
int32_t getTypeCol128Value2(int32_t type) { return typeLong(type, kColWeaponValues, 2); }
int32_t getTypeCol128Value3(int32_t type) { return typeLong(type, kColWeaponValues, 3); }
int32_t getTypeClass(int32_t type) { return typeLong(type, kColClass); }

uint32_t getTypeAttribs1(int32_t type)
{
    return getTypeClass(type) == 3 ? 0x10000000u : 0u;
}

// Only classes 3, 4 and 5 reach the column tests below the switch. Class 1 returns its single bit
// at once, and other classes, among them an absent row with class 0, get no flags.
uint32_t getTypeObjectFlags(int32_t type)
{
    uint32_t flags = 0;
    switch (getTypeClass(type)) {
    case 1:
        return 0x80000000u;
    case 3:
        flags = 0x98400080u;
        break;
    case 4:
    case 5:
        flags = typeHas(type, kColTerrainGrid) ? 0x20200200u : 0x20200210u;
        // Added, not ORed: 0x20200200 becomes 0x20200218, while 0x20200210 carries into the next
        // bit and becomes 0x20200228.
        if (typeHas(type, 107))
            flags += 0x18u;
        break;
    default:
        return 0;
    }
    // The one inverted test: the bit is set when column 123 is zero or absent. A class 3 type with
    // none of these columns thus gets 0x98410080.
    if (!typeHas(type, 123))
        flags |= 0x00010000u;
    if (typeHas(type, 108))
        flags |= 0x02000000u;
    if (typeHas(type, 104))
        flags |= 0x04000000u;
    if (typeHas(type, 103))
        flags |= 0x00800000u;
    if (typeHas(type, 106))
        flags |= 0x00080000u;
    if (typeHas(type, 105))
        flags |= 0x00000800u;
    return flags;
}

uint32_t getTypeAttribs4(int32_t type)
{
    // Column 108 also sets 0x02000000 in the object flags, there for classes 4 and 5 as well.
    return getTypeClass(type) == 3 && typeHas(type, 108) ? 0x08000000u : 0u;
}

uint32_t getTypeProcessFn(int32_t type)
{
    // The type's own cell wins over its class, whatever the class is.
    if (const uint32_t own = handlerCell(type, kColProcess, HandlerKind::Process))
        return own;
    switch (getTypeClass(type)) {
    case 1:
    case 4:
    case 5:
        return handleOf(HandlerKind::Process, &ProcessDefault, "ProcessDefault");
    case 2:
        return handleOf(HandlerKind::Process, &ProcessDefaultClass2, "ProcessDefaultClass2");
    case 3:
        return handleOf(HandlerKind::Process, &ProcessDefaultClass3, "ProcessDefaultClass3");
    case 6:
        return handleOf(HandlerKind::Process, &ProcessDefaultClass6, "ProcessDefaultClass6");
    default:
        break;
    }
    // Reached only when the class is none of 1 to 6. validRow must come first, because hasItem
    // takes the row as int16_t.
    if (!validRow(type) || !g_itemDb.hasItem(int16_t(type)))
        return 0;
    // Types without a class are told apart by their special kind; kinds other than these four end
    // with no handler.
    const int32_t kind = typeLong(type, kColSpecialKind);
    if (kind == 1)
        return handleOf(HandlerKind::Process, &ProcessTileObject, "ProcessTileObject");
    if (kind == 8 || kind == 9 || kind == 10)
        return handleOf(HandlerKind::Process, &ProcessDefaultClass3, "ProcessDefaultClass3");
    return 0;
}

// Follows the order of getTypeProcessFn but has no step for special kinds, so a classless type of
// kind 1 gets a process handler and, without a cell of its own, no draw handler.
uint32_t getTypeDrawFn(int32_t type)
{
    if (const uint32_t own = handlerCell(type, kColDraw, HandlerKind::Draw))
        return own;
    switch (getTypeClass(type)) {
    case 1:
    case 4:
    case 5:
        return handleOf(HandlerKind::Draw, &DrawDefault, "DrawDefault");
    case 2:
        return handleOf(HandlerKind::Draw, &DrawDefaultClass2, "DrawDefaultClass2");
    case 3:
        return handleOf(HandlerKind::Draw, &DrawDefaultClass3, "DrawDefaultClass3");
    case 6:
        return handleOf(HandlerKind::Draw, &DrawDefaultClass6, "DrawDefaultClass6");
    default:
        return 0;
    }
}

bool isLightType(int32_t type)
{
    return type == 0 || getTypeClass(type) == 6;
}

int32_t getWeaponReloadTime(const _OBJECT& object)
{
    // Without this, an object with no weapon would read its time from row 0.
    if (object.sWeaponType == 0)
        return 0;
    const int32_t time = typeLong(object.sWeaponType, kColWeaponValues, 1);
    if (!(object.lObjAttribs4 & (1u << 24)))
        return time;
    // The setting is the fraction taken off: 1000 ms with 0.25 gives 750 ms. The product is formed
    // in double and then cut to a whole number.
    return truncateToLong(double(time) * (1.0 - double(settingsFloat(kColReloadShortening))));
}

void getTypeCol115Pair(const _OBJECT& object, int32_t placedValue, int32_t& half, int32_t& full)
{
    // The object's sGroup serves as the database row here.
    if (typeLong(object.sGroup, kColSpecialKind) == 4) {
        full = placedValue;
        // Integer division, so an odd value of 641 gives a half of 320.
        half = full / 2;
        return;
    }
    half = 640;
    full = 1280;
}

}  // namespace zq
