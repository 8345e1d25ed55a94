// A type's weapon per operating mode, its ability icons, the normal-weapon test and the sight radius.
#include "behaviour/units/typeabilities.h"

#include "behaviour/state/objectpredicates.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/itemdb/idbhelpers.h"

#include <algorithm>
#include <iterator>

namespace zq {

namespace {

constexpr int32_t kColWeaponMode0 = 3;
constexpr int32_t kColWeaponMode1 = 153;
constexpr int32_t kColSightMode0 = 22;
constexpr int32_t kColSightMode1 = 150;
constexpr int32_t kColWeaponAbility58 = 136;
constexpr int32_t kColFirePermission = 421;
constexpr int32_t kColWeaponAbility57a = 472;
constexpr int32_t kColWeaponAbility57b = 478;
constexpr int32_t kColWeaponAbility55 = 479;

constexpr int32_t kNormalWeaponMode0[] = {2,   5,   7,   8,   13,  14,  38,  100, 321, 328, 344, 346, 347, 348,
                                          350, 352, 472, 579, 707, 708, 709, 714, 716, 717, 718, 848, 853};
constexpr int32_t kNormalWeaponMode1[] = {2, 13, 14, 321, 346, 347, 348, 709, 716, 718, 719};

// Row 0 stands for no row, and the size check keeps a weapon number that lies past the end of the
// item table from being looked up.
bool isRow(int32_t row)
{
    return row > 0 && size_t(row) < g_itemDb.items.size();
}

template <size_t N>
bool listed(const int32_t (&types)[N], int32_t type)
{
    return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

}  // namespace

int32_t do_type_getWeapon(int32_t type, int32_t mode)
{
    // Each mode has a weapon column of its own and neither falls back on the other: a type with a
    // weapon in column 3 and 0 in column 153 is unarmed in mode 1.
    if (mode == 0)
        return typeLong(type, kColWeaponMode0);
    if (mode == 1)
        return typeLong(type, kColWeaponMode1);
    return 0;
}

int32_t do_obj_getWeapon(const _OBJECT* object)
{
    // A null object gives 0, the same answer as an unarmed type, so callers can't tell the two
    // apart.
    return object ? do_type_getWeapon(object->sGroup, object->sOperatingMode) : 0;
}

bool do_type_hasWeaponAbility57(int32_t type, int32_t mode)
{
    const int32_t weapon = do_type_getWeapon(type, mode);
    if (weapon != 0 && (typeLong(weapon, kColWeaponAbility57a) != 0 || typeLong(weapon, kColWeaponAbility57b) != 0))
        return true;
    // Type 321 has the ability in mode 1 whatever its weapon's columns hold, even with no weapon;
    // in mode 0 it depends on the columns like other types.
    return type == 321 && mode == 1;
}

bool do_type_hasWeaponAbility55(int32_t type, int32_t mode)
{
    const int32_t weapon = do_type_getWeapon(type, mode);
    if (isRow(weapon) && typeLong(weapon, kColWeaponAbility55) != 0)
        return true;
    // Type 717 in mode 1 is the exception here, granted without a look at the weapon.
    return type == 717 && mode == 1;
}

bool do_type_hasWeaponAbility58(int32_t type, int32_t mode)
{
    const int32_t weapon = do_type_getWeapon(type, mode);
    return isRow(weapon) && typeLong(weapon, kColWeaponAbility58) != 0;
}

bool do_type_hasAbility62(int32_t type, int32_t mode)
{
    // No weapon column is read: the type and mode alone decide, so type 344 has the ability in
    // mode 1 and lacks it in mode 0.
    return (type == 344 || type == 717) && mode == 1;
}

bool do_type_hasWeaponAbility63(int32_t type, int32_t mode)
{
    const int32_t permission = typeLong(do_type_getWeapon(type, mode), kColFirePermission);
    return permission == 1 || permission == 2;
}

std::vector<int32_t> do_type_getAbilityIcons(int32_t type, int32_t mode)
{
    std::vector<int32_t> icons;
    // The row order is the order of the returned icons. Type 717 in mode 1, for instance, gets at
    // least 55 and then 62, both from fixed type tests.
    const struct {
        bool (*test)(int32_t, int32_t);
        int32_t icon;
    } abilities[] = {{do_type_hasWeaponAbility57, kIconAbility57}, {do_type_hasWeaponAbility55, kIconAbility55},
                     {do_type_hasWeaponAbility58, kIconAbility58}, {do_type_hasAbility62, kIconAbility62},
                     {do_type_hasWeaponAbility63, kIconAbility63}};
    for (const auto& ability : abilities) {
        if (ability.test(type, mode))
            icons.push_back(ability.icon);
    }
    return icons;
}

bool do_type_isNormalWeaponMode(int32_t type, int32_t mode)
{
    // The two lists are independent: type 5 passes only in mode 0, type 719 only in mode 1, and
    // type 2 in both.
    if (mode == 0)
        return listed(kNormalWeaponMode0, type);
    if (mode == 1)
        return listed(kNormalWeaponMode1, type);
    return false;
}

int16_t do_obj_getSightRadius(const _OBJECT* object)
{
    if (!object)
        return 0;
    if (object->sOperatingMode != 0) {
        const int32_t radius = typeLong(object->sGroup, kColSightMode1, 0);
        // A mode radius of 0 counts as unset and falls through to column 22. With value 0 at 12
        // and value 2 at 1, the object sees 12 while do_obj_isPartyMatch holds and its column 22
        // radius otherwise.
        if (radius != 0 && (typeLong(object->sGroup, kColSightMode1, 2) != 1 || do_obj_isPartyMatch(object)))
            return int16_t(radius);
    }
    return int16_t(typeLong(object->sGroup, kColSightMode0));
}

}  // namespace zq
