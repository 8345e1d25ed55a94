// Tests of GPE tables: setting and renewing, ageing with periods, the speed factor, removal by
// role and the host's messages byte for byte.
#include "behaviour/events/events.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/tests/fakeshell.h"
#include "objects/messages/objectmessages.h"
#include "objects/records/gpetable.h"
#include "objects/world/objectworld.h"
#include "objecttestworld.h"
#include "zqgen_lib/time/gametime.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zq;
using zq::test::ObjectWorldTest;

namespace {

TEST(GpeTableTest, AFullTableRefusesTheSixthEntry)
{
    // Zeroed entries are free ones, because key 0 marks a free place.
    GpeTable table{};
    for (uint8_t key = 1; key <= 5; ++key)
        EXPECT_TRUE(gpeSet(table, key, 1000, key * 10, 0));
    // The copy shows that a refused entry changes no byte of the table, not just that the call
    // returns false.
    const GpeTable before = table;
    EXPECT_FALSE(gpeSet(table, 6, 1000, 1, 0));
    EXPECT_EQ(std::memcmp(&before, &table, sizeof table), 0);
    EXPECT_EQ(gpeValue(table, 3), 30);
    // A missing key answers 0, the same as an entry whose value is 0; gpeHas tells the two apart.
    EXPECT_EQ(gpeValue(table, 9), 0);
    EXPECT_FALSE(gpeHas(table, 0));
}

TEST(GpeTableTest, RenewalsExtendOrAddASecondEntry)
{
    GpeTable table{};
    ASSERT_TRUE(gpeSet(table, 15, 1000, 1, 0));
    ASSERT_TRUE(gpeSet(table, 15, 3000, 2, 0));  // longer: the same entry
    EXPECT_EQ(table[0].lTime, 3000);
    // The renewal takes over the longer time but not the new value, so 1 stays and 2 is dropped.
    EXPECT_EQ(table[0].lValue, 1);
    EXPECT_EQ(table[1].cKey, 0);
    ASSERT_TRUE(gpeSet(table, 15, 500, 3, 0));  // shorter: a second key-15 entry
    EXPECT_EQ(table[1].cKey, 15);
    EXPECT_EQ(table[1].lTime, 500);
    // Erasing by key removes one entry, the last match. Here that is the 500 ms one in place 1,
    // and the 3000 ms entry stays.
    EXPECT_TRUE(gpeErase(table, 15));  // the last one goes
    EXPECT_EQ(table[0].lTime, 3000);
    EXPECT_EQ(table[1].cKey, 0);
}

TEST(GpeTableTest, ErasingShiftsTheLaterEntriesDown)
{
    GpeTable table{};
    for (uint8_t key = 1; key <= 4; ++key)
        gpeSet(table, key, 100, key, 0);
    // The index is a place, not a key: place 1 holds key 2. Closing the gap keeps the used entries
    // together at the front.
    gpeEraseAt(table, 1);
    EXPECT_EQ(table[0].cKey, 1);
    EXPECT_EQ(table[1].cKey, 3);
    EXPECT_EQ(table[2].cKey, 4);
    EXPECT_EQ(table[3].cKey, 0);
    gpeSetAllValues(table, 3, 77);
    EXPECT_EQ(gpeValue(table, 3), 77);
}

TEST(GpeTableTest, APeriodFiresPerPeriodAndPermanentEntriesNeverAge)
{
    GpeTable table{};
    gpeSet(table, 4, 1000, 0, 300);
    gpeSet(table, 9, kGpePermanent, 0, 100);
    std::array<uint8_t, kGpeEntries> expired{};
    // The result is the number of expired entries, and their keys are written to the array from
    // its start.
    EXPECT_EQ(gpeAge(table, nullptr, 1000, expired), 1);
    EXPECT_EQ(expired[0], 4);
    // 1000 ms hold three periods of 300, and the remaining 100 stay gathered.
    EXPECT_EQ(table[0].lGathered, 100);
    EXPECT_EQ(table[0].lTime, 0);
    EXPECT_EQ(table[1].lTime, kGpePermanent);
    EXPECT_EQ(table[1].lGathered, 0);
}

TEST(GpeTableTest, WireTimesKeepTheMinuteMarkerAndThePermanentMark)
{
    struct Case {
        int32_t time;
        uint16_t wire;
        int32_t back;
    };
    // The wire has 16 bits and 0xFFFF stands for permanent, so times are capped at 65534: 65535
    // sent as it is would come back as -1. Other negative times become 0.
    const Case cases[] = {{60000, 60000, 60000}, {-1, 0xFFFF, -1},  {65535, 65534, 65534},
                          {100000, 65534, 65534}, {0, 0, 0},        {-5, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(gpeTimeToWire(c.time), c.wire) << c.time;
        EXPECT_EQ(gpeTimeFromWire(gpeTimeToWire(c.time)), c.back) << c.time;
    }
}

// Gives each test one object, the clock at 0 and a real message layer, so that the bytes written
// can be compared. A new layer is neither host nor client; a test sets the role it needs.
class GpeObjectTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        setObjectMessages(&messages);
        object = world().allocObject(1, 0, 10, 10, 0, 0, &world().mainUsed, &world().mainFree);
        object->fGpeSpeedFactor = 1.0f;
        firedEvents().clear();
        setGameTime(0);
    }
    void TearDown() override
    {
        // The message object is a member of the fixture, so the global pointer to it must be
        // cleared before the fixture goes.
        setObjectMessages(nullptr);
        setGameTime(0);
        ObjectWorldTest::TearDown();
    }
    // The last `n` bytes of the scheduled buffer.
    std::vector<uint8_t> tail(int32_t n)
    {
        // Counts back from the written length and not from the end of the byte vector; n must not
        // be larger than that length.
        const NetMsgWriteBuffer& b = layer.buffer(NetStream::Scheduled);
        return {b.bytes.begin() + (b.length - n), b.bytes.begin() + b.length};
    }
    int32_t written() { return layer.buffer(NetStream::Scheduled).length; }

    test::FakeShell shell;
    CNetMsgLayer layer{&shell};
    CNetMsgObjectMessages messages{layer};
    _OBJECT* object = nullptr;
};

TEST_F(GpeObjectTest, TheHostsMessagesByteForByte)
{
    layer.session().host = true;
    // The message number takes two bytes, low byte first, then come the key, the time 60000 =
    // 0xEA60 as 60 EA, and the four value bytes, again low byte first.
    ASSERT_TRUE(gpeAdd(object, 15, 60000, 0x01020304, 0));
    EXPECT_EQ(tail(9), (std::vector<uint8_t>{190, 0, 15, 0x60, 0xEA, 4, 3, 2, 1}));
    // An entry with value 0 goes out under its own number without the value bytes, 5 bytes instead
    // of 9. The time -1 is sent as FF FF.
    ASSERT_TRUE(gpeAdd(object, 13, -1, 0, 0));
    EXPECT_EQ(tail(5), (std::vector<uint8_t>{191, 0, 13, 0xFF, 0xFF}));
    gpeSetValue(object, 15, 0x0A0B0C0D);
    EXPECT_EQ(tail(7), (std::vector<uint8_t>{193, 0, 15, 0x0D, 0x0C, 0x0B, 0x0A}));
    const int32_t before = written();
    gpeSetValue(object, 15, 0x0A0B0C0D);  // unchanged: nothing sent
    EXPECT_EQ(written(), before);
    ASSERT_TRUE(gpeRemove(object, 15));
    EXPECT_EQ(tail(3), (std::vector<uint8_t>{192, 0, 15}));
    EXPECT_FALSE(gpeHasKey(object, 15));
}

TEST_F(GpeObjectTest, RefusedEntriesWriteNothing)
{
    // The host role matters here: without it nothing would be sent anyway, and the unchanged
    // length would prove nothing.
    layer.session().host = true;
    for (uint8_t key = 1; key <= 5; ++key)
        ASSERT_TRUE(gpeAdd(object, key, 1000, 1, 0));
    const int32_t before = written();
    EXPECT_FALSE(gpeAdd(object, 6, 1000, 1, 0));
    EXPECT_FALSE(gpeAdd(object, 0, 1000, 1, 0));  // key 0 marks a free entry
    EXPECT_EQ(written(), before);
    EXPECT_FALSE(gpeRemove(object, 0));
}

TEST_F(GpeObjectTest, SpeedKindsMultiplyTheFactorAndTheHostSendsIt)
{
    layer.session().host = true;
    // The values are percentages that multiply: 50 % of 80 % gives the factor 0.4.
    gpeAdd(object, 2, 5000, 50, 0);
    gpeAdd(object, 5, 5000, 80, 0);
    advanceGameTime(40);
    gpeAgeTables(object);
    EXPECT_FLOAT_EQ(object->fGpeSpeedFactor, 0.4f);
    // Two bytes of message number and four for the factor; 531 is 0x0213, so 0x13 comes first and
    // then 2.
    const std::vector<uint8_t> sent = tail(6);
    EXPECT_EQ(sent[0], 531 & 0xFF);
    EXPECT_EQ(sent[1], 531 >> 8);
    const int32_t before = written();
    gpeAgeTables(object);  // unchanged: nothing sent
    EXPECT_EQ(written(), before);
}

TEST_F(GpeObjectTest, ExpiredEffectsEndWithTheirOwnersActions)
{
    // The bits are set by hand so that their clearing can be seen when the entries end.
    object->lObjAttribs4 |= (1u << 24) | (1u << 26) | (1u << 28);
    gpeAdd(object, 7, 100, 0, 0);
    gpeAdd(object, 4, 100, 0, 0);
    gpeAdd(object, 129, 100, 0, 0);  // a group key: the group's table in the extension record
    gpeAdd(object, 15, kGpePermanent, 0, 0);
    // Exactly the 100 ms of the three timed entries: an entry ends when its time reaches 0, not
    // one step later. The permanent one stays.
    advanceGameTime(100);
    gpeAgeTables(object);
    EXPECT_FALSE(object->lObjAttribs4 & (1u << 24));
    EXPECT_FALSE(object->lObjAttribs4 & (1u << 26));
    EXPECT_FALSE(object->lObjAttribs4 & (1u << 28));
    // Entries end from the last to the first: key 4 (bit 26 off, event 458) before key 7.
    EXPECT_EQ(firedEvents(), (std::vector<std::pair<int32_t, int32_t>>{
                                 {object->sObjNr, 458}, {object->sObjNr, 485}, {object->sObjNr, 440}}));
    EXPECT_FALSE(gpeHasKey(object, 129));
    EXPECT_FALSE(gpeHasKey(object, 7));
    EXPECT_FALSE(gpeHasKey(object, 4));
    EXPECT_TRUE(gpeHasKey(object, 15));
    EXPECT_EQ(written(), kNetMsgHeaderSize);  // single play sends nothing
}

TEST_F(GpeObjectTest, AClientRemovesWithoutMessagesOrFlagChanges)
{
    layer.session().client = true;
    // The table is filled and stored directly instead of through gpeAdd, so the setup itself
    // writes no message and fires no event.
    GpeTable table{};
    gpeSet(table, 7, 1000, 0, 0);
    storeGpeTable(*object, table);
    object->lObjAttribs4 |= 1u << 24;
    const int32_t before = written();
    // On a client only the entry goes. The bit that an expiry clears in the test above stays set
    // here, and no event fires.
    EXPECT_TRUE(gpeRemove(object, 7));
    EXPECT_FALSE(gpeHasKey(object, 7));
    EXPECT_TRUE(object->lObjAttribs4 & (1u << 24));
    EXPECT_TRUE(firedEvents().empty());
    EXPECT_EQ(written(), before);
}

}  // namespace
