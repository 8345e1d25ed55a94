// The weapon and alternative-mode parameter functions: argument checks and help texts; result 1.
#include "scriptif/gamefunctions/weaponparamfunctions.h"

#include "scriptif/support/scriptfunctiontable.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"

#include <initializer_list>

namespace zq {

namespace {

// Accepts the set-up calls for weapons and alternative modes without changing any game value.
// ZQ_WEAPON_PARAM_FUNCTION makes one callback for each function with a fixed choice of argument
// lists, and these callbacks hand their help text and patterns to acceptWithOne. The function with
// an open-ended list of target groups is written out by hand, as it must count its arguments
// itself. WeaponParamFunction maps script names to the callbacks.
constexpr int32_t kWeapon2TargetsMinParams = 7;

// Each entry of types is one accepted argument list. The result 1 is set just for a positive
// prologue state; otherwise the call's result is not touched here, and the return value tells 0
// (true) from a negative state (false).
bool acceptWithOne(const char* help, std::initializer_list<const char*> types, CScript* script, CScriptLine* call,
                   int16_t op)
{
    const int state = scriptCommandPrologue(help, types, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(1);
    return true;
}

// The patterns come last and as variable arguments, so that a function can have several: they land
// between the braces as separate strings. The macro is undefined again after its last use.
#define ZQ_WEAPON_PARAM_FUNCTION(fn, help, ...)                                        \
    bool fn(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)              \
    {                                                                                  \
        return acceptWithOne(help, {__VA_ARGS__}, script, call, op);                   \
    }

// One pattern with five entries, matching the five names in the help text. Functions with a
// bracketed optional argument give two patterns instead; setRanges, for example, takes three or
// four arguments.
ZQ_WEAPON_PARAM_FUNCTION(cmdWeaponsSetParams, "(sWeaponGroup, sDamage, sReloadTime, sBurstShots, sShootRate)",
                         "*,*,*,*,*")
ZQ_WEAPON_PARAM_FUNCTION(cmdWeaponsSetRanges, "(sWeaponGroup, sMinRange, sMaxRange[, fMaxRangeIncWhenStanding])",
                         "*,*,*", "*,*,*,*")
ZQ_WEAPON_PARAM_FUNCTION(cmdWeaponsSetHeightParams,
                         "(sWeaponGroup, sShootUpPixelsMin, sShootUpPixelsMax[, sArcUpPixels])", "*,*,*", "*,*,*,*")
ZQ_WEAPON_PARAM_FUNCTION(cmdWeaponsSetMissParams, "(sWeaponGroup, sMaxMissX, sMaxMissY)", "*,*,*")
ZQ_WEAPON_PARAM_FUNCTION(cmdWeaponsSetGroundExplosion, "(sWeaponGroup, sGroundExplosionRange)", "*,*")
ZQ_WEAPON_PARAM_FUNCTION(cmdWeaponsSetShotPrediction, "(sWeaponGroup, fFactor)", "*,*")
ZQ_WEAPON_PARAM_FUNCTION(cmdWeaponsSetHeightAimingMalus, "(sWeaponGroup, fReloadFactor)", "*,*")
ZQ_WEAPON_PARAM_FUNCTION(cmdAltModeSetFlags, "(sGroup, sAttribs)", "*,*")
ZQ_WEAPON_PARAM_FUNCTION(cmdAltModeSetChanges,
                         "(sGroup,sNewWeapon,sNewMaxSpeed,sNewChangeDriveDirectionSpeed, sNewChangeAimDirectionSpeed)",
                         "*,*,*,*,*")
ZQ_WEAPON_PARAM_FUNCTION(cmdAltModeSetChanges2, "(sGroup, sGroupForSightRange, sStandingSightRangeShift)", "*,*,*")
ZQ_WEAPON_PARAM_FUNCTION(cmdAltModeSetAnimParams, "(sGroup, sAnimCnt, sTotalAnimDelay)", "*,*,*")
ZQ_WEAPON_PARAM_FUNCTION(cmdAltModeSetDelayToAM, "(sGroup, sMinDelay, sMaxDelay)", "*,*,*")
ZQ_WEAPON_PARAM_FUNCTION(cmdAltModeSetDelayFromAM, "(sGroup, sMinDelay, sMaxDelay)", "*,*,*")

#undef ZQ_WEAPON_PARAM_FUNCTION

// Seven or more arguments of any type; the target groups from the seventh on are read and not used.
bool cmdWeapon2TargetsSetParams(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    // The empty pattern list passed to the prologue cannot state a minimum, so the count is tested
    // here. Other operations than checking and running skip the test and go straight to the
    // prologue.
    if (op == SCRIPT_OP_CHECK || op == SCRIPT_OP_RUN) {
        if (call->getParamCount() < kWeapon2TargetsMinParams) {
            // Six arguments end here with the error text and false; seven, which means one target
            // group, pass.
            call->setError("at least %d parameters expected...", kWeapon2TargetsMinParams);
            return false;
        }
    }
    // The prologue still has to run after the count test: it handles the remaining operations and
    // decides through its state whether the result is set.
    const int state = scriptCommandPrologue(
        "(sWeaponGroup, sHitMissAttribs, fDamageFactor, fHitAccStanding, fHitAccMoving, fAimingMalusFactor, "
        "sTargetGroup [, sTargetGroup...])",
        {}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(1);
    return true;
}

}  // namespace

ScriptCommandCallback WeaponParamFunction(const char* name)
{
    // Static, so the table is set up once and not on each lookup. A callback made above needs a
    // row here to be found by scripts.
    static const ScriptFunctionEntry functions[] = {
        {"weapons::setParams", cmdWeaponsSetParams},
        {"weapons::setRanges", cmdWeaponsSetRanges},
        {"weapons::setHeightParams", cmdWeaponsSetHeightParams},
        {"weapons::setMissParams", cmdWeaponsSetMissParams},
        {"weapons::setGroundExplosion", cmdWeaponsSetGroundExplosion},
        {"weapons::setShotPrediction", cmdWeaponsSetShotPrediction},
        {"weapons::setHeightAimingMalus", cmdWeaponsSetHeightAimingMalus},
        {"weapon2targets::setParams", cmdWeapon2TargetsSetParams},
        {"altMode::setFlags", cmdAltModeSetFlags},
        {"altMode::setChanges", cmdAltModeSetChanges},
        {"altMode::setChanges2", cmdAltModeSetChanges2},
        {"altMode::setAnimParams", cmdAltModeSetAnimParams},
        {"altMode::setDelayToAM", cmdAltModeSetDelayToAM},
        {"altMode::setDelayFromAM", cmdAltModeSetDelayFromAM}};
    return findScriptFunction(functions, name);
}

}  // namespace zq
