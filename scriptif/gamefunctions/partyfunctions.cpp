// parties::, partyColors:: and game::addGhostBuilding: what level scripts set and ask of the nine
// parties. Party arguments outside 0 to 8 change nothing and answer 0.
#include "scriptif/gamefunctions/partyfunctions.h"

#include "behaviour/combat/damage.h"
#include "behaviour/combat/objectkill.h"
#include "behaviour/economy/itemenablestates.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/party/party.h"
#include "behaviour/party/partycolors.h"
#include "behaviour/party/partyrecords.h"
#include "behaviour/party/partyresources.h"
#include "behaviour/squads/squads.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/session/sessions.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "scriptif/classes/scriptvarprice.h"
#include "scriptif/support/objecthandles.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"
#include "zqscript_lib/values/scriptvararray.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zq {

namespace {

// Inclusive, so there are nine parties. The limit guards the indexing of g_parties and
// g_partyColors and must not go beyond the size of those arrays.
constexpr int32_t kLastParty = 8;
// Inclusive as well: the races 0 to 3 are accepted by cmdSetRace.
constexpr int32_t kLastRace = 3;
// The object type every ghost is created with, whatever building it shows; the shown type travels
// separately in a special counter.
constexpr int16_t kGhostBuildingType = 926;
// The ghost keeps the building type it shows in its ninth special counter.
constexpr int32_t kGhostGroupCounter = 8;
// Item classes (column 98): units and buildings, upgrades.
constexpr int32_t kClassSquadUnit = 3;
// The class whose bits cmdEnableUpgrades resets when only the listed items are to remain.
constexpr int32_t kClassUpgrade = 0;

// Reads the parameter unchecked. Call it only after the prologue has accepted the line, and only
// for indices the matched pattern has; optional ones need a look at getParamCount first.
int32_t argument(CScriptLine* call, int32_t index)
{
    return call->getParam(index)->getValue();
}

// The party of an argument; -1 outside 0 to 8.
int32_t partyArgument(CScriptLine* call, int32_t index)
{
    // Folds each invalid number into -1, so callers need a single sign test before they index the
    // party arrays: 8 stays 8, while 9 and -5 both become -1.
    const int32_t party = argument(call, index);
    return party >= 0 && party <= kLastParty ? party : -1;
}

// The element values of an array argument (empty for anything else).
std::vector<int32_t> arrayValues(CScriptParam* param)
{
    // The values are copied out, so the loops of the callers do not depend on the script array.
    // Something that is no array gives an empty list, which makes those loops do nothing.
    std::vector<int32_t> values;
    auto* array = dynamic_cast<CScriptVarArray*>(scriptParamVar(param));
    if (!array)
        return values;
    values.reserve(size_t(array->size()));
    for (int32_t i = 0; i < array->size(); ++i) {
        // Missing elements are skipped, so the list can be shorter than the array and its
        // positions need not match the array's indices.
        if (CScriptVar* element = array->elementAt(i))
            values.push_back(element->getValue());
    }
    return values;
}

// The exclusive upper bound for a valid item type, as used by cmdAddUnitForFree.
int32_t itemRowCount()
{
    return int32_t(g_itemDb.items.size());
}

// ---- building restrictions, ghosts ----

bool restriction(CScript* script, CScriptLine* call, int16_t op, bool add)
{
    // Shared body of the add and delete commands; add picks which of the two is carried out, and
    // the argument handling stays the same for both.
    const int state = scriptCommandPrologue("(sParty, sGroup, sX, sY)", {"*,value,value,value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t party = partyArgument(call, 0);
    if (party >= 0) {
        // The three values are narrowed to 16 bits before they are used, so a value such as 70000
        // arrives as 4464. Both commands narrow alike, so a restriction can be deleted with the
        // same arguments that added it.
        const auto type = int16_t(argument(call, 1));
        const auto x = int16_t(argument(call, 2));
        const auto y = int16_t(argument(call, 3));
        if (add)
            AddBuildingRestriction(g_parties[party], type, x, y);
        else
            DeleteBuildingRestriction(g_parties[party], type, x, y);
    }
    // Answers 1 even when the party was outside 0 to 8 and nothing was changed.
    call->setResult(1);
    return true;
}

bool cmdAddBuildingRestriction(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return restriction(script, call, op, true);
}

bool cmdDeleteBuildingRestriction(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return restriction(script, call, op, false);
}

// (sGroup, sX, sY): a neutral ghost of the building type at the point, mirrored on the clients.
bool cmdAddGhostBuilding(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sGroup, sX, sY)", {"value,value,value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const auto group = int16_t(argument(call, 0));
    const auto x = int16_t(argument(call, 1));
    const auto y = int16_t(argument(call, 2));
    // The object belongs to party 0 and has the ghost type, not the type asked for. If creation
    // fails, the call answers 0 and neither a counter nor a message is written.
    _OBJECT* ghost = createMainObject(objectWorld(), 0, kGhostBuildingType, x, y);
    if (!ghost) {
        call->setResult(0);
        return true;
    }
    ghost->sSpecialCounters[kGhostGroupCounter] = group;
    // Only a host announces the ghost. Elsewhere it is created locally and no message is sent.
    if (css_isHost()) {
        // Sends the host's object number and the unique id along with the shown type and the
        // point, so the message names this very ghost and not just a place.
        netmsgWrite(netmsgLayer(), NetStream::Scheduled,
                    NetMsg<NETMSG_ADDGHOSTBUILDING>{ghost->sHostObjNr, ghost->lUniqueId, group, x, y});
        // The receiver's current object is the ghost from here on: so is the writer's.
        netmsgLayer().selectObject(NetStream::Scheduled, ghost->sHostObjNr);
        ghost->lNetFlags |= kNetFlagAnnounced;  // its removal is mirrored as well
    }
    // The script receives a handle, not the object number or the unique id that went into the
    // message.
    call->setResult(objectToHandle(ghost));
    return true;
}

// ---- race, relations, taking part ----

bool cmdSetRace(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sParty, sRace)", {"value, value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t party = partyArgument(call, 0);
    const int32_t race = argument(call, 1);
    // Everything is checked before the message is built, so no invalid party or race is sent or
    // stored, and the casts to 16 bits below cannot change a value.
    if (party < 0 || race < 0 || race > kLastRace) {
        call->setResult(0);
        return true;
    }
    const NetMsg<NETMSG_SETPARTYRACE> message{int16_t(party), int16_t(race)};
    // A client sends at once and a host puts the message into the scheduled stream; with neither
    // role nothing is sent. The local record is set in all three cases, so a client does not wait
    // for an answer before its own value changes.
    if (css_isClient())
        netmsgWrite(netmsgLayer(), NetStream::Immediate, message);
    else if (css_isHost())
        netmsgWrite(netmsgLayer(), NetStream::Scheduled, message);
    g_parties[party].sRace = int16_t(race);
    call->setResult(1);
    return true;
}

bool cmdGetRace(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sParty)", {"value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t party = partyArgument(call, 0);
    call->setResult(party >= 0 ? g_parties[party].sRace : 0);
    return true;
}

bool cmdSetRelation(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sParty1, sParty2, sRelation)", {"value, value, value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // Parties outside the matrix change nothing (the matrix refuses them); a host tells the clients.
    const CPartyRelationRecording recording(g_partyRelations);
    // The relation comes last in the script call but first here. It is cut to eight bits, so 256
    // would be stored as 0. The parties are passed unchecked because the matrix does its own range
    // test.
    g_partyRelations.setRelation(uint8_t(argument(call, 2)), argument(call, 0), argument(call, 1));
    call->setResult(0);
    return true;
}

bool cmdGetRelation(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sParty1, sParty2)", {"value, value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t a = partyArgument(call, 0);
    const int32_t b = partyArgument(call, 1);
    // Both parties must be valid before the matrix is read; one bad number is enough to answer 0.
    call->setResult(a >= 0 && b >= 0 ? g_partyRelations.get(a, b) : 0);
    return true;
}

bool cmdEnable(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sParty, bEnabled)", {"value, value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t party = partyArgument(call, 0);
    // Any value other than 0 enables the party. The result is 0 whether or not something was
    // changed, so a script cannot tell from it.
    if (party >= 0)
        enableParty(party, argument(call, 1) != 0);
    call->setResult(0);
    return true;
}

bool cmdAddUnitForFree(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sParty, sGroup, sCnt)", {"value, value, value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t party = partyArgument(call, 0);
    const int32_t type = argument(call, 1);
    const int32_t count = argument(call, 2);
    // The type must be a row of the item database, which also keeps it away from negative numbers.
    // A count of 0 or less runs the loop zero times, and the call still answers 1.
    if (party >= 0 && type >= 0 && type < itemRowCount()) {
        for (int32_t i = 0; i < count; ++i) {
            // One message goes out per unit, each ahead of the local addition: a count of 3 on a
            // host sends three messages and adds three units.
            if (css_isHost())
                netmsgWrite(netmsgLayer(), NetStream::Scheduled,
                            NetMsg<NETMSG_ADDUNITSFORFREE>{int16_t(party), int16_t(type)});
            addPartyFreeUnit(party, int16_t(type));
        }
    }
    call->setResult(1);
    return true;
}

// (sParty, fToFactor): every squad of the party that an opsid names shrinks to the factor of its
// size (at least one member besides a special one). The victims of a squad are chosen first and
// killed afterwards, and the opsid index is read before any kill, since a kill hands opsids and
// squad leads on.
bool cmdDecimateSquads(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sParty, fToFactor)", {"*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t party = partyArgument(call, 0);
    if (party < 0)
        return true;
    CScriptParam* factorParam = call->getParam(1);
    // A factor written as an integer is read through getValue and converted, so 1 works like 1.0
    // and leaves the squads as they are.
    const float factor = factorParam->isFloat() ? factorParam->getFloatValue() : float(factorParam->getValue());
    std::vector<_OBJECT*> visited;
    const COpsIds& index = objectWorld().opsIds;
    index.forEach([&](int32_t opsId, _OBJECT* object) {
        // Takes an object only under the opsid that the index resolves back to it, and leaves out
        // empty entries and deleted objects.
        if (object && index.peek(opsId) == object && !object->bDeleted)
            visited.push_back(object);
    });
    std::vector<_OBJECT*> killed;
    for (_OBJECT* object : visited) {
        // The list was gathered before the first kill, so an entry may have died since as a member
        // of an earlier squad. The killed list catches those as well as the deletion flag does, so
        // no dead object is used as a starting point.
        if (object->bDeleted || std::find(killed.begin(), killed.end(), object) != killed.end())
            continue;
        if (object->sParty != party || getTypeClass(object->sGroup) != kClassSquadUnit)
            continue;
        const int32_t size = do_squad_getSize(object);
        // The product is cut, not rounded: 10 members at 0.25 give 2.5 and so 2, which leaves 8 to
        // kill. With 3 members at 0.2 the 0.6 becomes 0, and the next test raises it to 1.
        int32_t target = int16_t(float(size) * factor);
        if (target == 0)
            target = 1;
        // A special member is kept on top of the target. In the example of 10 members at 0.25 the
        // target becomes 3 and 7 are to be killed.
        if (do_obj_isCol102OrFlag(object))
            ++target;
        int32_t toKill = size - target;
        // A factor of 1 or more, or a squad already down to its minimum, gives no positive number
        // and leaves the squad alone.
        if (toKill <= 0)
            continue;
        std::vector<_OBJECT*> victims;
        for (_OBJECT* member : squadMembersOrSelf(object)) {
            if (int32_t(victims.size()) >= toKill)
                break;
            // The object reached through the opsid is spared, and so are members whose type has a
            // value in column 102. Fewer than toKill victims may therefore be found, and the squad
            // then stays larger than the target.
            if (member == object || typeLong(member->sGroup, 102) != 0)
                continue;
            victims.push_back(member);
        }
        for (_OBJECT* victim : victims) {
            do_obj_kill(victim, 1);
            // Remembered by address so that later entries of visited can be compared with it; the
            // pointer is not followed from this list.
            killed.push_back(victim);
        }
    }
    return true;
}

// ---- colours ----

bool cmdColorsReset(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    // The limit is inclusive, so all nine parties return to their default colour, party 0 among
    // them.
    for (int32_t party = 0; party <= kLastParty; ++party)
        do_party_setColor(party, partyColorDefault(party));
    call->setResult(1);
    return true;
}

bool cmdColorsGetStd(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sParty)", {"value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t party = partyArgument(call, 0);
    // The unsigned colour is handed over as a signed script integer, so one with its top bit set
    // looks negative: 0xFF000000 reads as -16777216. The bits are unchanged, and partyColors::set
    // takes the same number back.
    call->setResult(party >= 0 ? int32_t(partyColorDefault(party)) : 0);
    return true;
}

bool cmdColorsGet(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sParty)", {"value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t party = partyArgument(call, 0);
    call->setResult(party >= 0 ? int32_t(g_partyColors[party]) : 0);
    return true;
}

bool cmdColorsSet(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    // Accepts either two parameters, a party and a packed colour, or five, a party and four
    // components. The parameter count below tells the two forms apart.
    const int state = scriptCommandPrologue("(sParty,[r,g,b,a|lColor])",
                                            {"value,value", "value,value,value,value,value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t party = partyArgument(call, 0);
    // A party outside 0 to 8 has no colour to set; the call still answers 1.
    call->setResult(1);
    if (party < 0)
        return true;
    // Right as it stands for the two-parameter form. With five parameters this value is merely the
    // red part and is replaced below.
    uint32_t colour = uint32_t(argument(call, 1));
    // Alpha is the last argument but goes into the top byte, followed by red, green and blue. For
    // r = 255, g = 128, b = 0, a = 255 the colour is 0xFFFF8000. Each component has to lie in 0 to
    // 255, since higher bits would run into its neighbour.
    if (call->getParamCount() == 5)
        colour = (uint32_t(argument(call, 4)) << 24) | (uint32_t(argument(call, 1)) << 16) |
                 (uint32_t(argument(call, 2)) << 8) | uint32_t(argument(call, 3));
    do_party_setColor(party, colour);
    return true;
}

// ---- units and upgrades ----

int16_t enableState(CScriptLine* call, int32_t index)
{
    // Maps a script flag to one of two item states: 0 gives the off state and any other value,
    // negative ones included, the enabled state.
    return argument(call, index) != 0 ? kItemStateEnabled : kItemStateOff;
}

bool cmdSetUpgrades(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sParty, iUpgrades[], bActive)", {"*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t party = partyArgument(call, 0);
    if (party >= 0) {
        // Read once, since the same state applies to each item of the list.
        const int16_t itemState = enableState(call, 2);
        for (const int32_t item : arrayValues(call->getParam(1)))
            setItemEnableState(item, int16_t(party), itemState);
    }
    // Answers 1 for an invalid party too, unlike cmdSetUpgrade, which answers 0 then.
    call->setResult(1);
    return true;
}

bool cmdSetUpgrade(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sParty,sUpgrade, bActive)", {"value,value,value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t party = partyArgument(call, 0);
    if (party >= 0)
        setItemEnableState(argument(call, 1), int16_t(party), enableState(call, 2));
    call->setResult(party >= 0 ? 1 : 0);
    return true;
}

// Ignores items outside the vector, so an unknown number in a script's list neither writes past
// the end nor stops the items after it.
void setEnabledBit(std::vector<bool>& bits, int32_t item, bool on)
{
    if (item >= 0 && item < int32_t(bits.size()))
        bits[size_t(item)] = on;
}

bool cmdEnableUnits(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sParty,bEnableOnlyThese,sItems[])", {"*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t party = partyArgument(call, 0);
    if (party < 0) {
        call->setResult(0);
        return true;
    }
    // A reference, so the changes below go straight into the party's record.
    std::vector<bool>& bits = g_parties[party].itemEnabled;
    // With the flag set, the classes 3 to 5 are switched off first and the listed items on
    // afterwards; the other order would erase the list again. Without it, the listed items are
    // added to what is already enabled.
    if (argument(call, 1) != 0) {
        for (size_t item = 0; item < bits.size(); ++item) {
            const int32_t itemClass = getTypeClass(int32_t(item));
            if (itemClass >= 3 && itemClass <= 5)
                bits[item] = false;
        }
    }
    // The class is not tested here: a listed item is enabled even if it lies outside the classes 3
    // to 5.
    for (const int32_t item : arrayValues(call->getParam(2)))
        setEnabledBit(bits, item, true);
    call->setResult(1);
    return true;
}

bool cmdEnableUpgrades(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sParty,bEnableOnlyThese,sItems[][,bInverted = false])",
                                            {"*,*,*", "*,*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t party = partyArgument(call, 0);
    if (party < 0) {
        call->setResult(0);
        return true;
    }
    // The fourth parameter is optional, so the count is tested before it is read. Only the exact
    // value 1 inverts; 2 or a missing parameter means not inverted.
    const bool inverted = call->getParamCount() == 4 && argument(call, 3) == 1;
    std::vector<bool>& bits = g_parties[party].itemEnabled;
    // Sets all items of the upgrade class to the opposite of what the listed ones receive. With
    // items 5 and 7 listed, the normal form leaves just these two upgrades on, and the inverted
    // form leaves all upgrades on but these two.
    if (argument(call, 1) != 0) {
        for (size_t item = 0; item < bits.size(); ++item) {
            if (getTypeClass(int32_t(item)) == kClassUpgrade)
                bits[item] = inverted;
        }
    }
    // Runs after the reset above so that the list has the last word. Without the reset, items that
    // are not listed keep their bit.
    for (const int32_t item : arrayValues(call->getParam(2)))
        setEnabledBit(bits, item, !inverted);
    call->setResult(1);
    return true;
}

bool cmdIsUpgradeActive(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sParty,sUpgradeNo)", {"*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t party = partyArgument(call, 0);
    // Asks for the item state that parties::setUpgrade and parties::setUpgrades set. Any state
    // other than enabled counts as not active, and so does an invalid party.
    call->setResult(party >= 0 && getItemEnableState(argument(call, 1), int16_t(party)) == kItemStateEnabled ? 1 : 0);
    return true;
}

// ---- supply points, resources ----

// A party query that answers 0 for a party outside 0 to 8.
template <typename Fn>
bool partyQuery(CScript* script, CScriptLine* call, int16_t op, const char* help, const char* types, Fn&& answer)
{
    // The pattern is passed in because the callers differ: some accept "value" and others "*". The
    // party has to be the first parameter in either case.
    const int state = scriptCommandPrologue(help, {types}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t party = partyArgument(call, 0);
    // answer runs only with a party from 0 to 8, so the lambdas index g_parties without a test.
    call->setResult(party >= 0 ? answer(party) : 0);
    return true;
}

bool cmdGetAvailableSupplyPoints(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return partyQuery(script, call, op, "(sParty)\t\t\t// returns the free supply points ready to be spent for units",
                      "value", [](int32_t party) {
                          const _PARTY& record = g_parties[party];
                          // Both the supply in use and the bound supply are taken off: a maximum
                          // of 100 with 30 and 10 leaves 60. The difference is not clamped, so it
                          // turns negative when the maximum falls below what is spent.
                          return GetPartyMaxSupplyPoints(record) - record.sSupply - record.sSupplyBound;
                      });
}

bool cmdGetMaxSupplyPoints(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return partyQuery(script, call, op, "(sParty)\t\t\t// returns the max supply points for this party", "value",
                      [](int32_t party) { return GetPartyMaxSupplyPoints(g_parties[party]); });
}

bool cmdGetSpentSupplyPoints(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    // The same sum that cmdGetAvailableSupplyPoints subtracts, so available and spent points
    // together give the maximum. Change the two together.
    return partyQuery(script, call, op, "(sParty)\t\t\t// returns the max supply points for this party", "value",
                      [](int32_t party) { return g_parties[party].sSupply + g_parties[party].sSupplyBound; });
}

bool cmdGetCapacity(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return partyQuery(script, call, op, "(sParty)", "value",
                      [](int32_t party) { return resNetworks().maxCapacityOfParty(int16_t(party)); });
}

bool cmdGetResources(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sParty,&price)", {"value,price&"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t party = partyArgument(call, 0);
    if (party < 0) {
        call->setResult(0);
        return true;
    }
    // The resources are those of the party's main network, which may be null; the party's other
    // networks are not added in.
    const CResNetwork* network = resNetworks().mainOfParty(int16_t(party));
    auto* price = dynamic_cast<CScriptVarPrice*>(scriptParamVar(call->getParam(1)));
    // Without a network or a price object the script's variable keeps its old contents, yet the
    // call answers 1. A script that needs zeros in that case has to set them beforehand.
    if (network && price) {
        price->price.fGreen = network->stock.fGreen;
        price->price.fRed = network->stock.fRed;
        price->price.fBlue = network->stock.fBlue;
        price->price.fYellow = network->stock.fYellow;
    }
    call->setResult(1);
    return true;
}

// ---- silos, switches ----

// A party outside 0 to 8 buys nothing; the call answers 1 either way.
bool cmdBuyRocket(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sParty)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t party = partyArgument(call, 0);
    if (party >= 0)
        do_silo_buyRocket(party);
    call->setResult(1);
    return true;
}

bool cmdGetIdleSilos(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return partyQuery(script, call, op, "(sParty)", "*", [](int32_t party) { return do_party_countIdleSilos(party); });
}

bool cmdGetLoadedSilos(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return partyQuery(script, call, op, "(sParty)", "*",
                      [](int32_t party) { return do_party_countLoadedSilos(party); });
}

bool cmdIsInPeace(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sParty)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t party = partyArgument(call, 0);
    // An invalid party counts as being in peace and answers 1. For a valid one the answer is 1 as
    // long as the attacked flag in its record is clear.
    call->setResult(party < 0 || !(g_parties[party].lPartyFlags & kPartyFlagAttacked) ? 1 : 0);
    return true;
}

bool cmdEnableDamageNotify(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(bEnable)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // The switch takes no party: it goes to one function for all, with any value other than 0
    // meaning on. cmdEnableWarnings works the same way.
    do_party_enableDamageNotify(argument(call, 0) != 0);
    return true;
}

bool cmdEnableWarnings(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(bEnable)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    do_party_enableWarnings(argument(call, 0) != 0);
    return true;
}

// Ties script names to callbacks. getAvailableSupplyPoints and getFreeSupplyPoints share one
// callback, so a change to it reaches scripts using either name.
constexpr ScriptFunctionEntry kFunctions[] = {
    {"parties::addBuildingRestriction", cmdAddBuildingRestriction},
    {"parties::deleteBuildingRestriction", cmdDeleteBuildingRestriction},
    {"game::addGhostBuilding", cmdAddGhostBuilding},
    {"parties::setRace", cmdSetRace},
    {"parties::decimateSquads", cmdDecimateSquads},
    {"parties::getRace", cmdGetRace},
    {"parties::setRelation", cmdSetRelation},
    {"parties::getRelation", cmdGetRelation},
    {"parties::enable", cmdEnable},
    {"parties::addUnitForFree", cmdAddUnitForFree},
    {"partyColors::reset", cmdColorsReset},
    {"partyColors::getStd", cmdColorsGetStd},
    {"partyColors::get", cmdColorsGet},
    {"partyColors::set", cmdColorsSet},
    {"parties::setUpgrades", cmdSetUpgrades},
    {"parties::setUpgrade", cmdSetUpgrade},
    {"parties::enableUnits", cmdEnableUnits},
    {"parties::enableUpgrades", cmdEnableUpgrades},
    {"parties::getAvailableSupplyPoints", cmdGetAvailableSupplyPoints},
    {"parties::getFreeSupplyPoints", cmdGetAvailableSupplyPoints},
    {"parties::getMaxSupplyPoints", cmdGetMaxSupplyPoints},
    {"parties::getSpentSupplyPoints", cmdGetSpentSupplyPoints},
    {"parties::getResources", cmdGetResources},
    {"parties::getCapacity", cmdGetCapacity},
    {"parties::isUpgradeActive", cmdIsUpgradeActive},
    {"parties::buyRocket", cmdBuyRocket},
    {"parties::getIdleSilos", cmdGetIdleSilos},
    {"parties::enableDamageNotify", cmdEnableDamageNotify},
    {"parties::enableWarnings", cmdEnableWarnings},
    {"parties::getLoadedSilos", cmdGetLoadedSilos},
    {"parties::isInPeace", cmdIsInPeace},
};

}  // namespace

// The one way into this table from outside, since the callbacks have internal linkage.
ScriptCommandCallback PartyFunction(const char* name)
{
    return findScriptFunction(kFunctions, name);
}

}  // namespace zq
