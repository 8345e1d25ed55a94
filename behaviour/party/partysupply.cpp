// Party supply counters and the party change of an object.
#include "behaviour/party/partysupply.h"

#include "behaviour/buildings/controlsequences.h"
#include "behaviour/buildings/tganimstates.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/party/party.h"
#include "behaviour/state/mirroredsetters.h"
#include "objects/messages/groupmessages.h"
#include "objects/orders/targetlinks.h"
#include "objects/placed/opstable.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"
#include "objects/world/sectors.h"
#include "zqgen_lib/itemdb/idstring.h"
#include "zqgen_lib/resources/resstring.h"

#include <cstdio>

namespace zq {

namespace {

// Keeps three per-party counters and carries an object from one party to another. The counter
// functions share addToCounter, which changes the record and sends the resulting value through
// writeHostMessage. do_obj_setParty first moves the supply and takes the object out of the old
// party's sector grid, then changes the party word, and then files the object under the new party.
// That order matters because the grid lookups go by party and the resource network is left and
// rejoined around the write. Objects of class 4 or 5 finish with a retint of their complex.
constexpr int32_t kTgChannels = 3;

// A party without a record is ignored, so callers need not check the number first. The message
// carries the new total and not the delta, and a delta of zero sends nothing.
void addToCounter(int16_t _PARTY::*counter, int32_t party, int32_t delta, auto message)
{
    _PARTY* record = partyRecord(party);
    if (!record || delta == 0)
        return;
    // The sum is narrowed to 16 bits, so the counter must stay within -32768 to 32767.
    record->*counter = int16_t(record->*counter + delta);
    writeHostMessage(message(int16_t(party), record->*counter));
}

void moveSupply(const _OBJECT& object, int32_t from, int32_t to)
{
    if (object.lObjAttribs4 & kAttr4NoSupply)
        return;
    // The type's supply is credited to the new party and debited from the old one. For a supply of
    // 20 moving from party 2 to party 3, party 3 gets +20 and party 2 gets -20.
    const int32_t supply = typeLong(object.sGroup, kColSupply);
    do_party_setSupply(to, supply);
    do_party_setSupply(from, -supply);
}

// The party word, with the object out of its resource network while it changes.
void setPartyWord(_OBJECT& object, int32_t party)
{
    // Index -1 means the object is in no network, so the word can be written directly.
    if (object.sResNetIndex == -1) {
        object.sParty = int16_t(party);
        return;
    }
    // removeObject still sees the old party and addObject already sees the new one.
    resNetworks().removeObject(&object);
    object.sParty = int16_t(party);
    resNetworks().addObject(&object);
}

// A building of a complex: the complex's "c_changeCC" sequence, then its channel pieces placed
// again so that they show the new party's tint.
void retintComplex(_OBJECT& object)
{
    if (object.sResNetIndex != -1) {
        resNetworks().removeObject(&object);
        resNetworks().addObject(&object);
    }
    const CIdString* names = objectTypeNames();
    const char* group = names ? names->getName(object.sGroup) : nullptr;
    char name[160];
    std::snprintf(name, sizeof(name), "Complex_%s", group ? group : "");
    CResString complex(name);
    // Without a tile group for "Complex_" plus the type name the sequence is skipped, but the
    // channel frames below are still placed again.
    if (complex.getTileGroup(false))
        do_obj_getControlPoint("c_changeCC", &object, object.sGroup, complex.tableIndex());
    for (int32_t channel = 0; channel < kTgChannels; ++channel) {
        do_tg_removeChannelFrame(&object, true, channel);
        do_tg_applyChannelFrame(&object, channel);
    }
}

}  // namespace

void do_party_setSupply(int32_t party, int32_t delta)
{
    addToCounter(&_PARTY::sSupply, party, delta,
                 [](int16_t p, int16_t v) { return NetMsg<NETMSG_SETPARTYSUPPLY>{p, v}; });
}

void do_party_setSupplyBound(int32_t party, int32_t delta)
{
    addToCounter(&_PARTY::sSupplyBound, party, delta,
                 [](int16_t p, int16_t v) { return NetMsg<NETMSG_SETPARTYSUPPLYBOUND>{p, v}; });
}

void do_party_addPowerSupply(int32_t party, int32_t delta)
{
    addToCounter(&_PARTY::sPowerSupply, party, delta,
                 [](int16_t p, int16_t v) { return NetMsg<NETMSG_SETPARTYPOWERSUPPLY>{p, v}; });
}

void do_obj_setParty(_OBJECT* object, int32_t party, bool alsoDisguise, bool mirror)
{
    if (!object || !partyRecord(party))
        return;
    // Saved up front because setPartyWord overwrites sParty, while the supply and the old grid
    // still need the previous party.
    const int32_t old = object->sParty;
    if (party != old) {
        if (mirror) {
            const uint8_t code = alsoDisguise ? kLongPartyAndDisguise : kLongParty;
            writeHostObjectMessage(*object, NetMsg<NETMSG_SETOBJECTLONG>{code, party});
        }
        moveSupply(*object, old, party);
        CObjectWorld& world = objectWorld();
        const bool filed = object->lObjAttribs3 & kAttr3InPartyGrid;
        // Only an object flagged as filed is taken out, since one that was never inserted has no
        // entry to remove.
        if (CPartyObjectSectors* grid = world.partySectors(old); grid && filed)
            sectorsRemoveObject(*grid, object);
        setPartyWord(*object, party);
        // The flag is set together with the insertion, so that the next party change knows there
        // is an entry to remove.
        if (CPartyObjectSectors* grid = world.partySectors(party); grid && !world.noGrid) {
            sectorsInsertObject(*grid, object);
            object->lObjAttribs3 |= kAttr3InPartyGrid;
        }
        dropLinkedObject(object);
        const int32_t cls = getTypeClass(object->sGroup);
        if (cls == 4 || cls == 5)
            retintComplex(*object);
    }
    if (alsoDisguise)
        object->sDisguiseParty = int16_t(party);
}

}  // namespace zq
