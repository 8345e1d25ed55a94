// Weapon figures of weapon rows, armour defences, the damage text and the altitude class.
#include "behaviour/weapons/weaponfigures.h"

#include "behaviour/state/objectpredicates.h"
#include "behaviour/weapons/weapons.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/geometry/saturate.h"

#include <array>
#include <cstdio>

namespace zq {

namespace {

// Works out damage, defence, range and altitude figures from type rows on each call, keeping no
// state and writing to no object, so the calls may come in any order. do_weapon_getValue is the
// base: its figures go into the damage text and into do_weapon_getDamagePerSecond. The latter
// scales the direct figure by the target's armour and adds the area terms, which bring their own
// weighting. The altitude class stands apart and compares an object's height with two limits from
// the settings.
constexpr int16_t kColDamageValues = 128;  // 0 damage, 1 reload ms, 2 shots per salvo
constexpr int16_t kColSplashFactor = 131;  // value 1
constexpr int16_t kColDamageKind = 138;
constexpr int16_t kColArmourRow = 144;
constexpr std::array<int16_t, 4> kColDefence = {145, 146, 147, 525};
constexpr int16_t kColSpacing = 26;
constexpr int16_t kColFormation = 31;
constexpr int16_t kColUnitClass = 415;
constexpr int16_t kColSplashKind = 417;
constexpr int16_t kColHeightLimits = 416;  // settings: values 0 and 1
constexpr int16_t kColTargetClassA = 467;
constexpr int16_t kColTargetClassB = 468;
constexpr int16_t kColHitPenalty = 470;
constexpr int16_t kColSalvoArea = 473;     // value 0 radius, value 1 extra damage per salvo
constexpr int16_t kColArmourChecked = 474;
constexpr int16_t kColPenaltyFactor = 477; // settings
constexpr int16_t kColFieldArea = 478;     // value 0 radius, value 1 extra damage per second
constexpr int32_t kSplashWeapon = 2;

float reloadSeconds(int32_t row)
{
    return typeFloat(row, kColDamageValues, 1) / 1000.0f;
}

// The doubling comes before the fraction is cut, so a figure of 12.6 gives 25 and not 24.
int32_t doubled(float value)
{
    return truncateToLong(2.0 * double(value));
}

// The first extra opens the bracket and later ones get a comma; the caller must add the closing
// bracket. The format must take exactly one int.
void appendExtra(std::string& extra, const char* format, float value)
{
    extra += extra.empty() ? " (" : ", ";
    char text[32];
    std::snprintf(text, sizeof text, format, int(doubled(value)));
    extra += text;
}

}  // namespace

float do_weapon_getValue(int32_t kind, int32_t weaponRow)
{
    switch (kind) {
    case 0: {
        const float seconds = reloadSeconds(weaponRow);
        // A float division by a reload of 0 would give infinity or NaN and spoil every sum built
        // on it. Otherwise damage 20, 3 shots and 1500 ms give 20 x 3 / 1.5 = 40.
        if (seconds == 0.0f)
            return 0.0f;
        return typeFloat(weaponRow, kColDamageValues, 0) * typeFloat(weaponRow, kColDamageValues, 2) / seconds;
    }
    case 1:
        // Built on kind 0, so a reload of 0 gives 0 here too.
        return do_weapon_getValue(0, weaponRow) * typeFloat(weaponRow, kColSplashFactor, 1);
    case 2:
        return typeFloat(weaponRow, kColFieldArea, 1);
    case 3: {
        // A reload of 0 makes no salvos: no figure rather than a division by zero.
        const float seconds = reloadSeconds(weaponRow);
        return seconds == 0.0f ? 0.0f : typeFloat(weaponRow, kColSalvoArea, 1) / seconds;
    }
    default:
        return 0.0f;
    }
}

int32_t do_type_getWeaponKind(int32_t row)
{
    return typeLong(row, kColDamageKind);
}

float do_type_getDefence(int32_t armourRow, int32_t kind)
{
    // The kind indexes the column array and can come straight from a weapon row, so it is checked
    // on both sides first.
    if (kind < 0 || kind >= int32_t(kColDefence.size()))
        return 0.0f;
    return typeFloat(armourRow, kColDefence[size_t(kind)]);
}

float do_weapon_getKindFactor(int32_t kind)
{
    switch (kind) {
    case 1: return 2.0f;
    case 2: return 1.5f;
    case 3: return 3.0f;
    default: return 1.0f;
    }
}

float do_obj_getDefenceAgainst(const _OBJECT* object, int32_t weaponType)
{
    return do_type_getFloatB(object, typeLong(weaponType, kColDamageKind));
}

float do_type_getWeaponValueB(int32_t targetType, int32_t weaponRow)
{
    const int32_t kind = do_type_getWeaponKind(weaponRow);
    float base = kind > 3 ? 0.0f : do_type_getDefence(typeLong(targetType, kColArmourRow), kind);
    // This test outranks the factors below: a failed one makes the result 0 whatever the defence
    // is.
    if (typeHas(weaponRow, kColArmourChecked) && !do_type_passesArmourTest(targetType))
        return 0.0f;
    if (typeHas(weaponRow, kColHitPenalty) && !typeHas(targetType, kColTargetClassA))
        base *= settingsFloat(kColPenaltyFactor);
    // The result is a factor and may exceed 1: defence 0.8, penalty 0.5 and kind 3 give 0.8 x 0.5
    // x 3.0 = 1.2.
    return base * do_weapon_getKindFactor(kind);
}

float do_type_getWeaponAreaValue(int32_t weaponRow, int32_t targetType)
{
    float value = 0.0f;
    const int32_t classA = typeLong(targetType, kColTargetClassA);
    const float salvoRadius = typeFloat(weaponRow, kColSalvoArea, 0);
    if ((classA == 1 || classA == 2) && salvoRadius > 0.0f) {
        // Estimated number of members hit: the salvo's circle divided by the square of ground each
        // one takes. Radius 4 and spacing 2 give about 12.6. Without a formation or spacing it
        // stays 1, which also avoids dividing by 0.
        float n = 1.0f;
        const float spacing = typeFloat(targetType, kColSpacing);
        if (typeLong(targetType, kColFormation) != 0 && spacing != 0.0f)
            n = kPi * salvoRadius * salvoRadius / (spacing * spacing);
        // The defence column of kind 2 is used here whatever the weapon's own kind, and no kind
        // factor is applied.
        value += n * do_type_getDefence(typeLong(targetType, kColArmourRow), 2) * do_weapon_getValue(3, weaponRow);
    }
    const int32_t classB = typeLong(targetType, kColTargetClassB);
    const float fieldRadius = typeFloat(weaponRow, kColFieldArea, 0);
    const float formation = float(typeLong(targetType, kColFormation));
    // A type without column 31 has no squad area: the field term is 0 then.
    if ((classB == 0 || classB == 2) && fieldRadius > 0.0f && formation != 0.0f)
        value += 2.0f * kPi * fieldRadius * fieldRadius / (formation * formation) * do_weapon_getValue(2, weaponRow);
    return value;
}

float do_weapon_getDamagePerSecond(int32_t weaponRow, int32_t targetType)
{
    // The armour factor touches only the direct part, so a weapon whose factor is 0 can still
    // count through its area value.
    return do_weapon_getValue(0, weaponRow) * do_type_getWeaponValueB(targetType, weaponRow) +
           do_type_getWeaponAreaValue(weaponRow, targetType);
}

void do_obj_getDamageText(std::string& text1, int32_t weaponRow, std::string& text2)
{
    text1 = std::to_string(doubled(do_weapon_getValue(0, weaponRow)));
    text2.clear();
    std::string extra;
    const float splash = do_weapon_getValue(1, weaponRow);
    // A splash weapon shows its splash in place of the direct damage; with a splash of 0 the
    // direct figure set above stays. Another weapon with direct 40 and splash 10 gives "80" and "
    // (+spl 20)".
    if (typeLong(weaponRow, kColSplashKind) == kSplashWeapon) {
        if (splash != 0.0f) {
            char text[32];
            std::snprintf(text, sizeof text, "spl %d", int(doubled(splash)));
            text1 = text;
        }
    } else if (splash != 0.0f) {
        appendExtra(extra, "+spl %d", splash);
    }
    if (const float plasma = do_weapon_getValue(3, weaponRow); plasma != 0.0f)
        appendExtra(extra, "+pla %d", plasma);
    if (const float toxin = do_weapon_getValue(2, weaponRow); toxin != 0.0f)
        appendExtra(extra, "+tox %d", toxin);
    if (!extra.empty())
        text2 = extra + ")";
}

int32_t do_type_getRangeMin(int32_t row)
{
    return typeLong(row, kColRange, 0);
}

int32_t do_type_getRangeMax(int32_t row)
{
    return typeLong(row, kColRange, 1);
}

int32_t do_type_getRangeMean(int32_t row)
{
    // Integer division drops the half: 3 and 8 give 5.
    return (do_type_getRangeMin(row) + do_type_getRangeMax(row)) / 2;
}

int32_t do_type_getSplashKind(int32_t row)
{
    return typeLong(row, kColSplashKind);
}

int16_t do_obj_getAltitudeClass(const _OBJECT* object)
{
    if (!object)
        return 0;
    // The upper limit is tested first and belongs to class 2, while the lower limit itself still
    // counts as below. With limits 10 and 50, height 50 gives 2, height 30 gives -1 and height 10
    // gives the type's own class.
    if (object->sHeight >= settingsLong(kColHeightLimits, 1))
        return 2;
    if (object->sHeight > settingsLong(kColHeightLimits, 0))
        return -1;
    return int16_t(typeLong(object->sGroup, kColUnitClass));
}

}  // namespace zq
