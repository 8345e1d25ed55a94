// The map and diamond-grid script functions, the record filter and the battle-outcome estimate.
#include "scriptif/gamefunctions/mapfunctions.h"

#include "behaviour/buildings/complexes.h"
#include "behaviour/orders/objectactions.h"
#include "behaviour/squads/squads.h"
#include "behaviour/units/typeabilities.h"
#include "commands/gameshell.h"
#include "map/buildgrid/buildinggrid.h"
#include "map/level/levelcalls.h"
#include "map/level/levelfile.h"
#include "map/search/attribsearch.h"
#include "movement/simbattle.h"
#include "objects/queries/areaqueries.h"
#include "objects/records/typeprops.h"
#include "objects/world/mainpool.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "scriptif/classes/scriptvarpoint2d.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "scriptif/support/scripthandlekinds.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/geometry/geometry.h"
#include "zqgen_lib/io/gamenames.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"
#include "zqscript_lib/values/scriptvararray.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <strings.h>
#include <vector>

namespace zq {

namespace {

// The building grid's diamond: half width and half height in pixels.
constexpr int32_t kDiamondW = 64;
constexpr int32_t kDiamondH = 32;
constexpr uint32_t kDefaultLineMask = 0x80000000u;  // walls
// How far from a record's own point, in pixels, filter methods 1 and 2 look for the record's
// object. Method 3 uses the radius given by the caller instead.
constexpr int32_t kFilterRadius = 64;
// Bit 30 of a stored opsid. It is cleared before the number goes to a script: 0x40000005 is
// answered as 5.
constexpr int32_t kOpsIdBoundSupplyBit = 0x40000000;
constexpr int32_t kLastParty = 8;
// Columns of the type properties that battleSquadOf reads: a weapon and a height for each of the
// two operating modes.
constexpr int32_t kColWeaponMode0 = 3;
constexpr int32_t kColHeightMode0 = 30;
constexpr int32_t kColWeaponMode1 = 153;
constexpr int32_t kColHeightMode1 = 425;
// A type counts as flying in a mode when its height is above this value; exactly 100 does not
// count.
constexpr int32_t kFlyingHeight = 100;
constexpr int32_t kMaxDpsStepMs = 1;

int32_t intArg(CScriptLine* call, int32_t index)
{
    return call->getParam(index)->getValue();
}

// The point a packed pt2d value holds: x in the low half, y in the high half, both signed.
void unpack(int32_t packed, int32_t& x, int32_t& y)
{
    // 0xFFF60014 gives x = 20 from the low half and y = -10 from the high half. The casts to
    // int16_t bring the sign back; without them -10 would read as 65526.
    x = int16_t(uint32_t(packed) & 0xFFFF);
    y = int16_t(uint32_t(packed) >> 16);
}

// The mask keeps a negative x out of the half that holds y: (-1, 5) becomes 0x0005FFFF. Each
// coordinate keeps its low 16 bits, so values outside -32768 to 32767 do not survive the round
// trip through unpack.
int32_t pack(int32_t x, int32_t y)
{
    return int32_t((uint32_t(y) << 16) | (uint32_t(x) & 0xFFFF));
}

// The centre of the diamond that holds the pixel point.
void diamondCentre(int32_t x, int32_t y, int32_t& cx, int32_t& cy)
{
    // The call takes the full cell size, 128 by 64, hence the doubled half sizes. The two numbers
    // are copied out at once, so no caller holds on to the returned pointer.
    const int32_t* centre = snapToCellEdgeMid(2 * kDiamondW, 2 * kDiamondH, x, y);
    cx = centre[0];
    cy = centre[1];
}

// The level name a script gives ("Levels\<name>"): a game name, subfolders allowed; the
// extension, when given, is left out for the check.
bool levelPathOf(CScriptLine* call, const char* function, const char* extension, std::string& path)
{
    std::string name = scriptParamText(call->getParam(0));
    const size_t length = std::char_traits<char>::length(extension);
    // The extension is matched without regard to case, so "Desert.obd" and "Desert.OBD" both
    // become "Levels\Desert". The size must be greater than the extension's, so a name that
    // consists of the extension alone is not cut down to nothing.
    if (name.size() > length && strcasecmp(name.c_str() + name.size() - length, extension) == 0)
        name.resize(name.size() - length);
    // On refusal the error is set on the call and path stays untouched; callers must return false
    // and not use it.
    if (!isSafeGameName(name.c_str(), true)) {
        call->setError("%s: '%s' is no level name...", function, name.c_str());
        return false;
    }
    path = "Levels\\" + name;
    return true;
}

bool cmdMapGetWidth(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(g_mapPixelSize.width);
    return true;
}

bool cmdMapGetHeight(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(g_mapPixelSize.height);
    return true;
}

bool cmdMapCheckLine(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(
        "(pt2DFrom, pt2DTo [,lAttribs = ATTR_WALL])\t\t// returns the pt2d, all values in pixels", {"pt2d,pt2d", "pt2d,pt2d,*"},
        script, call, op);
    if (state <= 0)
        return state == 0;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    unpack(intArg(call, 0), x1, y1);
    unpack(intArg(call, 1), x2, y2);
    // A third argument replaces the wall mask and does not add to it, so a script that wants walls
    // as well has to include that bit.
    const uint32_t mask = call->getParamCount() > 2 ? uint32_t(intArg(call, 2)) : kDefaultLineMask;
    const MapPoint hit = do_map_checkLine(mask, x1, y1, x2, y2);
    // -1 means that nothing was hit. It is also the packed form of the point (-1, -1), so a script
    // tests for it before it unpacks the answer.
    call->setResult(hit.isNone() ? -1 : pack(hit.x, hit.y));
    return true;
}

bool cmdMapReadOps(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(
        "(strFile)\t\t// reads the obd file, making map data available by all the opsid:: - funcs ", {"string"}, script,
        call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(0);
    std::string path;
    if (!levelPathOf(call, "map::readOps", ".OBD", path))
        return false;
    // levelPathOf puts "Levels\" in front, but this call takes the bare level name, so the prefix
    // is cut off again: "Levels\Desert" is passed as "Desert". The result stays 0, so a script
    // cannot tell from it whether the objects were loaded.
    gameShell().loadLevelObjects(path.substr(std::char_traits<char>::length("Levels\\")).c_str());
    return true;
}

bool cmdMapReadExtensions(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state =
        scriptCommandPrologue("(strFile)\t\t// returns the pt2d, all values in pixels", {"string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // 0 is also the packed point (0, 0), so a file that cannot be read answers a size of zero
    // without any further step.
    call->setResult(0);
    std::string path;
    if (!levelPathOf(call, "map::readExtensions", ".lvd", path))
        return false;
    // A missing or damaged file answers (0, 0); the log says why.
    LevelFileInfo info;
    std::string problem;
    if (!readLevelFile((path + ".lvd").c_str(), info, &problem)) {
        dbgLog("[W] map::readExtensions: %s.lvd: %s\n", path.c_str(), problem.c_str());
        return true;
    }
    call->setResult(pack(info.width, info.height));
    return true;
}

bool cmdDiamondGetDiamondCoords(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(ptPixel)\t\t// returns a pt2d (in diamond coords)", {"pt2d"}, script,
                                            call, op);
    if (state <= 0)
        return state == 0;
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    unpack(intArg(call, 0), x, y);
    diamondCentre(x, y, cx, cy);
    // Undoes the formula of cmdDiamondGetPixelCoords. The centre (192, 64) gives p = 0.5 and q =
    // 1.5, so the diamond is (1, 2). Working from the centre rather than the given pixel gives
    // every point of a diamond the same answer, and for centres of that form the halves add up to
    // whole numbers.
    const double p = double(cy - kDiamondH) / double(2 * kDiamondH);
    const double q = double(cx) / double(2 * kDiamondW);
    call->setResult(pack(int32_t(std::trunc(q - p)), int32_t(std::trunc(p + q))));
    return true;
}

bool cmdDiamondGetPixelCoords(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(ptDiamond)\t\t// returns a pt2d (in pixel coords)", {"pt2d"}, script,
                                            call, op);
    if (state <= 0)
        return state == 0;
    int32_t dx = 0, dy = 0;
    unpack(intArg(call, 0), dx, dy);
    // The two diamond axes run diagonally across the pixels: diamond (0, 0) has its centre at (0,
    // 32), and (1, 2) lies at (192, 64). cmdDiamondGetDiamondCoords relies on this same layout, so
    // change both together.
    call->setResult(pack((dx + dy) * kDiamondW, (dy - dx + 1) * kDiamondH));
    return true;
}

bool cmdDiamondGetCenter(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(pt2d,[diamondDx = 0, diamondDy = 0])\t\t// returns a pt2d",
                                            {"pt2d", "pt2d,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    unpack(intArg(call, 0), x, y);
    diamondCentre(x, y, cx, cy);
    // The accepted forms have one or three arguments, so both offsets are present here. They are
    // steps along the diamond axes: (1, 0) moves the centre by +64 in x and -32 in y. The + 1 of
    // cmdDiamondGetPixelCoords is missing because this is a shift, not a position.
    if (call->getParamCount() > 2) {
        const int32_t ddx = intArg(call, 1);
        const int32_t ddy = intArg(call, 2);
        cx += (ddx + ddy) * kDiamondW;
        cy += (ddy - ddx) * kDiamondH;
    }
    call->setResult(pack(cx, cy));
    return true;
}

bool cmdDiamondGetObjectOfsToMidDiamond(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sGroup)\t\t\t\t// returns offset as pt2D", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    int32_t x = 0, y = 0;
    complexGetSnapOffset(intArg(call, 0), x, y);
    call->setResult(pack(x, y));
    return true;
}

bool cmdDiamondGetSize(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sGroup)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(complexGetDiamondSize(intArg(call, 0)));
    return true;
}

bool cmdDiamondIsOccupied(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(
        "(pt2D)\t// returns 0 if not occupied, or the objnr of the building, or -1 if just occupied by background "
        "stuff...",
        {"pt2d"}, script, call, op);
    if (state <= 0)
        return state == 0;
    int32_t x = 0, y = 0;
    unpack(intArg(call, 0), x, y);
    // The answer is 1 or 0 and does not say what stands there; mapdiamond::getOpsId names the
    // building.
    call->setResult(complexIsDiamondOccupied(x, y) ? 1 : 0);
    return true;
}

bool cmdDiamondGetOpsId(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state =
        scriptCommandPrologue("(pt2D)\t// returns 0 if not occupied by a building", {"pt2d"}, script, call, op);
    if (state <= 0)
        return state == 0;
    int32_t x = 0, y = 0;
    unpack(intArg(call, 0), x, y);
    const int16_t number = bgridGetAt(x, y);
    // A negative grid number means that no building is there, and it must not be used to index the
    // pool. That case and a number without an object both answer 0.
    const _OBJECT* building = number >= 0 ? getMainPoolObject(number) : nullptr;
    call->setResult(building ? building->sOpsId & ~kOpsIdBoundSupplyBit : 0);
    return true;
}

bool cmdFilterRecords(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(
        "(iFilterMethod,iValuesPerRecord,iVal1,iVal2,iVal3,iVal4,iVal5,iVal6)",
        {"*,*,*,*,*", "*,*,*,*,*,*", "*,*,*,*,*,*,*", "*,*,*,*,*,*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    auto* array = scriptReceiverAs<CScriptVarArray>(receiver);
    if (!array) {
        call->setError("array.int.filterRecords needs an integer array...");
        return false;
    }
    // Absent trailing arguments count as 0. Filter methods 1 and 2 do not read them; method 3
    // takes them as the centre's x and y and the radius, so a script that uses it should pass all
    // eight.
    const auto optional = [call](int32_t index) { return call->getParamCount() > index ? intArg(call, index) : 0; };
    filterRecords(*array, intArg(call, 0), intArg(call, 1), intArg(call, 2), intArg(call, 3), intArg(call, 4),
                  optional(5), optional(6), optional(7));
    return true;
}

// The opsid array of a call's argument.
const CScriptVarArray* opsidArray(CScriptLine* call, int32_t index)
{
    // Gives null when the argument has no variable behind it or when the variable is not an array;
    // both battle callbacks turn that into a script error.
    return dynamic_cast<const CScriptVarArray*>(scriptParamVar(call->getParam(index)));
}

bool cmdSimBattleDo(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(
        "(sParty, iOpsIds[][,fEnergyFactor = 1.0[,&iMs]])\t\t\t// returns 1 when sParty wins, -1 when sParty looses, "
        "0 when simulation gets stuck...",
        {"*,array.int&", "*,array.int&,*", "*,array.int&,*,int&"}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(0);
    const CScriptVarArray* opsids = opsidArray(call, 1);
    if (!opsids) {
        call->setError("simBattle::do needs an array of opsids...");
        return false;
    }
    const float factor = call->getParamCount() > 2 ? call->getParam(2)->getFloatValue() : 1.0f;
    int32_t elapsed = 0;
    call->setResult(simBattleDo(intArg(call, 0), *opsids, factor, &elapsed));
    // The elapsed time is written back only when the script passed a variable for it as fourth
    // argument.
    if (call->getParamCount() > 3) {
        if (CScriptVar* ms = scriptParamVar(call->getParam(3)))
            ms->setValue(elapsed);
    }
    return true;
}

bool cmdSimBattleGetMaxDps(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(
        "(sParty, iOpsIds[])\t\t\t// returns 1 when sParty wins, -1 when sParty looses, 0 when simulation gets "
        "stuck...",
        {"*,array.int&"}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setFloatResult(0.0f);
    const CScriptVarArray* opsids = opsidArray(call, 1);
    if (!opsids) {
        call->setError("simBattle::getMaxDps needs an array of opsids...");
        return false;
    }
    // The answer is a floating-point value taken from the battle, not a win or a loss as with
    // simBattle::do.
    call->setFloatResult(simBattleMaxDps(intArg(call, 0), *opsids));
    return true;
}

// Whether an object of the opsid stands among the live objects of the list.
bool holdsOpsId(const std::vector<_OBJECT*>& objects, int32_t opsid)
{
    return std::any_of(objects.begin(), objects.end(), [opsid](const _OBJECT* o) { return o->sOpsId == opsid; });
}

// The live objects within the radius of the point.
void liveObjectsNear(std::vector<_OBJECT*>& out, int32_t x, int32_t y, int32_t radius)
{
    // Cleared first, because filterRecords reuses one vector for all its records. Objects marked
    // as deleted can still turn up in the search and are left out here.
    out.clear();
    visitObjectsInRadius(
        x, y, radius,
        [](void* context, _OBJECT* object) {
            if (!object->bDeleted)
                static_cast<std::vector<_OBJECT*>*>(context)->push_back(object);
        },
        &out);
}

// One squad of the estimate, filled from the object: its main type, member count, energy, the
// weapons of its operating modes (the mode-1 weapon only while its party has the type enabled)
// and whether it flies in each.
_sbsquad* battleSquadOf(const _OBJECT& object)
{
    // Allocated for a battle: fillBattle sets the side and then hands the squad over with
    // addChild, so any other caller must pass it on as well.
    auto* squad = new _sbsquad();
    squad->type = do_squad_getMainType(&object);
    // The lower bound keeps a squad from counting as empty, and the upper one is the largest value
    // that int16_t holds, so the cast cannot change the number.
    squad->unitCount = int16_t(std::clamp(do_squad_getSize(&object), 1, 32767));
    squad->strength = float(do_squad_getEnergy(&object));
    if (do_type_isNormalWeaponMode(squad->type, 0)) {
        const int32_t weapon = typeLong(squad->type, kColWeaponMode0);
        // A 0 in the type's weapon column means that the type names none, and the object's own
        // weapon is used instead.
        squad->weaponA = int16_t(weapon != 0 ? weapon : object.sWeaponType);
        squad->weaponAFlag = typeLong(squad->type, kColHeightMode0) > kFlyingHeight ? 1 : 0;
    }
    if (do_type_isNormalWeaponMode(squad->type, 1)) {
        // The flying flag of mode 1 is set even when the party does not have the type enabled;
        // only the weapon depends on that.
        squad->weaponBFlag = typeLong(squad->type, kColHeightMode1) > kFlyingHeight ? 1 : 0;
        if (isTypeItemEnabled(squad->type, object.sParty))
            squad->weaponB = int16_t(typeLong(squad->type, kColWeaponMode1));
    }
    // Until it chooses a weapon, others see the squad as its first mode makes it.
    squad->chosenWeaponFlag = squad->weaponAFlag;
    return squad;
}

bool isHostileRelation(uint8_t relation)
{
    return relation == 0 || relation == 32 || relation == 33;
}

// The battle of the listed opsids' squads for the party (side A: not hostile to it).
void fillBattle(_simBattle& battle, int32_t party, const CScriptVarArray& opsids, float factor)
{
    COpsIds& index = objectWorld().opsIds;
    // Opsids without a live index entry are passed over. Repeats are not looked for, so an opsid
    // listed twice adds two squads to the battle.
    for (int32_t i = 0; i < opsids.size(); ++i) {
        CScriptVar* element = opsids.elementAt(i);
        if (!element)
            continue;
        // A stale entry (the record carries another opsid now) is erased by the lookup.
        _OBJECT* object = index.find(element->getValue());
        if (!object)
            continue;
        _sbsquad* squad = battleSquadOf(*object);
        // Side 1 is made up of the hostile squads. If either party is 0, the relation is not asked
        // for and the squad joins side 0.
        if (party > 0 && object->sParty > 0 && isHostileRelation(getPartyRelation(party, object->sParty))) {
            squad->side = 1;
        } else {
            squad->side = 0;
            // The energy factor strengthens or weakens the party's own side alone: with 1.5, a
            // squad of energy 200 enters with 300 while hostile squads keep theirs.
            squad->strength *= factor;
        }
        battle.addChild(squad);
    }
}

}  // namespace

// Deletes whole records from a flat array. Method 1 drops a record when no live object of its
// opsid stands near the record's point, and method 2 drops it when one does. Method 3 drops it
// when the point lies outside the circle around (cx, cy) or when its object is found alive inside
// that circle.
void filterRecords(CScriptVarArray& array, int32_t method, int32_t valuesPerRecord, int32_t opsidAt, int32_t xAt,
                   int32_t yAt, int32_t cx, int32_t cy, int32_t radius)
{
    if (valuesPerRecord < 1 || method < 1 || method > 3)
        return;
    // The three positions count from the start of a record and must lie inside it; otherwise
    // values of the next record would be read. A bad position leaves the array unchanged.
    for (int32_t at : {opsidAt, xAt, yAt}) {
        if (at < 0 || at >= valuesPerRecord)
            return;
    }
    // For method 3 the circle is the same for every record, so its objects are gathered once; the
    // other methods refill the vector for each record.
    std::vector<_OBJECT*> near;
    if (method == 3)
        liveObjectsNear(near, cx, cy, radius);
    const auto value = [&array](int32_t index) {
        CScriptVar* element = array.elementAt(index);
        return element ? element->getValue() : 0;
    };
    // The size is read anew on each pass because deletions shrink the array, and record advances
    // only when one is kept. With 7 values and 3 per record, records 0 and 1 are checked and the
    // last value stays as it is.
    for (int32_t record = 0; record < array.size() / valuesPerRecord;) {
        const int32_t first = record * valuesPerRecord;
        const int32_t opsid = value(first + opsidAt);
        const int32_t x = value(first + xAt);
        const int32_t y = value(first + yAt);
        bool drop = false;
        if (method == 3) {
            // The differences are taken in float, so coordinates far apart cannot overflow an
            // integer on subtraction or squaring.
            const float dx = float(x) - float(cx);
            const float dy = float(y) - float(cy);
            drop = std::sqrt(dx * dx + dy * dy) > float(radius) || holdsOpsId(near, opsid);
        } else {
            liveObjectsNear(near, x, y, kFilterRadius);
            // For method 2 this drops the record when the object is found, and for method 1 when
            // it is not.
            drop = holdsOpsId(near, opsid) == (method == 2);
        }
        if (!drop) {
            ++record;
            continue;
        }
        // The same index is deleted each time, since the later values move down into it. Dropping
        // record 1 of a 3-value layout deletes index 3 three times, after which the next record
        // starts at 3 and is checked under the same number.
        for (int32_t i = 0; i < valuesPerRecord; ++i)
            array.deleteArrayElement(first);
    }
}

int32_t simBattleDo(int32_t party, const CScriptVarArray& opsids, float energyFactor, int32_t* elapsedMs)
{
    // Set before the party check, so that a refused party also leaves a defined time of 0.
    if (elapsedMs)
        *elapsedMs = 0;
    if (party < 0 || party > kLastParty)
        return 0;
    _simBattle battle;
    fillBattle(battle, party, opsids, energyFactor);
    battle.start();
    const int32_t elapsed = simBattleRun(battle);
    if (elapsedMs)
        *elapsedMs = elapsed;
    const float lossA = battle.getResult(1);
    const float lossB = battle.getResult(2);
    // Equal losses answer 0, the undecided case. With losses of 0.2 for side 0 and 0.9 for side 1
    // the party wins and the answer is 1.
    if (lossA == lossB)
        return 0;
    return lossB > lossA ? 1 : -1;
}

float simBattleMaxDps(int32_t party, const CScriptVarArray& opsids)
{
    if (party < 0 || party > kLastParty)
        return 0.0f;
    _simBattle battle;
    fillBattle(battle, party, opsids, 1.0f);
    battle.start();
    // The battle advances by two steps of 1 ms and is not fought to its end, so the value is read
    // while the squads are close to their starting strength.
    battle.process(kMaxDpsStepMs);
    battle.process(kMaxDpsStepMs);
    return battle.getResult(3);
}

ScriptCommandCallback MapFunction(const char* name)
{
    static const ScriptFunctionEntry functions[] = {
        {"map::getWidth", cmdMapGetWidth},
        {"map::getHeight", cmdMapGetHeight},
        {"map::checkLine", cmdMapCheckLine},
        {"map::readOps", cmdMapReadOps},
        {"map::readExtensions", cmdMapReadExtensions},
        {"mapdiamond::getDiamondCoords", cmdDiamondGetDiamondCoords},
        {"mapdiamond::getPixelCoords", cmdDiamondGetPixelCoords},
        {"mapdiamond::getCenter", cmdDiamondGetCenter},
        {"mapdiamond::getObjectOfsToMidDiamond", cmdDiamondGetObjectOfsToMidDiamond},
        {"mapdiamond::getSize", cmdDiamondGetSize},
        {"mapdiamond::isOccupied", cmdDiamondIsOccupied},
        {"mapdiamond::getOpsId", cmdDiamondGetOpsId},
        {"array.int.filterRecords", cmdFilterRecords},
        {"simBattle::do", cmdSimBattleDo},
        {"simBattle::getMaxDps", cmdSimBattleGetMaxDps}};
    return findScriptFunction(functions, name);
}

}  // namespace zq
