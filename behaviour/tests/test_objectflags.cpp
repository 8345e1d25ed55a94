// Tests of locks, the attribute bits with events, presence on the map, activity, the squad's
// shield and bonus flags and the party change of a squad.
#include "behaviour/state/objectflags.h"
#include "behaviour/tests/sampletypesworld.h"
#include "commands/protocol/netmsgids.h"
#include "objects/orders/cmdgroups.h"
#include "objects/records/gpetable.h"
#include "objects/records/objext.h"
#include "zqgen_lib/io/littleendian.h"

#include <algorithm>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kStation = 19;  // class 5 with column 96

// Adds ways to read back what a flag call did: the messages written and the grids that hold an
// object. Messages and events pile up over a test, so message counts are running totals, while
// events are cleared with firedEvents().clear() between steps. Tests that check messages call
// beHost() first.
class FlagTest : public SampleTypesTest {
protected:
    int32_t count(uint16_t opcode)
    {
        const std::vector<uint16_t> all = opcodes();
        return int32_t(std::count(all.begin(), all.end(), opcode));
    }
    // Sub-codes of the NETMSG_SETOBJECTLONG messages written so far.
    std::vector<uint8_t> longCodes()
    {
        std::vector<uint8_t> out;
        const std::vector<uint8_t> bytes = written();
        // Walks the byte stream message by message: a little-endian opcode in the first two bytes,
        // the sub-code in the byte after it, and the step taken from netmsgMessageLength(). A
        // length of zero or less ends the walk, which could otherwise stay on the same spot for
        // good.
        for (size_t at = 0; at + 2 <= bytes.size();) {
            const uint16_t word = getLE16(bytes.data() + at);
            const int32_t length = netmsgMessageLength(bytes.data() + at, int32_t(bytes.size() - at));
            if (word == NETMSG_SETOBJECTLONG)
                out.push_back(bytes[at + 2]);
            if (length <= 0)
                break;
            at += size_t(length);
        }
        return out;
    }
    bool filed(CSectors& grid, const _OBJECT* object)
    {
        // Searches every cell rather than the one under the object's position, so an entry left
        // behind in a wrong cell is found too. A cell that is empty or of another sector type
        // counts as holding nothing.
        for (const auto& cell : grid.cells()) {
            const auto* sector = dynamic_cast<const CObjectSector*>(cell.get());
            for (const _REFOBJ& ref : sector ? sector->entries() : std::vector<_REFOBJ>{})
                if (ref.sObjNr == object->sObjNr)
                    return true;
        }
        return false;
    }
    bool filedByKey(const _OBJECT* object)
    {
        // This grid is searched by sOpsId instead of the object number, and find() gives a
        // negative result when the key is absent.
        for (const auto& cell : world().osectors.cells())
            if (static_cast<const COpsIdSector*>(cell.get())->find(object->sOpsId) >= 0)
                return true;
        return false;
    }
};

TEST_F(FlagTest, LockingTwiceAndUnlocking)
{
    beHost();
    _OBJECT* a = create(kBuildBot);
    _OBJECT* b = create(kBuildBot);
    // Both bots share one command group, so a call on a alone must reach b as well. That is why
    // each call adds two lock or unlock messages, one for each bot.
    appendToCmdGroup(b, a, false, false, false);
    do_obj_setLocked(a, true);
    EXPECT_EQ(a->sLockParty, kScriptLockParty);
    EXPECT_EQ(b->sLockParty, kScriptLockParty);
    EXPECT_TRUE(b->lObjAttribs2 & kAttr2Locked);
    EXPECT_EQ(count(NETMSG_LOCKOBJECT), 2);
    EXPECT_EQ(longCodes(), std::vector<uint8_t>{160});

    do_obj_setLocked(a, true);  // the lock party again, no second 160
    EXPECT_EQ(count(NETMSG_LOCKOBJECT), 4);
    EXPECT_EQ(longCodes(), std::vector<uint8_t>{160});

    do_obj_setLocked(a, false);
    EXPECT_EQ(count(NETMSG_UNLOCKOBJECT), 2);
    // The list now holds two codes: one 160 from the first lock and one from this unlock. The last
    // four bytes written are the value of the second, which shows that it went out after the
    // unlock messages.
    EXPECT_EQ(longCodes(), (std::vector<uint8_t>{160, 160}));
    EXPECT_EQ(tail(4), (std::vector<uint8_t>{0, 0, 0, 0}));  // value 0
    EXPECT_EQ(b->sLockParty, -1);
    EXPECT_FALSE(b->lObjAttribs2 & kAttr2Locked);

    do_obj_setLocked(a, false);  // bit 15 was clear: no 160
    EXPECT_EQ(count(NETMSG_UNLOCKOBJECT), 4);
    EXPECT_EQ(longCodes().size(), 2u);
}

TEST_F(FlagTest, Key4BitOnlyRisesWithItsValue)
{
    _OBJECT* unit = create(kBuildBot);
    do_obj_setFlag92Bit26(unit, true, 5);
    EXPECT_EQ(eventsOf(unit), std::vector<int32_t>{457});
    EXPECT_EQ(gpeGetValue(unit, 4), 5);

    firedEvents().clear();
    // A value below the stored one is ignored: with 5 stored, 3 fires nothing and leaves 5, while
    // the 8 that follows replaces it and fires 457 again.
    do_obj_setFlag92Bit26(unit, true, 3);
    EXPECT_TRUE(eventsOf(unit).empty());
    EXPECT_EQ(gpeGetValue(unit, 4), 5);

    do_obj_setFlag92Bit26(unit, true, 8);
    const std::vector<int32_t> events = eventsOf(unit);
    // Only the last event is pinned here, so others may come before 457 when the value rises. The
    // ASSERT guards back(), which must not be called on an empty vector.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), 457);
    EXPECT_EQ(gpeGetValue(unit, 4), 8);
    EXPECT_TRUE(unit->lObjAttribs4 & kAttr4Bit26);

    firedEvents().clear();
    do_obj_setFlag92Bit26(unit, false);
    EXPECT_EQ(eventsOf(unit), std::vector<int32_t>{458});
    EXPECT_FALSE(gpeHasKey(unit, 4));
    EXPECT_FALSE(unit->lObjAttribs4 & kAttr4Bit26);
}

TEST_F(FlagTest, AttributeBitsFireTheirEventsOnChange)
{
    beHost();
    _OBJECT* unit = create(kBuildBot);
    // The second call finds the bit already set and changes nothing. The seven calls therefore
    // give five events, two messages for the attribs3 bit and four for the two attribs4 bits.
    do_obj_setFlag88Bit24(unit, true);
    do_obj_setFlag88Bit24(unit, true);
    do_obj_setFlag88Bit24(unit, false);
    do_obj_setFlag92Bit28(unit, true);
    do_obj_setFlag92Bit28(unit, false);
    do_obj_setFlag92Bit29(unit, true);
    do_obj_setFlag92Bit29(unit, false);
    EXPECT_EQ(eventsOf(unit), (std::vector<int32_t>{393, 394, 439, 448, 449}));
    EXPECT_EQ(count(NETMSG_SETATTRS3), 2);
    EXPECT_EQ(count(NETMSG_SETATTRS4), 4);

    // Fills the top byte to show which bits are sent. Bit 29 is 0x20 within that byte, so clearing
    // it turns 0xFF into 0xDF, and the mask then drops the three lowest bits, 24 to 26.
    unit->lObjAttribs4 |= 0xFF000000u;
    do_obj_setFlag92Bit29(unit, false);
    EXPECT_EQ(tail(1), std::vector<uint8_t>{0xD8});  // 0xDF masked with 0xF8

    firedEvents().clear();
    do_obj_setFlag88Bit24(unit, true);
    unit->bDestroyed = 1;
    do_obj_setFlag88Bit24(unit, false);  // no 394 for a destroyed object
    EXPECT_EQ(eventsOf(unit), std::vector<int32_t>{393});
}

TEST_F(FlagTest, OffTheMapAndBackRestoresEveryGrid)
{
    beHost();
    _OBJECT* station = create(kStation);
    // create() has already filed the station in the other three grids, as the ASSERTs below
    // confirm. This one is filled by hand, together with its attribute bit, so that the way off
    // the map and back covers all four.
    sectorsInsertObject(world().ssectors, station);
    station->lObjAttribs3 |= kAttr3InFurtherGrid;
    ASSERT_TRUE(filed(*world().partySectors(1), station));
    ASSERT_TRUE(filed(world().tsectors, station));
    ASSERT_TRUE(filedByKey(station));
    // Any number other than -1 will do: it makes visible that leaving the map also drops the order
    // target.
    station->orderTarget.sObjNr = 3;

    do_obj_setOnMap(station, false, true);
    EXPECT_FALSE(filed(*world().partySectors(1), station));
    EXPECT_FALSE(filed(world().ssectors, station));
    EXPECT_FALSE(filed(world().tsectors, station));
    EXPECT_FALSE(filedByKey(station));
    EXPECT_EQ(station->orderTarget.sObjNr, -1);
    // Repeating the state the object is already in sends nothing, so the total stays at 1 here and
    // at 2 after the doubled return to the map.
    do_obj_setOnMap(station, false, true);
    EXPECT_EQ(count(NETMSG_SETATTRS3), 1);

    do_obj_setOnMap(station, true, true);
    EXPECT_TRUE(filed(*world().partySectors(1), station));
    EXPECT_TRUE(filed(world().ssectors, station));
    EXPECT_TRUE(filed(world().tsectors, station));
    EXPECT_TRUE(filedByKey(station));
    do_obj_setOnMap(station, true, true);
    EXPECT_EQ(count(NETMSG_SETATTRS3), 2);
}

TEST_F(FlagTest, ActivityEventsAndTheCounter)
{
    beHost();
    _OBJECT* unit = create(kBuildBot);
    EXPECT_EQ(do_obj_setActivity(-1, 3, unit, 500), 500);
    EXPECT_EQ(eventsOf(unit), std::vector<int32_t>{297});

    firedEvents().clear();
    // A counter other than zero is needed to see the restart: repeating activity 3 fires no event
    // but still sets the counter to 0 and takes the new period of 700.
    unit->lActivityCounter = 120;
    do_obj_setActivity(-1, 3, unit, 700);  // the current code: no event, counter restarted
    EXPECT_TRUE(eventsOf(unit).empty());
    EXPECT_EQ(unit->lActivityCounter, 0);
    EXPECT_EQ(unit->lActivityPeriod, 700);

    // Going to 0 keeps 3 as both the next and the previous activity. The return to 3 then counts
    // as resuming it and fires no event, unlike the first start, which fired 297.
    do_obj_setActivity(-1, 0, unit, 0);
    EXPECT_EQ(unit->sNextActivity, 3);
    EXPECT_EQ(unit->sPrevActivity, 3);
    do_obj_setActivity(-1, 3, unit, 0);  // from 0 back to the previous activity
    EXPECT_TRUE(eventsOf(unit).empty());
    // Each of the four calls so far wrote a sub-code 4 message, even the one that repeated the
    // current activity. The last one carries the activity, 3, as a little-endian long.
    EXPECT_EQ(longCodes(), (std::vector<uint8_t>{4, 4, 4, 4}));
    EXPECT_EQ(getLE32(tail(4).data()), 3u);

    do_obj_setActivity(-1, 1015, unit, 0);
    EXPECT_EQ(eventsOf(unit), std::vector<int32_t>{301});
}

TEST_F(FlagTest, ShieldAndBonus)
{
    beHost();
    _OBJECT* unit = create(kBuildBot);
    // Switching off what is off sends nothing, and of the two calls that switch it on only the
    // first does, which leaves a single 161.
    do_squad_setShieldFlag(unit, false);  // already off
    EXPECT_TRUE(longCodes().empty());
    do_squad_setShieldFlag(unit, true);
    do_squad_setShieldFlag(unit, true);
    EXPECT_TRUE(do_squad_hasShieldFlag(unit));
    EXPECT_EQ(longCodes(), std::vector<uint8_t>{161});

    // The flag is set directly in the extension record. It answers to kind 2 alone, with 1.75,
    // while kind 1 gives 0, and clearing the bonus kind brings kind 2 back to 0 as well.
    getObjExt(unit)->lFlags |= 0x40000;
    EXPECT_EQ(do_obj_getBonusFactor(unit, 1), 0.0f);
    EXPECT_EQ(do_obj_getBonusFactor(unit, 2), 1.75f);
    do_squad_clearBonusKind(unit);
    EXPECT_EQ(do_obj_getBonusFactor(unit, 2), 0.0f);
}

TEST_F(FlagTest, SquadPartyChange)
{
    _OBJECT* unit = create(kBuildBot);
    _OBJECT* other = create(kBuildBot);
    // Ties other to unit through unit's sOpsId. A call with the party the unit already has leaves
    // this link alone; the real change to party 2 resets it to -1.
    getObjExt(other)->lWord124 = unit->sOpsId;
    do_squad_setParty(unit, 1);  // same party, no conversion: not even the link release
    EXPECT_EQ(objExtOf(other)->lWord124, unit->sOpsId);

    do_squad_setParty(unit, 2);
    EXPECT_EQ(unit->sParty, 2);
    EXPECT_EQ(objExtOf(other)->lWord124, -1);
}

TEST_F(FlagTest, NullSupplyIsGivenBackOnce)
{
    _OBJECT* unit = create(kBuildBot);
    // Read after create(), so the difference measures the two calls alone. Together they lower the
    // party's supply by 2, and the attribute bit stays set afterwards.
    const int16_t supply = g_parties[1].sSupply;
    do_squad_setNullSupply(unit);
    do_squad_setNullSupply(unit);
    EXPECT_EQ(g_parties[1].sSupply, supply - 2);
    EXPECT_TRUE(unit->lObjAttribs4 & kAttr4NoSupply);
}

}  // namespace
