// Tests of the object operations of the object store: announcing an object's state, the key and
// facing setter, and the fog reveal of one object.
#include "behaviour/party/party.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/tests/fakeshell.h"
#include "map/fog/fowmap.h"
#include "objects/messages/objectannounce.h"
#include "objects/messages/objectmessages.h"
#include "objects/processing/objectsight.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectkeys.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "objecttestworld.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/io/littleendian.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zq;
using zq::test::ObjectWorldTest;
using zq::test::TypeTable;

namespace {

// Runs object operations against a real message layer whose transport only counts packages, so
// that the tests can read back the bytes an operation wrote. The fixture makes the session a host
// and installs its message adapter globally; state messages then land in the Immediate buffer,
// where opcodes() decodes them. The sight tests leave the messages aside and compare sight centres
// with the fog maps of the parties. Types, pools and grids are set up before a test creates its
// first object.
constexpr int16_t kUnit = 2;
constexpr int16_t kResource = 9;

// Counts the packages the layer sends.
class CountingTransport final : public INetMsgTransport {
public:
    // Ignores the bytes and reports success, so a test notices a flush only by the rise of sent.
    bool send(const uint8_t*, int32_t) override
    {
        ++sent;
        return true;
    }
    int32_t sent = 0;
};

class ObjectOperationsTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        fillDirectionTables();
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        TypeTable().set(kUnit, 98, {3}).set(kUnit, 22, {256}).set(kResource, 98, {1}).set(kResource, 1, {100}).load();
        world().setUpPools();
        world().createSectorGrids(4096, 4096);
        layer.session().host = true;
        layer.setTransport(&transport);
        setObjectMessages(&messages);
        // The count lives outside the fixture. Without the reset a test would start from the total
        // of the one before it, and the flush after ten objects would come at another index.
        resetAnnouncedObjectCount();
    }
    void TearDown() override
    {
        // Taken out before the objects are deleted, so that the cleanup reaches no message
        // adapter. The global pointer would also outlive messages, which is a member of this
        // fixture.
        setObjectMessages(nullptr);
        g_partyRelations.reset();
        world().deleteAllObjects();
        ObjectWorldTest::TearDown();
    }
    std::vector<uint16_t> opcodes()
    {
        // Every message of the open package: opcode, then the record's fields.
        std::vector<uint16_t> codes;
        const NetMsgWriteBuffer& b = layer.buffer(NetStream::Immediate);
        for (int32_t at = kNetMsgHeaderSize; at + 2 <= b.length;) {
            const uint16_t code = getLE16(b.bytes.data() + at);
            codes.push_back(code);
            // Steps over the opcode and its payload. An opcode whose payload is not listed in
            // payloadOf() counts as empty, and its fields would then be read as opcodes.
            at += 2 + payloadOf(code);
        }
        return codes;
    }
    static int32_t payloadOf(uint16_t code)
    {
        switch (code) {
        case NETMSG_ADDOBJECT: return 16;
        case NETMSG_SETSELECTABLE: return 2;
        case NETMSG_SETALLDIRECTIONS: return 1;
        case NETMSG_SETENERGY: return 2;
        case NETMSG_SETMAXENERGY: return 2;
        default: return 0;  // object prefixes and messages without payload
        }
    }

    test::FakeShell shell;
    CountingTransport transport;
    CNetMsgLayer layer{&shell};
    // Declared after layer because it is built on it; layer in turn takes the address of shell.
    // Members are built in this order and destroyed in reverse.
    CNetMsgObjectMessages messages{layer};
};

TEST_F(ObjectOperationsTest, AResourceIsAnnouncedWithItsEnergies)
{
    _OBJECT* resource = createMainObject(world(), 0, kResource, 300, 400);
    ASSERT_NE(resource, nullptr);
    resource->sEnergy = 80;
    resource->sMaxEnergy = 100;
    // Empties the package, so that opcodes() finds just what the state message writes.
    layer.flush(NetStream::Immediate);
    EXPECT_EQ(writeObjectStateMessage(resource), 1);
    const std::vector<uint16_t> codes = opcodes();
    ASSERT_EQ(codes.size(), 4u);
    EXPECT_EQ(codes[0], NETMSG_ADDOBJECT);
    EXPECT_EQ(codes[1], uint16_t(0x8000 | resource->sObjNr));
    EXPECT_EQ(codes[2], NETMSG_SETENERGY);
    EXPECT_EQ(codes[3], NETMSG_SETMAXENERGY);
    const NetMsgWriteBuffer& b = layer.buffer(NetStream::Immediate);
    EXPECT_EQ(getLE16(b.bytes.data() + b.length - 6), 80);   // 517, 80, 518, 100
    EXPECT_EQ(getLE16(b.bytes.data() + b.length - 2), 100);
    EXPECT_TRUE(resource->lNetFlags & kNetFlagAnnounced);
}

TEST_F(ObjectOperationsTest, TwentyFiveAnnouncedObjectsFlushTwice)
{
    std::vector<_OBJECT*> units;
    for (int32_t i = 0; i < 25; ++i)
        units.push_back(createMainObject(world(), 1, kUnit, int16_t(100 + i), 100));
    layer.flush(NetStream::Immediate);
    const int32_t before = transport.sent;
    for (int32_t i = 0; i < 25; ++i) {
        writeObjectStateMessage(units[size_t(i)]);
        // The integer division gives the expected flushes: 0 up to the ninth object, 1 from the
        // tenth, 2 from the twentieth, and still 2 at the twenty-fifth.
        EXPECT_EQ(transport.sent - before, (i + 1) / 10) << i;
    }
    EXPECT_EQ(announcedObjectCount(), 25);
}

TEST_F(ObjectOperationsTest, FacingsAreReducedToDegrees)
{
    _OBJECT* unit = createMainObject(world(), 1, kUnit, 100, 100);
    // Whole turns are taken off and negative angles brought up: 725 - 720 = 5 and -90 + 360 = 270.
    // A turn of -360 is stored as 360 while 0 stays 0, so sHeading can hold both ends of the
    // circle.
    const std::pair<int32_t, int16_t> cases[] = {{-90, 270}, {725, 5}, {0, 0}, {359, 359}, {-360, 360}};
    for (const auto& [facing, stored] : cases) {
        setOpsIdAndFacing(unit, 12, 77, facing);
        EXPECT_EQ(unit->sHeading, stored) << facing;
    }
    EXPECT_EQ(unit->lLockedForThreadId, 77);
    EXPECT_EQ(world().opsIds.find(12), unit);
    // A key of -1 stands for no key: the entry under 12 goes away and nothing is filed under -1.
    setOpsIdAndFacing(unit, -1, 0, 0);
    EXPECT_EQ(world().opsIds.find(12), nullptr);
    EXPECT_EQ(world().opsIds.find(-1), nullptr);
}

TEST_F(ObjectOperationsTest, AStandingObjectWithASightOffsetRevealsAheadOfItself)
{
    createFowMaps(4096, 4096);
    enableParty(1, true);
    _OBJECT* unit = createMainObject(world(), 1, kUnit, 1000, 1000);
    unit->lObjAttribs3 |= kAttr3ShowsSight;
    unit->sSightWord = 64;
    unit->sDriveDirection = 8;  // +x
    unit->fSpeed = 0.0f;
    int32_t x = 0;
    int32_t y = 0;
    objectSightCentre(*unit, x, y);
    EXPECT_EQ(x, int32_t(objectMapX(*unit)) + 64);
    EXPECT_EQ(y, int32_t(objectMapY(*unit)));
    EXPECT_TRUE(revealObjectSight(1, unit));
    EXPECT_FALSE(partyFowMap(1)->isDarkAt(x, y));
    // A point 1000 to the left stays dark, which shows that a limited area was uncovered and not
    // the whole map.
    EXPECT_TRUE(partyFowMap(1)->isDarkAt(x - 1000, y));

    unit->fSpeed = 2.0f;  // moving: the circle stays on the object
    objectSightCentre(*unit, x, y);
    EXPECT_EQ(x, int32_t(objectMapX(*unit)));
}

TEST_F(ObjectOperationsTest, OnlyTheOwnAndAlliedPartiesSeeThroughAnObject)
{
    createFowMaps(4096, 4096);
    for (int32_t party : {1, 2, 3})
        enableParty(party, true);
    // Party 2 gets its view from this relation alone; party 3 has none and must stay dark.
    g_partyRelations.set(2, 1, kRelationAllied);
    _OBJECT* unit = createMainObject(world(), 1, kUnit, 2000, 2000);
    unit->lObjAttribs3 |= kAttr3ShowsSight;
    for (int32_t party : {1, 2, 3})
        EXPECT_TRUE(revealObjectSight(party, unit));
    EXPECT_FALSE(partyFowMap(1)->isDarkAt(2000, 2000));
    EXPECT_FALSE(partyFowMap(2)->isDarkAt(2000, 2000));
    EXPECT_TRUE(partyFowMap(3)->isDarkAt(2000, 2000));
    unit->bDeleted = 1;
    EXPECT_FALSE(revealObjectSight(1, unit));
}

}  // namespace
