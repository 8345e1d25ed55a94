// subMission::, unitType::, weapon::, weapons:: and gfx::setTileTransparency.
#include "scriptif/gamefunctions/unittypefunctions.h"

#include "behaviour/economy/price.h"
#include "behaviour/weapons/weaponfigures.h"
#include "behaviour/weapons/weapons.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "map/missions/submissions.h"
#include "scriptif/classes/scriptvarprice.h"
#include "scriptif/support/objecthandles.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"
#include "zqscript_lib/values/scriptvararray.h"

#include <cstdint>
#include <vector>

namespace zq {

namespace {

// Gives scripts access to the sub-mission store, to cells of the item database, to weapon figures
// and to one drawing setting. A callback first hands the call to scriptCommandPrologue and does
// its work just for a positive state; it then reads its arguments through argument() and leaves
// the answer in the call with setResult or setFloatResult. Sub-mission lists travel by value
// between script arrays and the store that gameSubMissions() returns, so a script changes a stored
// list by setting it again. Type properties go through typeCell and itemLong, which hold the range
// check. UnitTypeFunction finds the callbacks by the names in kFunctions.
constexpr int16_t kColParentFactory = 20;
constexpr int16_t kColUnitsAtOnce = 27;
constexpr int16_t kColSupplyPoints = 29;
// This cell is read with n = 1 by cmdGetRange; the other columns here are read with n = 0.
constexpr int16_t kColWeaponRange = 129;
constexpr int16_t kColAimMode = 338;

// The index is not checked here: it must lie within the parameters that the patterns given to the
// prologue let through, and an optional one needs a look at getParamCount first.
int32_t argument(CScriptLine* call, int32_t index)
{
    return call->getParam(index)->getValue();
}

// Value n of a cell of the item database; 0 for a row or column that is none (numbers beyond 16
// bits included, which would otherwise wrap onto another row).
int32_t itemLong(int32_t row, int32_t column, int32_t n = 0)
{
    // Both numbers are tested before the casts below. Row 65537, for example, would become 1 as a
    // 16-bit number and answer with the cell of another type. The index n is not tested, so
    // callers pass small constants.
    if (row < 0 || row > INT16_MAX || column < 0 || column > INT16_MAX)
        return 0;
    return g_itemDb.getLong(int16_t(row), int16_t(column), int16_t(n));
}

// ---- sub-missions ----

bool cmdGetCurrent(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    // A state of 0 ends the callback with true and a negative one with false; just a positive
    // state reaches the work below. The other callbacks follow the same pattern.
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(gameSubMissions().current());
    return true;
}

bool cmdSetCurrent(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sCurrentSubMission)", {"value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t number = argument(call, 0);
    // Both ends of the range are allowed. A number outside it leaves the current sub-mission as it
    // was, and the script gets the same 0 as after a change.
    if (number >= 0 && number <= CSubMissions::kMaxNumber)
        gameSubMissions().setCurrent(number);
    call->setResult(0);
    return true;
}

// Copies the elements in index order. An element that is null counts as 0 instead of being left
// out, so the later values keep their places: 5, null, 7 becomes 5, 0, 7.
std::vector<int32_t> arrayValues(CScriptVarArray& array)
{
    std::vector<int32_t> values;
    values.reserve(size_t(array.size()));
    for (int32_t i = 0; i < array.size(); ++i) {
        CScriptVar* element = array.elementAt(i);
        values.push_back(element ? element->getValue() : 0);
    }
    return values;
}

// The stored list (results or parameters) of a sub-mission := the array's values.
bool setValues(CScript* script, CScriptLine* call, int16_t op, const char* help, bool results)
{
    const int state = scriptCommandPrologue(help, {"value,array.int&"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // Set before the array is looked at, so that the early return below and the normal end both
    // answer 0.
    call->setResult(0);
    // Null when the second argument does not stand for an array variable; the store is then left
    // alone.
    auto* array = dynamic_cast<CScriptVarArray*>(scriptParamVar(call->getParam(1)));
    if (!array)
        return true;
    // The values are taken out of the script array first; the store is handed plain numbers and no
    // script variables.
    const std::vector<int32_t> values = arrayValues(*array);
    CSubMissions& missions = gameSubMissions();
    if (results)
        missions.setResults(argument(call, 0), values);
    else
        missions.setParameters(argument(call, 0), values);
    return true;
}

// The array := the stored list of a sub-mission (created empty on first use); 1 when it holds a
// value. A number outside 0 to 65535 leaves the array as it was and answers 0.
bool getValues(CScript* script, CScriptLine* call, int16_t op, const char* help, bool results)
{
    const int state = scriptCommandPrologue(help, {"value,array.int&"}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(0);
    auto* array = dynamic_cast<CScriptVarArray*>(scriptParamVar(call->getParam(1)));
    std::vector<int32_t> values;
    CSubMissions& missions = gameSubMissions();
    // The two tests serve different ends: known has a say in the result alone, while getAt below
    // decides whether the script's array is replaced at all.
    const bool known = results ? missions.getResults(argument(call, 0), values)
                               : missions.getParameters(argument(call, 0), values);
    if (!array || !missions.getAt(argument(call, 0)))
        return true;
    // Cleared just after the checks have passed, so a refused call does not cost the script its
    // old values. The stored values are then appended in order, which gives them the indexes 0, 1,
    // 2 and so on.
    array->clear();
    for (const int32_t value : values) {
        if (CScriptVar* element = array->addArrayElement())
            element->setValue(value);
    }
    // An existing but empty list still empties the script's array, yet answers 0; a script can
    // thus tell "nothing stored" from "values received" by the result.
    call->setResult(known && !values.empty() ? 1 : 0);
    return true;
}

bool cmdSetResults(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    // The last argument picks the list: true stands for the results, false for the parameters. The
    // getters below use it in the same way.
    return setValues(script, call, op, kSubMissionSetResultsHelp, true);
}

bool cmdSetParameters(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return setValues(script, call, op, "(sSubMission, iArrParameters)", false);
}

bool cmdGetResults(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return getValues(script, call, op, kSubMissionGetResultsHelp, true);
}

bool cmdGetParameters(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return getValues(script, call, op, "(sSubMission, iArrParameters&)", false);
}

// ---- unit types ----

bool cmdGetPrice(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    // The price comes first and is the output; the type number is the second argument.
    const int state = scriptCommandPrologue("(price, sGroup)", {"price,value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t type = argument(call, 1);
    if (auto* price = dynamic_cast<CScriptVarPrice*>(scriptParamVar(call->getParam(0)))) {
        // A type number outside 0 to 32767 is not looked up but gives an empty _PRICE, so the
        // script's price is overwritten in that case too and keeps no amounts from an earlier
        // call.
        const _PRICE typePrice = type >= 0 && type <= INT16_MAX ? getTypePrice(g_itemDb, int16_t(type)) : _PRICE{};
        // The four amounts are copied one by one, so anything else the script's price object holds
        // stays as it is.
        price->price.fGreen = typePrice.fGreen;
        price->price.fRed = typePrice.fRed;
        price->price.fBlue = typePrice.fBlue;
        price->price.fYellow = typePrice.fYellow;
    }
    call->setResult(0);
    return true;
}

// A one-argument reader of a type's cell.
bool typeCell(CScript* script, CScriptLine* call, int16_t op, const char* help, const char* types, int16_t column,
              int32_t n = 0)
{
    // types is a single pattern, which the braces turn into a list of one accepted argument list.
    const int state = scriptCommandPrologue(help, {types}, script, call, op);
    if (state <= 0)
        return state == 0;
    // The type number needs no check here, since itemLong answers 0 for one that is out of range.
    call->setResult(itemLong(argument(call, 0), column, n));
    return true;
}

bool cmdGetParentFactory(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return typeCell(script, call, op, "(sGroup)", "value", kColParentFactory);
}

bool cmdGetBuiltUnitsAtOnce(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return typeCell(script, call, op, "(sGroup)", "value", kColUnitsAtOnce);
}

bool cmdGetSupplyPoints(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return typeCell(script, call, op, "(sGroup)", "value", kColSupplyPoints);
}

bool cmdGetAimMode(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    // The cell's number is passed on as it is; the names in the help text are the script's
    // constants for it.
    return typeCell(script, call, op, "(sWeaponGroup)\t\t\t// returns WA_NONE,WA_DIRECT,WA_ARC,WA_BOMB", "*",
                    kColAimMode);
}

bool cmdGetRange(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    // The trailing 1 is the index within the cell, so this reads its second value and not the
    // first.
    return typeCell(script, call, op, "(sWeaponGroup)", "*", kColWeaponRange, 1);
}

// ---- weapons ----

bool cmdSetTileTransparency(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sMinTileTransparency)", {"value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // Written straight into the shared engine object; there is no stored copy on the script side.
    g_gfxEngine.minTileTransparency = int16_t(argument(call, 0));
    call->setResult(1);
    return true;
}

// The weapon setters of the tools: accepted, nothing changes at run time.
bool acceptOnly(CScript* script, CScriptLine* call, int16_t op, const char* help, const char* types)
{
    // The prologue still runs, so a call with a wrong argument list is treated like one to a
    // working function.
    const int state = scriptCommandPrologue(help, {types}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(1);
    return true;
}

bool cmdSetAttribs(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return acceptOnly(script, call, op, "(sWeaponGroup, sAttribs)", "*,*");
}

bool cmdSetGroundTargetRange(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return acceptOnly(script, call, op, "(x,y)", "*,*");
}

bool cmdSetHeightRanges(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return acceptOnly(script, call, op, "(sWeaponGroup,sMinHeight,sMaxHeight)", "*,*,*");
}

bool cmdGetDamagePerSecond(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sWeaponGroup,sAttackedGroup)", {"*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // The one answer in this table that is a float, hence setFloatResult. The weapon's type goes
    // first, the attacked type second.
    call->setFloatResult(do_weapon_getDamagePerSecond(argument(call, 0), argument(call, 1)));
    return true;
}

// (sWeaponGroup, bFlying, sParty, sX, sY, object [,sDestX ,sDestY]): whether the object, standing
// at the destination, could attack an object of the party at (sX, sY). Without a destination the
// object is asked where it stands.
bool cmdCanTarget(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state =
        scriptCommandPrologue("(sWeaponGroup, bFlying, sParty, sX, sY, object [,sDestX ,sDestY])",
                              {"*,*,*,*,*,object&", "*,*,*,*,*,object&,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(0);
    // A handle that leads to no object answers the 0 set above, without an error for the script.
    _OBJECT* shooter = objectFromHandle(uint32_t(argument(call, 5)));
    if (!shooter)
        return true;
    // The two patterns allow six or eight arguments and nothing between, so a count of 8 means
    // that both destination coordinates are there.
    const bool destination = call->getParamCount() == 8;
    // The casts drop any fraction of the object's own position: standing at 12.7, it is asked for
    // 12.
    const int32_t destX = destination ? argument(call, 6) : int32_t(shooter->fSubX);
    const int32_t destY = destination ? argument(call, 7) : int32_t(shooter->fSubY);
    call->setResult(do_obj_checkHitAt(argument(call, 0), argument(call, 1) != 0, int16_t(argument(call, 2)),
                                      argument(call, 3), argument(call, 4), shooter, destX, destY)
                        ? 1
                        : 0);
    return true;
}

// A callback can be reached by name just through its row here, so a new function needs both.
constexpr ScriptFunctionEntry kFunctions[] = {
    {"subMission::getCurrent", cmdGetCurrent},
    {"subMission::setCurrent", cmdSetCurrent},
    {"subMission::setResults", cmdSetResults},
    {"subMission::setParameters", cmdSetParameters},
    {"subMission::getResults", cmdGetResults},
    {"subMission::getParameters", cmdGetParameters},
    {"unitType::getPrice", cmdGetPrice},
    {"unitType::getParentFactory", cmdGetParentFactory},
    {"unitType::getBuiltUnitsAtOnce", cmdGetBuiltUnitsAtOnce},
    {"unittype::getSupplyPoints", cmdGetSupplyPoints},
    {"gfx::setTileTransparency", cmdSetTileTransparency},
    {"weapons::setAttribs", cmdSetAttribs},
    {"weapons::setGroundTargetRange", cmdSetGroundTargetRange},
    {"weapons::setHeightRanges", cmdSetHeightRanges},
    {"weapon::getDamagePerSecond", cmdGetDamagePerSecond},
    {"weapon::canTarget", cmdCanTarget},
    {"weapon::getAimMode", cmdGetAimMode},
    {"weapon::getRange", cmdGetRange},
};

}  // namespace

// Searches the table above, which stays private to this source; callers get nothing but the
// callback.
ScriptCommandCallback UnitTypeFunction(const char* name)
{
    return findScriptFunction(kFunctions, name);
}

}  // namespace zq
