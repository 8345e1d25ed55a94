// The methods of the script class "object". Each refreshes the receiver's reference, tests that it
// designates a live object and acts.
#include "scriptif/objectclasses/scriptvarobject.h"

#include "behaviour/buildings/hubrelease.h"
#include "behaviour/combat/damage.h"
#include "behaviour/combat/objectkill.h"
#include "behaviour/economy/cargovalue.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/events/events.h"
#include "behaviour/squads/squadleader.h"
#include "behaviour/squads/squads.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "behaviour/state/objecttimers.h"
#include "behaviour/state/referencevectors.h"
#include "behaviour/weapons/weapons.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/replication/networkupdate.h"
#include "objects/orders/buildlist.h"
#include "objects/orders/cmdgroups.h"
#include "objects/placed/opstable.h"
#include "objects/records/gpetable.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"
#include "scriptif/classes/scriptvarprice.h"
#include "scriptif/support/objecthandles.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/idstring.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"
#include "zqscript_lib/support/scripterror.h"
#include "zqscript_lib/values/scriptvararray.h"

#include <functional>
#include <initializer_list>

namespace zq {

namespace {

// Implements the callbacks behind the script methods of a single object and the table that finds
// them by name. Most callbacks hand a lambda to runOnObject, which runs the argument prologue,
// resolves the receiver to a live object and picks the answer for a dead one; yes/no questions go
// through runQuery on top of that. The callback's return value says whether the script line goes
// on, while setResult carries the value the script sees. Two callbacks run the prologue themselves
// because they have work to do even without a live object. State lives in the object record, the
// resource networks and the command groups, not here.
constexpr uint32_t kAttr2GuardedInvulnerable = 1u << 3;
constexpr uint32_t kAttr2Vulnerable = 1u << 19;
// The bit is set while the object is unfinished, so isBuilt answers 1 when it is clear, and the
// build and repair progress queries need it set.
constexpr uint32_t kAttr3Unbuilt = 1u << 22;
constexpr uint32_t kAttr4Burning = 1u << 26;
constexpr uint32_t kAttr4Jammed = 1u << 28;
// The exclusive upper bound for isVisible's argument: parties 0 to 8 are looked up, 9 and above
// answer 0.
constexpr int32_t kPartyCountScript = 9;
constexpr int32_t kHarvestResumeTimer = 6;
constexpr int16_t kActivityResearching = 1014;
// The two kinds that isInProgress looks for among an object's timed effects. They are the only
// difference between the build query and the repair query.
constexpr uint8_t kGpeKindBuilding = 13;
constexpr uint8_t kGpeKindRepairing = 14;
constexpr int16_t kDeliveryModePoint = 20;
// Special counter kinds (sSpecialCounters[kind - 1]).
constexpr int32_t kCounterNetworkRange = 1;
// The first of four consecutive kinds: the loads use kinds 3 to 6, which are the indexes 2 to 5 of
// sSpecialCounters.
constexpr int32_t kCounterFirstLoad = 3;
// The extractor references: last resource, remembered resource, last station, remembered station.
constexpr int32_t kRefLastResource = 0;
constexpr int32_t kRefLastStation = 2;

// Object types the methods single out.
constexpr int16_t kTypeHuExtractor = 3;
constexpr int16_t kTypeHuUpgrade = 17;
constexpr int16_t kTypeHuLab = 21;
constexpr int16_t kTypeHuHeavyTank = 100;
constexpr int16_t kTypeAiWorker = 324;
constexpr int16_t kTypeAiLab = 333;
constexpr int16_t kTypeAiModule = 335;
constexpr int16_t kTypeCuModule = 690;
constexpr int16_t kTypeCuTome = 713;
constexpr int16_t kTypeAiSkimmer = 848;

bool isExtractor(const _OBJECT& object)
{
    // The gate for the extractor methods: for other types they answer as if there were nothing to
    // report and leave the references alone.
    return object.sGroup == kTypeHuExtractor || object.sGroup == kTypeAiWorker;
}

bool isLab(const _OBJECT& object)
{
    // Both lab methods ask this first, so a type missing from this list can neither buy an upgrade
    // through labResearchUpgrade nor count as busy.
    return object.sGroup == kTypeHuLab || object.sGroup == kTypeAiLab || object.sGroup == kTypeCuTome;
}

bool isModule(const _OBJECT& object)
{
    // Decides whether moduleBuildBuilding goes ahead or raises a script error, so a new module
    // type has to be added here as well.
    return object.sGroup == kTypeHuUpgrade || object.sGroup == kTypeAiModule || object.sGroup == kTypeCuModule;
}

int16_t specialCounter(const _OBJECT& object, int32_t kind)
{
    // Kinds count from 1 and the array from 0, so kind 1 reads index 0. The kind is not checked
    // here: callers must pass 1 or more and stay within the array.
    return object.sSpecialCounters[kind - 1];
}

// Entries of reference collection 0 to 2 (do_obj_getColCount); 0 for other numbers.
int32_t referenceCollectionCount(const _OBJECT& object, int32_t collection)
{
    // The number comes straight from a script argument, so it is checked before the lookup: -1 and
    // kReferenceVectors both answer 0.
    if (collection < 0 || collection >= kReferenceVectors)
        return 0;
    return do_obj_getColCount(&object, collection);
}

// Whether reference collection 0 holds a reference that resolves to an object the test accepts.
bool collectionHolds(const _OBJECT& object, const std::function<bool(const _OBJECT&)>& test)
{
    const int32_t count = do_obj_getColCount(&object, 0);
    for (int32_t i = 0; i < count; ++i) {
        // A reference may no longer resolve; such an entry is skipped and the search goes on with
        // the next. The first accepted object ends it.
        const _OBJECT* held = getRefObject(do_col_get(&object, 0, i));
        if (held && test(*held))
            return true;
    }
    return false;
}

// The object that a parameter's object variable designates when live; null otherwise.
_OBJECT* objectArgument(CScriptLine* call, int32_t index)
{
    // Two things lead to null here: the parameter is not an object variable, or its object is not
    // live. Callers treat both as "no object".
    CScriptVarObject* var = scriptObjectVar(scriptParamVar(call->getParam(index)));
    return var ? var->live() : nullptr;
}

// The price variable a parameter names; null for anything else.
CScriptVarPrice* priceArgument(CScriptLine* call, int32_t index)
{
    // The cast yields null for a variable of another class, so callers have to test the pointer
    // before they write a price through it.
    return dynamic_cast<CScriptVarPrice*>(scriptParamVar(call->getParam(index)));
}

int32_t argument(CScriptLine* call, int32_t index)
{
    // The parameter is used without a null test, so the index must exist in the call. Methods with
    // optional arguments look at getParamCount first.
    return call->getParam(index)->getValue();
}

// What a method does when the receiver is not live.
enum class NotLive {
    Zero,          // result 0, the line goes on
    // Chosen by methods that write 0 on success, such as freeze and kill, so that 1 reads as the
    // error value and the script line stops as well.
    OneAndFail,    // result 1, the line fails
    // The result alone does not tell success from a dead receiver in methods that also write 1
    // when done, such as setCurrentWeapon; groupTo and ungroup write 0 on success.
    One,           // result 1, the line goes on
    LeaveResult    // nothing is written, the line goes on
};

// The common run of a method: prologue, receiver, liveness; fn(object, call) acts on a live object
// and answers whether the line goes on.
template <typename Fn>
bool runOnObject(const char* help, std::initializer_list<const char*> types, NotLive notLive, CScriptVar* receiver,
                 CScript* script, CScriptLine* call, int16_t op, Fn fn)
{
    // Only a positive state lets the method run. With 0 the line goes on and with a negative state
    // it fails; in both cases fn is not called and no result is written here.
    const int state = scriptCommandPrologue(help, types, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarObject* self = scriptObjectVar(receiver);
    // A receiver that is not an object variable and one whose object is gone both end as null and
    // share the notLive answer.
    _OBJECT* object = self ? self->live() : nullptr;
    // From here on the result is the business of fn: nothing is written for it, so a lambda that
    // returns without setResult leaves the result as it was.
    if (object)
        return fn(*object, call);
    switch (notLive) {
    case NotLive::Zero:
        call->setResult(0);
        return true;
    case NotLive::OneAndFail:
        call->setResult(1);
        return false;
    case NotLive::One:
        call->setResult(1);
        return true;
    case NotLive::LeaveResult:
        return true;
    }
    // Reached only with a value outside the enumerators; it behaves like LeaveResult.
    return true;
}

// A query without arguments: the predicate's answer as 1 or 0; 0 when not live.
template <typename Predicate>
bool runQuery(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op, Predicate predicate)
{
    // The predicate sees only live objects and needs no null test. A script cannot tell a dead
    // receiver from a plain "no", since both give 0.
    return runOnObject("()", {""}, NotLive::Zero, receiver, script, call, op, [&](_OBJECT& object, CScriptLine* line) {
        line->setResult(predicate(object) ? 1 : 0);
        return true;
    });
}

bool cmdSetVulnerable(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(bVulnerable)", {"*"}, NotLive::OneAndFail, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
        // Any nonzero argument counts as true. Only bit 19 changes; the guard bit 3 stays, so
        // isVulnerable may still answer 0 afterwards for an object that has the guard bit and a
        // holder.
        if (argument(line, 0) != 0)
            object.lObjAttribs2 |= kAttr2Vulnerable;
        else
            object.lObjAttribs2 &= ~kAttr2Vulnerable;
        line->setResult(0);
        return true;
    });
}

// Runs whether or not the object is live.
bool cmdSetAlwaysPointToLeader(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(bPointToLeader)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // The setting belongs to the script variable and not to the object it designates, which is why
    // no liveness test is made. The result is 1 even when the receiver is not an object variable.
    if (CScriptVarObject* self = scriptObjectVar(receiver))
        self->pointToLeader(argument(call, 0) != 0);
    call->setResult(1);
    return true;
}

bool cmdFreeze(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(bFreeze)", {"value"}, NotLive::OneAndFail, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
        do_obj_setFlag88Bit25(&object, argument(line, 0) != 0);
        line->setResult(0);
        return true;
    });
}

bool cmdDelete(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("()", {""}, NotLive::OneAndFail, r, s, c, op, [](_OBJECT& object, CScriptLine*) {
        // No result is written after the kill; only the path for a receiver that is not live sets
        // one.
        do_obj_kill(&object, 1);
        return true;
    });
}

bool cmdKill(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("()", {""}, NotLive::OneAndFail, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
        // The guard bit goes and the vulnerable bit comes before the energy drops to 0, so the
        // destruction check that follows meets an object that isVulnerable would call vulnerable,
        // holders or not.
        object.lObjAttribs2 = (object.lObjAttribs2 & ~kAttr2GuardedInvulnerable) | kAttr2Vulnerable;
        object.sEnergy = 0;
        do_obj_checkDestroyed(&object);
        line->setResult(0);
        return true;
    });
}

bool cmdLock(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("([lLockedForThreadId = 0])", {"value", ""}, NotLive::OneAndFail, r, s, c, op,
                       [](_OBJECT& object, CScriptLine* line) {
                           // Without an argument the lock is cleared to 0. This writes the one
                           // object only, whereas lockSquadForThread fills the same field for a
                           // whole squad.
                           object.lLockedForThreadId = line->getParamCount() == 1 ? argument(line, 0) : 0;
                           line->setResult(0);
                           return true;
                       });
}

// The amounts of the object's resource network; four zeros without one.
bool cmdGetAvailableResources(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(price&)", {"price&"}, NotLive::OneAndFail, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
        // When the argument is not a price variable nothing is filled in, yet the result is still
        // 0.
        if (CScriptVarPrice* price = priceArgument(line, 0)) {
            // An object outside any network finds none under its index. The script gets a copy of
            // the stock, so changing its price variable does not touch the network.
            const CResNetwork* network = resNetworks().network(object.sResNetIndex);
            price->price = network ? network->stock : _PRICE();
        }
        line->setResult(0);
        return true;
    });
}

bool cmdSetCurrentWeapon(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(sCurrentWeapon)\t\t// use with care, changing to alt-mode causes the weapon group to reset again...",
                       {"*"}, NotLive::One, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
                           // The argument is narrowed to 16 bits, so a value such as 65537 arrives
                           // as 1.
                           do_obj_setCurrentWeapon(&object, static_cast<int16_t>(argument(line, 0)));
                           line->setResult(1);
                           return true;
                       });
}

bool cmdIsSquadLeader(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    // Bound to two script names, isFirstSquadObject and isFormationLeader, so a change here alters
    // both. cmdIsSquadFirst asks a different predicate.
    return runQuery(r, s, c, op, [](const _OBJECT& object) { return do_squad_isLeaderFree(&object); });
}

bool cmdIsMoving(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    // Moving means that at least one path entry is left; position and speed are not looked at.
    return runQuery(r, s, c, op, [](const _OBJECT& object) { return object.sPathCount >= 1; });
}

bool cmdIsJammed(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery(r, s, c, op, [](const _OBJECT& object) { return (object.lObjAttribs4 & kAttr4Jammed) != 0; });
}

bool cmdIsOperatable(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery(r, s, c, op, [](const _OBJECT& object) { return do_obj_isSelectable(&object); });
}

bool cmdIsBuilt(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery(r, s, c, op, [](const _OBJECT& object) { return (object.lObjAttribs3 & kAttr3Unbuilt) == 0; });
}

bool cmdIsConnected(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery(r, s, c, op, [](const _OBJECT& object) { return do_obj_isPartyMatch(&object); });
}

bool cmdIsBurning(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery(r, s, c, op, [](const _OBJECT& object) { return (object.lObjAttribs4 & kAttr4Burning) != 0; });
}

bool cmdIsVisible(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(sForParty)", {"*"}, NotLive::Zero, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
        const int32_t party = argument(line, 0);
        // The range test comes first because the argument is used as an array index. The stored
        // visibility value is passed on as it is and not reduced to 1 or 0.
        line->setResult(party >= 0 && party < kPartyCountScript ? object.partyVisibility[party] : 0);
        return true;
    });
}

bool cmdCastEvent(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(sEventProperty)", {"*"}, NotLive::Zero, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
        // The result 1 says that the event was fired on a live object; it tells nothing about what
        // the event brought about.
        do_event_fire(&object, argument(line, 0), false);
        line->setResult(1);
        return true;
    });
}

// The collection is the argument only when exactly one is given. The reference collections hold
// nothing in this build, so every collection counts 0.
bool cmdColGetCount(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(sColNr = 0)", {"", "*", "*,*"}, NotLive::Zero, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
        // The form with two arguments is accepted, but its values are not used: a call with (2, 5)
        // counts collection 0 and not collection 2.
        const int32_t collection = line->getParamCount() == 1 ? argument(line, 0) : 0;
        line->setResult(referenceCollectionCount(object, collection));
        return true;
    });
}

// Queues one unit of the type, paid from the object's resource network when it belongs to one:
// false, queueing nothing, when the network cannot afford the type's price or the list is full.
bool buildOneUnit(_OBJECT& object, int16_t type, int32_t need, int16_t purpose, bool& charged)
{
    CResNetwork* network = resNetworks().network(object.sResNetIndex);
    // The pointer leads into the network itself, so the subtraction further down changes the stock
    // for everything that shares the network. Without a network the pointer is null and the unit
    // costs nothing.
    _PRICE* stock = network ? &network->stock : nullptr;
    const _PRICE price = stock ? getTypePrice(g_itemDb, type) : _PRICE();
    // Affordability is tested before anything is queued, and the price is taken only after the add
    // has succeeded, so neither refusal costs resources.
    if (stock && !_PRICE::isAtLeast(*stock, price))
        return false;
    if (!addUnit2BuildList(type, &object, need, purpose))
        return false;
    if (stock) {
        *stock = _PRICE::difference(*stock, price);
        // The flag is only ever set here and not cleared, so it gathers over several calls whether
        // any unit was paid for.
        charged = true;
    }
    return true;
}

// Adds the type sTimes times to the build list, stopping at the first add that fails; the result
// is 1 when the last add succeeded, 0 when one failed, not written for sTimes below 1. The host
// mirrors the charged network once.
bool cmdFactoryBuildUnit(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(sGroup, sTimes, lNeedId, sPurpose)", {"value,value,value,value"}, NotLive::Zero, r, s, c, op,
                       [](_OBJECT& object, CScriptLine* line) {
                           const int32_t times = argument(line, 1);
                           if (times < 1)
                               return true;
                           // Type and purpose are narrowed to 16 bits, while the need id keeps its
                           // 32 bits.
                           const auto type = static_cast<int16_t>(argument(line, 0));
                           const int32_t need = argument(line, 2);
                           const auto purpose = static_cast<int16_t>(argument(line, 3));
                           bool charged = false;
                           int32_t result = 1;
                           // Each round checks the stock that the round before has left. With a
                           // stock of 100, a price of 60 and three units wanted, the first is
                           // queued and leaves 40, the second fails, the result is 0 and the third
                           // is not tried. The first unit stays queued.
                           for (int32_t i = 0; i < times && result == 1; ++i)
                               result = buildOneUnit(object, type, need, purpose, charged) ? 1 : 0;
                           // The flag is still set when a later add failed, so a partly filled
                           // order also sends out the new stock.
                           if (charged)
                               netmsgNwUpdate(object.sResNetIndex);
                           line->setResult(result);
                           return true;
                       });
}

bool cmdFactoryBuildsNeed(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(lNeedId)", {"value"}, NotLive::Zero, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
        const int32_t need = argument(line, 0);
        bool found = false;
        // An object without a build list is not refused; the search just moves on to the unit in
        // production.
        if (const _BUILDLIST* list = buildListOf(&object)) {
            // The first count of 0 ends the list, so entries must lie without gaps: with the
            // counts 2, 1, 0, 4 only the first two tags are compared.
            for (int32_t i = 0; i < kBuildListEntries && list->sCounts[i] != 0 && !found; ++i)
                found = list->lTags[i] == need;
        }
        // The unit in production: its need id is what the build-list step left in the record.
        if (!found && do_obj_getColCount(&object, 0) > 0)
            found = readRecordView<int16_t>(object, kProducedTag) == need;
        line->setResult(found ? 1 : 0);
        return true;
    });
}

// Only for a type with item-database column 102 (a commander): its three floats.
bool cmdSetCommanderAttribs(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(fSpeed, fFireRate, fArmor)", {"float,float,float"}, NotLive::OneAndFail, r, s, c, op,
                       [](_OBJECT& object, CScriptLine* line) {
                           // The type is checked before its handle is looked up. Null therefore
                           // means either a type without the column or a handle that finds no
                           // floats.
                           ThreeFloats* floats = typeHas(object.sGroup, kColThreeFloats)
                                                     ? objectWorld().threeFloats.get(object.hThreeFloats)
                                                     : nullptr;
                           if (!floats) {
                               // The result is 1 as for a receiver that is not live, but here the
                               // line goes on.
                               line->setResult(1);
                               return true;
                           }
                           // The argument order is the storage order: speed goes to index 0, fire
                           // rate to 1 and armor to 2.
                           for (int32_t i = 0; i < 3; ++i)
                               (*floats)[size_t(i)] = line->getParam(i)->getFloatValue();
                           line->setResult(0);
                           return true;
                       });
}

bool cmdGroupTo(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(object)", {"object&"}, NotLive::One, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
        _OBJECT* owner = objectArgument(line, 0);
        // An object cannot be its own group owner. The test stands before the release, so a
        // refused call leaves the present group membership as it is.
        if (!owner || owner == &object) {
            line->setResult(1);
            return true;
        }
        // The old membership is given up before the new one starts; the other way round, the
        // release would act on the group just joined.
        releaseFromCmdGroup(&object);
        appendToCmdGroup(&object, owner, true, true, true);
        line->setResult(0);
        return true;
    });
}

bool cmdUngroup(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("()", {""}, NotLive::One, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
        // The result is 0 whether or not the object was in a group.
        releaseFromCmdGroup(&object);
        line->setResult(0);
        return true;
    });
}

// Every element whose reference resolves goes off the map (not networked) into collection 0.
bool cmdLoadUnits(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(array.object)", {"array.object"}, NotLive::Zero, r, s, c, op,
                       [](_OBJECT& object, CScriptLine* line) {
                           // Every carrier other than a hub has its timer 0 stopped, and this
                           // happens even when the array turns out to hold nothing to load.
                           if (object.sGroup != kTypeCuHub)
                               do_timer_stop(&object, 0, false);
                           // An argument that is not an array variable counts as an empty one:
                           // nothing is loaded and the result is still 1.
                           auto* array = dynamic_cast<CScriptVarArray*>(scriptParamVar(line->getParam(0)));
                           const int32_t count = array ? array->size() : 0;
                           for (int32_t i = 0; i < count; ++i) {
                               CScriptVarObject* element = scriptObjectVar(array->elementAt(i));
                               // An element that yields no unit is passed over without an error,
                               // so the others still load and the script is not told how many were
                               // taken.
                               _OBJECT* unit = element ? element->resolved() : nullptr;
                               if (!unit)
                                   continue;
                               // The unit leaves the map before it is entered in the collection.
                               // The link is then made in both directions, the carrier's
                               // collection naming the unit and the unit recording its holder;
                               // dropping one of the calls would leave them disagreeing.
                               do_obj_setOnMap(unit, false, false);
                               do_col_add(&object, 0, unit, true);
                               do_obj_addHolder(unit, &object);
                           }
                           line->setResult(1);
                           return true;
                       });
}

bool cmdHubReleaseWorkerSquad(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(lOpsId)", {"*"}, NotLive::One, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
        // The result is 1 for any live receiver, whatever the release call did with the opsid.
        do_hub_releaseSquadOpsId(&object, argument(line, 0));
        line->setResult(1);
        return true;
    });
}

bool cmdIsWaitingToResumeHarvesting(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("()   // for extractor & scuttler only", {""}, NotLive::Zero, r, s, c, op,
                       [](_OBJECT& object, CScriptLine* line) {
                           // The type is tested first, so the timer is asked only for extractors;
                           // other types answer 0 even if that timer runs.
                           line->setResult(isExtractor(object) && do_timer_isRunning(&object, kHarvestResumeTimer) ? 1 : 0);
                           return true;
                       });
}

bool cmdIsInNWRange(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("()   // for hu_htank & ai_skimmer only", {""}, NotLive::Zero, r, s, c, op,
                       [](_OBJECT& object, CScriptLine* line) {
                           // The counter is read only for these two types; for others the result
                           // is 0 whatever their first counter holds.
                           const bool bound = object.sGroup == kTypeHuHeavyTank || object.sGroup == kTypeAiSkimmer;
                           line->setResult(bound ? specialCounter(object, kCounterNetworkRange) : 0);
                           return true;
                       });
}

bool cmdIsTransportableByGroup(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(sTransporterGroup)", {"*"}, NotLive::Zero, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
        // The argument is the group of the possible transporter, and the receiver is the object to
        // be carried.
        line->setResult(do_type_isRaceTransporter(&object, argument(line, 0)) ? 1 : 0);
        return true;
    });
}

// The callback that no method name is bound to: whether the object is the first of its squad.
bool cmdIsSquadFirst(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    // Reachable through squadFirstCallback and not through the name table. It asks
    // do_squad_isLeader, where the two named squad queries ask do_squad_isLeaderFree.
    return runQuery(r, s, c, op, [](const _OBJECT& object) { return do_squad_isLeader(&object); });
}

// Vulnerable, unless guarded: bit 3 with holders.
bool cmdIsVulnerable(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery(r, s, c, op, [](const _OBJECT& object) {
        if (!(object.lObjAttribs2 & kAttr2Vulnerable))
            return false;
        // The guard bit alone does not protect. With bits 19 and 3 set the answer is 1 without
        // holders and 0 from the first holder on.
        return !((object.lObjAttribs2 & kAttr2GuardedInvulnerable) && holderCount(&object) >= 1);
    });
}

bool cmdCanBeAttackedBy(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(sWeaponGroup)", {"*"}, NotLive::Zero, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
        // The script learns whether the weapon lookup found something for this object, not what it
        // found.
        line->setResult(do_type_getClassWeapon(argument(line, 0), &object) ? 1 : 0);
        return true;
    });
}

bool cmdColContainsGroup(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(sGroup)", {"*"}, NotLive::Zero, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
        const int32_t type = argument(line, 0);
        // Only collection 0 is searched, the one that loadUnits fills, and one held object of the
        // type is enough.
        line->setResult(collectionHolds(object, [type](const _OBJECT& held) { return held.sGroup == type; }) ? 1 : 0);
        return true;
    });
}

bool cmdColContainsOpsId(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(lOpsId)", {"*"}, NotLive::Zero, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
        const int32_t opsId = argument(line, 0);
        // Works like the search by group but compares the opsid, so it looks for particular units
        // and not for a kind of unit.
        line->setResult(collectionHolds(object, [opsId](const _OBJECT& held) { return held.sOpsId == opsId; }) ? 1 : 0);
        return true;
    });
}

bool cmdFactorySetDeliveryPoint(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(x,y)", {"*,*"}, NotLive::Zero, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
        // Both coordinates are narrowed to 16 bits. The mode is written along with them, so that
        // an earlier delivery mode does not stay in force beside the new point.
        object.sRallyX = static_cast<int16_t>(argument(line, 0));
        object.sRallyY = static_cast<int16_t>(argument(line, 1));
        object.sDestMode = kDeliveryModePoint;
        line->setResult(1);
        return true;
    });
}

bool cmdFactoryGetWorkload(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("()", {""}, NotLive::Zero, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
        // This is an amount and not a yes/no answer, so a 0 may also stand for a receiver that is
        // not live.
        line->setResult(do_obj_getCargoValue(&object));
        return true;
    });
}

bool cmdLabResearchUpgrade(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(sUpgradeId)", {"*"}, NotLive::Zero, r, s, c, op, [](_OBJECT& object, CScriptLine* line) {
        // The lab test comes first and cuts the expression short, so no purchase is tried for any
        // other type. A refused purchase gives 0 as well.
        const bool bought = isLab(object) && CGroupCmdUtils::buyUpgrade(argument(line, 0), &object, true);
        line->setResult(bought ? 1 : 0);
        return true;
    });
}

bool cmdLabIsBusy(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    // Both conditions are needed: the same activity number on a type that is no lab does not count
    // as busy.
    return runQuery(r, s, c, op,
                    [](const _OBJECT& object) { return isLab(object) && object.sActivity == kActivityResearching; });
}

// Unbuilt (bit 22 of lObjAttribs3) with a timed effect of the kind.
bool isInProgress(const _OBJECT& object, uint8_t kind)
{
    // Both parts must hold. A finished object answers 0 even while it has a timed effect of the
    // kind.
    return (object.lObjAttribs3 & kAttr3Unbuilt) && gpeHasKey(&object, kind);
}

bool cmdIsInBuildProgress(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runQuery(r, s, c, op, [](const _OBJECT& object) { return isInProgress(object, kGpeKindBuilding); });
}

bool cmdIsInRepairProgress(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    // The unbuilt bit is required here too, so this query answers 1 only for an object that is not
    // marked as built.
    return runQuery(r, s, c, op, [](const _OBJECT& object) { return isInProgress(object, kGpeKindRepairing); });
}

// Sets one of the extractor references to the argument's live object: 1 when set, else 0.
bool setExtractorReference(const char* help, int32_t slot, CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    // The slot is captured by value and picks the entry of extractorRefs; the callers pass 0 for
    // the resource and 2 for the station.
    return runOnObject(help, {"object&"}, NotLive::Zero, r, s, c, op, [slot](_OBJECT& object, CScriptLine* line) {
        _OBJECT* target = objectArgument(line, 0);
        // A target that is not live leaves the old reference standing, so a script cannot clear a
        // reference by passing an empty object variable.
        const bool set = isExtractor(object) && target;
        if (set)
            setRefFromObject(object.extractorRefs[slot], target);
        line->setResult(set ? 1 : 0);
        return true;
    });
}

bool cmdExtractorSetLastResource(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return setExtractorReference("(oResource)", kRefLastResource, r, s, c, op);
}

bool cmdExtractorSetLastStation(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return setExtractorReference("(oStation)", kRefLastStation, r, s, c, op);
}

// The price is zeroed first, whatever the receiver; an extractor's load fills it.
bool cmdExtractorGetResourceLoad(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    // The prologue is run here and not by runOnObject because the price has to be zeroed before
    // the receiver's liveness is known. A script that reuses its price variable thus finds no
    // amounts of an earlier call in it.
    const int state = scriptCommandPrologue("(price&)", {"price&"}, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarPrice* price = priceArgument(call, 0);
    if (price)
        price->price = _PRICE();
    CScriptVarObject* self = scriptObjectVar(receiver);
    const _OBJECT* object = self ? self->live() : nullptr;
    // Three cases share the answer 0: no live object, a type that is no extractor, and an argument
    // that is no price variable.
    if (!object || !isExtractor(*object) || !price) {
        call->setResult(0);
        return true;
    }
    // Turns a load kind from 0 to 3 into a counter kind: load(0) asks for kind 3, which is index
    // 2, and load(3) for kind 6, which is index 5.
    const auto load = [object](int32_t k) { return float(specialCounter(*object, kCounterFirstLoad + k)); };
    // Load kinds 0..3: yellow, blue, red, green.
    price->price.fYellow = load(0);
    price->price.fBlue = load(1);
    price->price.fRed = load(2);
    price->price.fGreen = load(3);
    call->setResult(1);
    return true;
}

bool cmdExtractorGetLastResource(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("()\t\t\t// returns oResource", {""}, NotLive::Zero, r, s, c, op,
                       [](_OBJECT& object, CScriptLine* line) {
                           const _OBJECT* resource =
                               isExtractor(object) ? getRefObject(object.extractorRefs[kRefLastResource]) : nullptr;
                           // A type that is no extractor and a reference that no longer resolves
                           // both arrive here as null.
                           line->setResult(objectToHandle(resource));
                           return true;
                       });
}

const char* groupName(int32_t type)
{
    const CIdString* names = objectTypeNames();
    const char* name = names ? names->getName(type) : nullptr;
    // The fallback keeps a null pointer out of the %s of the error message.
    return name ? name : "?";
}

// The first object of the last complex build with the type.
_OBJECT* builtObjectOfType(int32_t type)
{
    // The list is searched in its own order, and references that no longer resolve are skipped.
    // Null means that the build left no living object of the type.
    for (const _REFOBJ& ref : CGroupCmdUtils::lastComplexObjects()) {
        _OBJECT* built = getRefObject(ref);
        if (built && built->sGroup == type)
            return built;
    }
    return nullptr;
}

bool cmdModuleBuildBuilding(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnObject("(sBuildingGroup)\t\t\t\t// returns new object", {"*"}, NotLive::Zero, r, s, c, op,
                       [](_OBJECT& object, CScriptLine* line) {
                           const int32_t type = argument(line, 0);
                           // The kind of receiver is tested before the upgrade, so the script gets
                           // the message that fits. Both errors fail the line and write no result
                           // here.
                           if (!isModule(object)) {
                               scriptRaise("object.moduleBuildBuilding (...): object %d is no module building.",
                                           int(object.sObjNr));
                               return false;
                           }
                           // A forbidden upgrade is a script error, whereas an upgrade that is
                           // allowed but does not start gives the result 0 and lets the line go
                           // on.
                           if (!do_obj_canBuildModule(&object, type)) {
                               scriptRaise("object.moduleBuildBuilding (...): object %d can't be upgraded to group %s.",
                                           int(object.sObjNr), groupName(type));
                               return false;
                           }
                           // The start must come before the lookup, because builtObjectOfType
                           // reads the list of the last complex build. Asked earlier, it would
                           // search the objects of a previous one.
                           const bool started = do_obj_upgradeSlot(type, &object);
                           line->setResult(started ? objectToHandle(builtObjectOfType(type)) : 0);
                           return true;
                       });
}

}  // namespace

// Gives code outside this unit a way to the callback, which is local to the unnamed namespace.
ScriptCommandCallback CScriptVarObject::squadFirstCallback()
{
    return cmdIsSquadFirst;
}

ScriptCommandCallback CScriptVarObject::scriptMethod(const char* name)
{
    // The table is static and so set up only once, on the first call. A callback can be found by
    // name only if it has an entry here, and several names may share one callback.
    static const ScriptFunctionEntry methods[] = {
        {"object.setCommanderAttribs", cmdSetCommanderAttribs},
        {"object.setVulnerable", cmdSetVulnerable},
        {"object.setAlwaysPointToLeader", cmdSetAlwaysPointToLeader},
        {"object.freeze", cmdFreeze},
        {"object.delete", cmdDelete},
        {"object.kill", cmdKill},
        {"object.lock", cmdLock},
        {"object.getAvailableResources", cmdGetAvailableResources},
        {"object.groupTo", cmdGroupTo},
        {"object.ungroup", cmdUngroup},
        {"object.loadUnits", cmdLoadUnits},
        {"object.setCurrentWeapon", cmdSetCurrentWeapon},
        {"object.hubReleaseWorkerSquad", cmdHubReleaseWorkerSquad},
        {"object.isWaitingToResumeHarvesting", cmdIsWaitingToResumeHarvesting},
        {"object.isInNWRange", cmdIsInNWRange},
        {"object.isTransportableByGroup", cmdIsTransportableByGroup},
        {"object.isFirstSquadObject", cmdIsSquadLeader},
        {"object.isFormationLeader", cmdIsSquadLeader},
        {"object.isMoving", cmdIsMoving},
        {"object.isJammed", cmdIsJammed},
        {"object.isOperatable", cmdIsOperatable},
        {"object.isBuilt", cmdIsBuilt},
        {"object.isConnected", cmdIsConnected},
        {"object.isVisible", cmdIsVisible},
        {"object.isVulnerable", cmdIsVulnerable},
        {"object.isBurning", cmdIsBurning},
        {"object.canBeAttackedBy", cmdCanBeAttackedBy},
        {"object.castEvent", cmdCastEvent},
        {"object.col_getCount", cmdColGetCount},
        {"object.col_containsGroup", cmdColContainsGroup},
        {"object.col_containsOpsId", cmdColContainsOpsId},
        {"object.factorySetDeliveryPoint", cmdFactorySetDeliveryPoint},
        {"object.factoryBuildUnit", cmdFactoryBuildUnit},
        {"object.factoryGetWorkload", cmdFactoryGetWorkload},
        {"object.factoryBuildsNeed", cmdFactoryBuildsNeed},
        {"object.labResearchUpgrade", cmdLabResearchUpgrade},
        {"object.labIsBusy", cmdLabIsBusy},
        {"object.isInBuildProgress", cmdIsInBuildProgress},
        {"object.isInRepairProgress", cmdIsInRepairProgress},
        {"object.extractorSetLastResource", cmdExtractorSetLastResource},
        {"object.extractorSetLastStation", cmdExtractorSetLastStation},
        {"object.extractorGetResourceLoad", cmdExtractorGetResourceLoad},
        {"object.extractorGetLastResource", cmdExtractorGetLastResource},
        {"object.moduleBuildBuilding", cmdModuleBuildBuilding}};
    return findScriptFunction(methods, name);
}

}  // namespace zq
