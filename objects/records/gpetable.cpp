// GPE tables: the table operations, the object-level operations with their messages, ageing and
// the effect ends.
#include "objects/records/gpetable.h"

#include "behaviour/combat/gpeeffects.h"
#include "behaviour/events/events.h"
#include "behaviour/state/objectflags.h"
#include "objects/messages/groupmessages.h"
#include "objects/messages/objectmessages.h"
#include "objects/records/objext.h"
#include "objects/world/objectptrs.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <cstring>

namespace zq {

namespace {

constexpr uint16_t kWirePermanent = 0xFFFF;
constexpr uint16_t kWireLongest = 65534;
constexpr uint32_t kAttr4Key7Bit = 1u << 24;
constexpr uint32_t kAttr4Key5Bit = 1u << 25;
constexpr uint32_t kAttr4Key129Bit = 1u << 28;
constexpr int32_t kEventKey7End = 485;
constexpr int32_t kEventKey129End = 440;
constexpr uint8_t kSpeedKinds[] = {2, 5, 8};

// True for keys 128 to 255.
bool isGroupKey(uint8_t key)
{
    return key & kGpeGroupKeyBit;
}

// The bytes of the table a key addresses: the object's own, or its group's at the start of the
// extension record (none while the object has no record).
uint8_t* tableBytes(const _OBJECT* object, uint8_t key)
{
    if (!object)
        return nullptr;
    // The cast lets loading and storing share this lookup; only storeTableFor writes through the
    // pointer, and it takes a non-const object.
    if (!isGroupKey(key))
        return const_cast<uint8_t*>(object->gpeTable);
    _OBJEXT* ext = objExtOf(object);
    return ext ? ext->gpeTable : nullptr;
}

// Hands out a copy, so changes take effect only after storeTableFor, and the copy goes stale once
// anything else stores to the same table. On false the caller's table is left as it was.
bool loadTableFor(const _OBJECT* object, uint8_t key, GpeTable& table)
{
    const uint8_t* bytes = tableBytes(object, key);
    if (!bytes)
        return false;
    static_assert(sizeof(table) == sizeof(_OBJEXT::gpeTable));
    std::memcpy(table.data(), bytes, sizeof(table));
    return true;
}

void storeTableFor(_OBJECT* object, uint8_t key, const GpeTable& table)
{
    if (uint8_t* bytes = tableBytes(object, key))
        std::memcpy(bytes, table.data(), sizeof(table));
}

// Ages the table that keys of the kind address and ends what expired.
void ageTable(_OBJECT* object, uint8_t kind)
{
    GpeTable table;
    if (!loadTableFor(object, kind, table))
        return;
    std::array<uint8_t, kGpeEntries> expired{};
    const int32_t count = gpeAge(table, object, getGameTimeElapsed(), expired);
    // Must come before the removals, because gpeRemove loads the table from the object again.
    // Storing afterwards would bring the erased entries back.
    storeTableFor(object, kind, table);
    for (int32_t i = 0; i < count; ++i)
        gpeRemove(object, expired[size_t(i)]);
}

// Values are percentages and multiply: 50 and 80 give 0.5 * 0.8 = 0.4. With no entry of these
// kinds the factor is 1.
float speedFactorOf(const GpeTable& table)
{
    float factor = 1.0f;
    for (const _GPEENTRY& entry : table) {
        if (std::find(std::begin(kSpeedKinds), std::end(kSpeedKinds), entry.cKey) != std::end(kSpeedKinds))
            factor *= float(entry.lValue) / 100.0f;
    }
    return factor;
}

// Runs while the entry is still in the table; gpeRemove erases it afterwards.
void applyEffectEnd(_OBJECT* object, uint8_t key)
{
    switch (key) {
    case 3:
        do_obj_gpeSwitchOff(object);
        break;
    case 4:
        do_obj_setFlag92Bit26(object, false);
        break;
    case 5:
        if (object->lObjAttribs4 & kAttr4Key5Bit) {
            // The bit is cleared before the nested gpeRemove, which comes back to this case, finds
            // the bit clear and goes on to erase the entry. In the other order the calls would
            // recurse without end. Key 7 works the same way.
            object->lObjAttribs4 &= ~kAttr4Key5Bit;
            gpeRemove(object, 5);
        }
        break;
    case 7:
        if (object->lObjAttribs4 & kAttr4Key7Bit) {
            object->lObjAttribs4 &= ~kAttr4Key7Bit;
            do_event_fire(object, kEventKey7End, false);
            gpeRemove(object, 7);
        }
        break;
    case 128:
        // Reads the value stored with the key, which is possible only because the entry has not
        // been erased yet.
        do_squad_returnParty(object, gpeGetValue(object, key));
        break;
    case 129:
        do_event_fire(object, kEventKey129End, false);
        object->lObjAttribs4 &= ~kAttr4Key129Bit;
        break;
    default:
        break;
    }
}

}  // namespace

GpeTable loadGpeTable(const _OBJECT& object)
{
    GpeTable table;
    static_assert(sizeof(table) == sizeof(object.gpeTable));
    std::memcpy(table.data(), object.gpeTable, sizeof(table));
    return table;
}

void storeGpeTable(_OBJECT& object, const GpeTable& table)
{
    std::memcpy(object.gpeTable, table.data(), sizeof(table));
}

// Key 0 marks free entries, so it is never reported as present.
bool gpeHas(const GpeTable& table, uint8_t key)
{
    return key != 0 && std::any_of(table.begin(), table.end(), [key](const _GPEENTRY& e) { return e.cKey == key; });
}

// Moves the later entries up so that used ones stay together at the front: keys 2, 5, 8, 0, 0
// without index 1 become 2, 8, 0, 0, 0. gpeSet depends on this, as it stops at the first free
// entry and would miss a key behind a gap.
void gpeEraseAt(GpeTable& table, int32_t index)
{
    if (index < 0 || index >= kGpeEntries)
        return;
    for (int32_t i = index; i + 1 < kGpeEntries; ++i)
        table[size_t(i)] = table[size_t(i) + 1];
    table[kGpeEntries - 1] = _GPEENTRY{};
}

// Searches from the end and erases one entry only. When gpeSet has put a shorter run of a key
// behind a longer one, the shorter goes first.
bool gpeErase(GpeTable& table, uint8_t key)
{
    for (int32_t i = kGpeEntries - 1; i >= 0; --i) {
        if (table[size_t(i)].cKey == key) {
            gpeEraseAt(table, i);
            return true;
        }
    }
    return false;
}

// An entry of the key with no more time left than the new time is only prolonged and keeps its
// value and period. Example: with 5000 ms left, adding 8000 raises it to 8000, while adding 3000
// leaves it alone and takes the next free entry, so a key can occur twice. False means that all
// five entries are taken.
bool gpeSet(GpeTable& table, uint8_t key, int32_t time, int32_t value, int16_t period)
{
    for (_GPEENTRY& entry : table) {
        if (entry.cKey == key && entry.lTime <= time) {
            entry.lTime = time;
            return true;
        }
        if (entry.cKey == 0) {
            entry = _GPEENTRY{time, 0, value, key, 0, period};
            return true;
        }
    }
    return false;
}

int32_t gpeValue(const GpeTable& table, uint8_t key)
{
    for (const _GPEENTRY& entry : table) {
        if (entry.cKey == key)
            return entry.lValue;
    }
    return 0;
}

// Changes every entry of the key, since there can be more than one; gpeValue reads just the first.
void gpeSetAllValues(GpeTable& table, uint8_t key, int32_t value)
{
    for (_GPEENTRY& entry : table) {
        if (entry.cKey == key)
            entry.lValue = value;
    }
}

// 0 can mean a stored zero, no entry or no table; gpeHasKey tells whether the key is there.
int32_t gpeGetValue(const _OBJECT* object, uint8_t key)
{
    GpeTable table;
    return loadTableFor(object, key, table) ? gpeValue(table, key) : 0;
}

bool gpeHasKey(const _OBJECT* object, uint8_t key)
{
    GpeTable table;
    return loadTableFor(object, key, table) && gpeHas(table, key);
}

void gpeSetValue(_OBJECT* object, uint8_t key, int32_t value)
{
    GpeTable table;
    if (!loadTableFor(object, key, table))
        return;
    // Compared before the change below, so setting the value already held sends nothing.
    if (gpeValue(table, key) != value)
        writeHostObjectMessage(*object, NetMsg<NETMSG_GPE_SETVALUE>{key, value});
    gpeSetAllValues(table, key, value);
    storeTableFor(object, key, table);
}

bool gpeAdd(_OBJECT* object, uint8_t key, int32_t time, int32_t value, int16_t period)
{
    if (!object || key == 0)
        return false;
    // Has to precede the load: the table lookup only finds an existing extension record and would
    // fail on the first group key.
    if (isGroupKey(key) && !getObjExt(object))
        return false;
    GpeTable table;
    if (!loadTableFor(object, key, table) || !gpeSet(table, key, time, value, period))
        return false;
    storeTableFor(object, key, table);
    // A zero value is left out of the message, which has a type of its own for this.
    if (value == 0)
        writeHostObjectMessage(*object, NetMsg<NETMSG_GPE_ADD_ZEROPARAM>{key, gpeTimeToWire(time)});
    else
        writeHostObjectMessage(*object, NetMsg<NETMSG_GPE_ADD>{key, gpeTimeToWire(time), value});
    return true;
}

// Ends the effect first and erases second, since the effect's end may still read the entry. The
// table is loaded only after that, because the end may itself have removed entries or changed the
// group. True means the key was present at the start.
bool gpeRemove(_OBJECT* object, uint8_t key, bool)
{
    if (!object || key == 0 || !gpeHasKey(object, key))
        return false;
    gpeOnRemove(object, key);
    GpeTable table;
    if (!loadTableFor(object, key, table))
        return true;  // the effect's end dissolved the group
    gpeErase(table, key);
    storeTableFor(object, key, table);
    return true;
}

void gpeOnRemove(_OBJECT* object, uint8_t key)
{
    // On a client neither the message nor the effect's end runs, but gpeRemove still erases the
    // entry there.
    if (!object || objectsOnClient())
        return;
    writeHostObjectMessage(*object, NetMsg<NETMSG_GPE_REMOVE>{key});
    applyEffectEnd(object, key);
}

// Works on the caller's table and leaves expired entries in it, only listing their keys. The
// caller has to remove them before the next ageing: 99 ms aged by 100 gives -1, which would then
// read as permanent.
int32_t gpeAge(GpeTable& table, _OBJECT* object, int32_t elapsed, std::array<uint8_t, kGpeEntries>& expired)
{
    int32_t count = 0;
    for (int32_t i = kGpeEntries - 1; i >= 0; --i) {
        _GPEENTRY& entry = table[size_t(i)];
        // Permanent entries are skipped altogether, so their periods do not run either.
        if (entry.cKey == 0 || entry.lTime == kGpePermanent)
            continue;
        entry.lTime -= elapsed;
        if (entry.sPeriod > 0) {
            entry.lGathered += elapsed;
            // A long tick can cover several periods. With a period of 1000, 700 gathered and 2500
            // elapsed, 3200 are gathered: the effect runs three times and 200 carry over.
            const int32_t due = entry.lGathered / entry.sPeriod;
            for (int32_t n = 0; n < due; ++n)
                do_obj_gpePeriodic(object, entry);
            entry.lGathered -= due * entry.sPeriod;
        }
        if (entry.lTime <= 0)
            expired[size_t(count++)] = entry.cKey;
    }
    return count;
}

void gpeAgeTables(_OBJECT* object)
{
    if (!object)
        return;
    // The second argument is not a real key here; it only selects the table, 0 the object's own
    // and the group bit the group's.
    ageTable(object, 0);
    const _OBJECTPTRS* group = squadListOf(object);
    // Only the first member ages the shared table; otherwise it would lose the elapsed time once
    // per member.
    if (!group || getFirstObjectPtr(group) == object)
        ageTable(object, kGpeGroupKeyBit);
    // Computed from a fresh load after the ageing, so expired entries no longer count. Only the
    // object's own table enters the factor, and a message goes out only when it changed.
    const float factor = speedFactorOf(loadGpeTable(*object));
    if (factor != object->fGpeSpeedFactor) {
        object->fGpeSpeedFactor = factor;
        writeHostObjectMessage(*object, NetMsg<NETMSG_SETGPESPEEDFACTOR>{factor});
    }
}

uint16_t gpeTimeToWire(int32_t time)
{
    // Tested before the clamp, which would turn -1 into 0. A time of 70000 goes out as 65534.
    if (time == kGpePermanent)
        return kWirePermanent;
    return uint16_t(std::clamp<int32_t>(time, 0, kWireLongest));
}

int32_t gpeTimeFromWire(uint16_t wire)
{
    return wire == kWirePermanent ? kGpePermanent : int32_t(wire);
}

}  // namespace zq
