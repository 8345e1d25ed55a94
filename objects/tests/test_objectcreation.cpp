// Tests of object creation, deletion and the end-of-tick sweep: the type's defaults, keys, grids,
// supply, announcements by session role, and determinism of seeded runs.
#include "behaviour/handlers/defaulthandlers.h"
#include "behaviour/party/party.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/tests/fakeshell.h"
#include "objects/messages/objectmessages.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "objecttestworld.h"
#include "zqgen_lib/io/littleendian.h"
#include "zqgen_lib/itemdb/handlertable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace zq;
using zq::test::ObjectWorldTest;
using zq::test::TypeTable;

namespace {

// Creates, deletes and sweeps objects in a test world and checks what each step leaves in the
// record, the lists, the grids, the party supply and the messages. A type table loaded by the
// fixture supplies the values that creation copies into a record. Deletion has two ways in:
// deleteObject() acts at once, while bDeleted only marks an object until a sweep takes it off the
// used list. The session role, given by the installed message object, decides what is announced
// and which marked objects a sweep may remove. The last test replays a seeded script in worlds of
// its own and compares hashes of the records.
constexpr int16_t kUnit = 1;
constexpr int16_t kBuilding = 2;
constexpr int16_t kEffect = 3;
constexpr int16_t kMarkerType = 4;
constexpr int16_t kHidden = 5;

// Stands in for the session: the two flags choose the role, and each call is logged by number, so
// a test can compare whole lists and also catch calls that should not have come.
class FakeMessages : public IObjectMessages {
public:
    bool host = false;
    bool client = false;
    std::vector<int32_t> announced;  // unique ids
    std::vector<int16_t> deleted;    // object numbers
    std::vector<int16_t> forgotten;
    bool isHost() const override { return host; }
    bool isClient() const override { return client; }
    void announceObject(const _OBJECT& object, int16_t, int16_t, int16_t, int16_t, int16_t) override
    {
        announced.push_back(object.lUniqueId);
    }
    void deleteObjectMessage(const _OBJECT& object) override { deleted.push_back(object.sObjNr); }
    void forgetHostObject(int16_t hostObjNr) override { forgotten.push_back(hostObjNr); }
};

class CreationTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        TypeTable()
            .set(kUnit, 98, {3})
            .set(kUnit, 1, {400})
            .set(kUnit, 2, {90})
            .set(kUnit, 3, {7})
            .set(kUnit, 5, {40})
            .set(kUnit, 6, {30})
            .set(kUnit, 9, {4, -6})
            .set(kUnit, 11, {2})
            .set(kUnit, 13, {12})
            .set(kUnit, 17, {20})
            .set(kUnit, 18, {30})
            .set(kUnit, 29, {3})
            .set(kUnit, 102, {1})
            .set(kUnit, 108, {1})
            .set(kBuilding, 98, {4})
            .set(kBuilding, 96, {1})
            .set(kEffect, 98, {6})
            .set(kHidden, 98, {7})
            .set(kHidden, 115, {9})
            .load();
        world().createSectorGrids(4096, 4096);
    }
    void TearDown() override
    {
        // The message objects are locals of the test bodies and are gone by now, so the global
        // pointer is cleared before the base class takes the world down.
        setObjectMessages(nullptr);
        ObjectWorldTest::TearDown();
    }
    _OBJECT* create(int16_t party, int16_t type, int16_t x = 300, int16_t y = 400)
    {
        return createMainObject(world(), party, type, x, y);
    }
    // Covers the main pool only; the other pools have their own used and free lists, which their
    // test passes by hand.
    void sweep() { sweepDeletedObjects(world(), &world().mainUsed, &world().mainFree); }
};

uint32_t processHandle(void (*fn)(_OBJECT*))
{
    // Comparing with hProcess works because adding a function that is already in the table gives
    // back the handle it has.
    return uint32_t(handlerTable().add(HandlerKind::Process, fn, "test"));
}

TEST_F(CreationTest, AUnitTakesItsTypeDefaults)
{
    _OBJECT* unit = create(2, kUnit);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->hProcess, processHandle(&ProcessDefaultClass3));
    // Unique ids start at 66000 in a fresh world, and the opsid and lSecondPhase start with the
    // same number. The second unit created below gets 66001.
    EXPECT_EQ(unit->lUniqueId, 66000);
    EXPECT_EQ(unit->sOpsId, 66000);
    EXPECT_EQ(unit->lSecondPhase, 66000);
    EXPECT_EQ(unit->sCreatingParty, 2);
    EXPECT_EQ(unit->lObjAttribs1, 0x10000000u);
    EXPECT_EQ(unit->lObjAttribs2, 0x98400080u | 0x00010000u | 0x02000000u);
    // The two grid bits are masked out because they tell where the object is filed, not what its
    // type gives it; the filing is checked further down.
    EXPECT_EQ(unit->lObjAttribs3 & ~(kAttr3InPartyGrid | kAttr3InOpsIdGrid), 0x40u);
    EXPECT_EQ(unit->lObjAttribs4, 0x08000000u);
    EXPECT_EQ(unit->sDriveDirection, 28);
    EXPECT_EQ(unit->sAimDirectionWanted, 28);
    EXPECT_EQ(unit->sAnchorX, 4);
    EXPECT_EQ(unit->sAnchorY, -6);
    // The map point is the creation point plus the anchor of the type: 300 + 4 = 304 and 400 - 6 =
    // 394. The route, the move target and the grid filing use this shifted point too.
    EXPECT_EQ(unit->sMapPointX, 304);
    EXPECT_EQ(unit->sRouteY, 394);
    EXPECT_EQ(unit->sMoveTargetX, 304);
    EXPECT_EQ(unit->sFootprintW, 2);
    EXPECT_EQ(unit->sHeight, 12);
    EXPECT_EQ(unit->sWeaponType, 7);
    EXPECT_EQ(unit->sAimTurnPeriod, 30);
    EXPECT_EQ(unit->sDriveTurnPeriod, 40);
    EXPECT_EQ(unit->sBoxHeight, 30);
    EXPECT_EQ(unit->sEnergy, 400);
    EXPECT_EQ(unit->sFormationX, -1);
    EXPECT_EQ(unit->lScreenRect[3], kUnsetScreenCoord);
    EXPECT_EQ(unit->lSinceLastShot, 150000);
    EXPECT_EQ(unit->lLastDamageTick, -5000000);
    // These counters have no fixed start value, so only their range is checked.
    EXPECT_GE(unit->lScanAccumulator, 0);
    EXPECT_LT(unit->lScanAccumulator, 5000);
    EXPECT_LT(unit->lAvoidPhase, 500);
    EXPECT_EQ(unit->sMovCmdCapacity, 8);
    EXPECT_FLOAT_EQ(unit->fGpeSpeedFactor, 1.0f);
    EXPECT_EQ(unit->animChannels[2].sMode, -1);
    EXPECT_EQ(unit->timers[0].elapsed, -1);
    ASSERT_NE(world().threeFloats.get(unit->hThreeFloats), nullptr);
    EXPECT_FLOAT_EQ((*world().threeFloats.get(unit->hThreeFloats))[2], 1.25f);
    // Filed in the party grid and the opsid grid; the other grids keep -13.
    EXPECT_EQ(unit->sFilingX[kGridParty], 304);
    EXPECT_EQ(unit->sFilingX[kGridOpsId], 304);
    for (int16_t grid : {kGridFurther, kGridTerrain, kGridOpsIdLast, kGridProbe})
        EXPECT_EQ(unit->sFilingX[grid], kNotFiled) << grid;
    EXPECT_EQ(world().opsIds.find(66000), unit);
    EXPECT_EQ(create(2, kUnit)->sOpsId, 66001);
    // Holds the number of the newest object, here the second one, since numbers start at 0.
    EXPECT_EQ(world().lastCreated, 1);
    EXPECT_TRUE(g_parties[2].bActive);
}

TEST_F(CreationTest, GridPlacementByPartyClassAndSwitch)
{
    _OBJECT* neutral = create(0, kUnit, 600, 600);
    EXPECT_TRUE(neutral->lObjAttribs3 & kAttr3InPartyGrid);
    EXPECT_TRUE(neutral->lObjAttribs3 & kAttr3InOpsIdGrid);
    // Looked up at 604, 594 and not at 600, 600: objects are filed by their map point, which
    // includes the anchor 4, -6.
    EXPECT_EQ(static_cast<CObjectSector*>(world().psectors[0].getSectorAt(604, 594))->getCount(), 1);

    // The switch is read at creation, so it is set for just this one object. Left on, it would
    // keep the objects below out of the grids as well.
    world().noGrid = true;
    _OBJECT* probe = create(0, kUnit, 600, 600);
    world().noGrid = false;
    EXPECT_FALSE(probe->lObjAttribs3 & (kAttr3InPartyGrid | kAttr3InOpsIdGrid));

    _OBJECT* building = create(3, kBuilding, 100, 100);
    EXPECT_EQ(building->sFilingX[kGridTerrain], 100);
    EXPECT_EQ(static_cast<CObjectSector*>(world().tsectors.getSectorAt(100, 100))->getCount(), 1);

    _OBJECT* hidden = create(1, kHidden);
    EXPECT_FALSE(hidden->lObjAttribs3 & kAttr3InPartyGrid);
    EXPECT_EQ(hidden->hDraw, 0u);
    // A hidden object has no draw handler but still gets a process handler, the one of class 3,
    // although its own class value is 7.
    EXPECT_EQ(hidden->hProcess, processHandle(&ProcessDefaultClass3));

    _OBJECT* effect = create(3, kEffect);
    // The effect was asked for party 3 but ends up with party 0 and off the party list.
    EXPECT_EQ(effect->sParty, 0);
    EXPECT_FALSE(isInObjectPtrs(&world().partyList, effect));

    // Deletion takes every object out of its grids.
    for (_OBJECT* object : {neutral, building})
        deleteObject(world(), object->sObjNr, &world().mainUsed, &world().mainFree);
    // The probe still stands at the same point, so a count of 0 also shows that it was never
    // filed.
    EXPECT_EQ(static_cast<CObjectSector*>(world().psectors[0].getSectorAt(604, 594))->getCount(), 0);
    EXPECT_EQ(static_cast<CObjectSector*>(world().tsectors.getSectorAt(100, 100))->getCount(), 0);
    EXPECT_EQ(static_cast<COpsIdSector*>(world().osectors.getSectorAt(604, 594))->getCount(), 0);
}

TEST_F(CreationTest, SupplyChargedAtCreationRefundedAtDeletionNotAfterDestruction)
{
    _OBJECT* a = create(2, kUnit);
    _OBJECT* b = create(2, kUnit);
    // Each unit costs 3, the value of type property 29, so two units make 6.
    EXPECT_EQ(g_parties[2].sSupply, 6);
    deleteObject(world(), a->sObjNr, &world().mainUsed, &world().mainFree);
    EXPECT_EQ(g_parties[2].sSupply, 3);
    // A destroyed object gives nothing back: the supply stays at 3 when b is deleted.
    b->bDestroyed = 1;
    deleteObject(world(), b->sObjNr, &world().mainUsed, &world().mainFree);
    EXPECT_EQ(g_parties[2].sSupply, 3);

    _OBJECT* bound = create(4, kUnit);
    // The bit is set after creation, so the 3 were charged to sSupply. Deletion reads the bit and
    // takes the refund from sSupplyBound instead, which goes from 0 to -3 while sSupply keeps its
    // 3.
    bound->sOpsId |= kOpsIdBoundSupply;
    deleteObject(world(), bound->sObjNr, &world().mainUsed, &world().mainFree);
    EXPECT_EQ(g_parties[4].sSupply, 3);
    EXPECT_EQ(g_parties[4].sSupplyBound, -3);
}

TEST_F(CreationTest, DeletionUnlinksEverythingAndFreesTheSlot)
{
    _OBJECT* a = create(2, kUnit);
    // Kept aside so that the old handle can still be looked up after the deletion; it must then
    // lead to nothing.
    const uint32_t floats = a->hThreeFloats;
    addToObjectPtrs(a, &world().lockList);
    deleteObject(world(), a->sObjNr, &world().mainUsed, &world().mainFree);
    // Reading through the pointer after the deletion is valid because the record stays in its
    // pool; the id of -1 marks it as unused.
    EXPECT_EQ(a->lUniqueId, -1);
    EXPECT_EQ(a->hBackLinks, 0u);
    EXPECT_EQ(world().threeFloats.get(floats), nullptr);
    EXPECT_EQ(world().opsIds.find(66000), nullptr);
    EXPECT_FALSE(world().deletionLog.empty());
    for (const _OBJECTPTRS* list : {&world().mainUsed, &world().drawList, &world().cvpList, &world().partyList,
                                    &world().lockList})
        EXPECT_FALSE(isInObjectPtrs(list, a));
    EXPECT_TRUE(isInObjectPtrs(&world().mainFree, a));
    // A number not on the used list changes nothing.
    deleteObject(world(), a->sObjNr, &world().mainUsed, &world().mainFree);
    deleteObject(world(), 9000, &world().mainUsed, &world().mainFree);
    // The count equals the pool size, so the repeated deletion did not put the record on the free
    // list a second time.
    EXPECT_EQ(world().mainFree.lObjectCnt, kMainPoolSize);
}

TEST_F(CreationTest, HostAnnouncesAndSweepsAnnouncedObjectsWithAMessage)
{
    FakeMessages messages;
    messages.host = true;
    setObjectMessages(&messages);
    world().announce = 1;
    _OBJECT* told = create(1, kUnit);
    // Announcing is decided when an object is created. The second one is made with the switch off
    // and stays unknown to the clients.
    world().announce = 0;
    _OBJECT* quiet = create(1, kUnit);
    EXPECT_EQ(messages.announced, (std::vector<int32_t>{told->lUniqueId}));
    EXPECT_TRUE(told->lNetFlags & kNetFlagAnnounced);

    told->bDeleted = 1;
    quiet->bDeleted = 1;
    sweep();
    // Both objects are swept, but only number 0, the announced one, causes a deletion message.
    EXPECT_EQ(messages.deleted, (std::vector<int16_t>{0}));
    EXPECT_EQ(world().mainUsed.lObjectCnt, 0);
}

TEST_F(CreationTest, HostWritesAddAndDeleteThroughTheMessageLayer)
{
    zq::test::FakeShell shell;
    CNetMsgLayer layer(&shell);
    layer.session().host = true;
    CNetMsgObjectMessages messages(layer);
    setObjectMessages(&messages);

    world().announce = 1;
    // Creation copies this into the message, where it comes back as state 3. It is put back to 1
    // afterwards.
    world().initialState = 3;
    _OBJECT* object = create(2, kUnit, 300, 400);
    world().announce = 0;
    world().initialState = 1;
    const NetMsgWriteBuffer& buffer = layer.buffer(NetStream::Scheduled);
    const uint8_t* first = buffer.bytes.data() + kNetMsgHeaderSize;
    NetMsg<NETMSG_ADDOBJECT> added;
    ASSERT_TRUE(netmsgRead(first, netmsgRecordLength(added), added));
    EXPECT_EQ(added.hostObjNr, object->sObjNr);
    EXPECT_EQ(added.uniqueId, object->lUniqueId);
    EXPECT_EQ(added.type, kUnit);
    EXPECT_EQ(added.party, 2);
    // The message carries the point passed to creation, 300, 400, and not the map point 304, 394
    // that the anchor gives.
    EXPECT_EQ(added.x, 300);
    EXPECT_EQ(added.y, 400);
    EXPECT_EQ(added.state, 3);

    object->bDeleted = 1;
    sweep();
    // The deletion message, then the party's supply given back (41: party, value).
    ASSERT_GE(buffer.length, 8);
    // Read backwards from the end, the last 8 bytes are four words: the deletion opcode, which has
    // no fields behind it, the supply opcode, the party and the value.
    EXPECT_EQ(getLE16(buffer.bytes.data() + buffer.length - 8), NETMSG_DELETEOBJECT);
    EXPECT_EQ(getLE16(buffer.bytes.data() + buffer.length - 6), NETMSG_SETPARTYSUPPLY);
    EXPECT_EQ(getLE16(buffer.bytes.data() + buffer.length - 4), 2);
    EXPECT_EQ(world().mainUsed.lObjectCnt, 0);
}

TEST_F(CreationTest, ClientKeepsMirroredObjectsUntilTheHostDeletesThem)
{
    FakeMessages messages;
    messages.client = true;
    setObjectMessages(&messages);
    _OBJECT* local = create(1, kUnit);
    EXPECT_EQ(local->sHostObjNr, -1);
    _OBJECT* mirrored = create(1, kUnit);
    // A host number other than -1 makes the object a mirror of one on the host. The sweep of a
    // client passes over it even when it is marked.
    mirrored->sHostObjNr = 12;
    local->bDeleted = 1;
    mirrored->bDeleted = 1;
    sweep();
    EXPECT_EQ(world().mainUsed.lObjectCnt, 1);
    EXPECT_TRUE(isInObjectPtrs(&world().mainUsed, mirrored));
    EXPECT_TRUE(messages.deleted.empty());

    // The host's message deletes it; the client forgets the host number.
    deleteObject(world(), mirrored->sObjNr, &world().mainUsed, &world().mainFree);
    // Only 12 is listed: the local object was deleted too, but with its host number of -1 there
    // was nothing to forget.
    EXPECT_EQ(messages.forgotten, (std::vector<int16_t>{12}));
}

TEST_F(CreationTest, SweepTakesPool2AndMarkerRecordsOffTheirUsedLists)
{
    for (auto [used, free] : {std::pair{&world().pool2Used, &world().pool2Free},
                              std::pair{&world().markerUsed, &world().markerFree}}) {
        _OBJECT* object = createObject(world(), 0, kMarkerType, 0, 0, kTypeHandler, kTypeHandler, kTypeValue,
                                       kTypeValue, kTypeValue, used, free);
        ASSERT_NE(object, nullptr);
        // Unlike main-pool objects, records of these two pools get no unique id.
        EXPECT_EQ(object->lUniqueId, -1);
        object->bDeleted = 1;
        sweepDeletedObjects(world(), used, free);
        EXPECT_EQ(used->lObjectCnt, 0);
        EXPECT_TRUE(isInObjectPtrs(free, object));
        EXPECT_EQ(checkObjPtrs(used), 0);
    }
}

// A seeded script of creations, moves and deletions; answers a hash of every main-pool record.
uint64_t runScript(uint32_t seed)
{
    CRandom random(seed);
    setRandom(&random);
    CObjectWorld world;
    setObjectWorld(&world);
    world.createSectorGrids(2048, 2048);
    for (int tick = 0; tick < 60; ++tick) {
        for (int i = 0; i < 20; ++i) {
            // Gives types 1 to 3: the unit, the building and the effect. The draws inside the call
            // below may be evaluated in an order the compiler picks, so hashes are comparable only
            // between runs of the same build.
            const int16_t type = int16_t(1 + random.next() % 3);
            createMainObject(world, int16_t(random.next() % 9), type, int16_t(random.next() % 2000),
                             int16_t(random.next() % 2000));
        }
        forEachObjectPtr(&world.mainUsed, [&random, &world](_OBJECT* object) {
            object->fSubX = float(random.next() % 2000);
            // The position was changed by hand, so the object has to be filed again in the grid of
            // its party.
            sectorsUpdateObject(object, world.psectors[size_t(object->sParty)]);
            // Only marks the object. The sweep follows once the walk has ended, so the list does
            // not change under the walk.
            if (random.next() % 4 == 0)
                object->bDeleted = 1;
            return 0;
        });
        sweepDeletedObjects(world, &world.mainUsed, &world.mainFree);
    }
    uint64_t hash = 1469598103934665603ull;
    for (int32_t n = 0; n < kMainPoolSize; ++n) {
        // Works on a copy, as the handles are cleared before hashing. All bytes of the record
        // count, so a new field holding a pointer or a process-wide handle would have to be
        // cleared here as well.
        _OBJECT record = *world.mainObject(n);
        record.hBackLinks = 0;  // a handle into a process-wide store
        record.hThreeFloats = 0;
        const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
        for (size_t i = 0; i < sizeof record; ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    // Both globals point at locals of this function and must be cleared before it returns.
    setObjectWorld(nullptr);
    setRandom(nullptr);
    return hash;
}

TEST_F(CreationTest, TwoSeededRunsGiveEqualRecordHashes)
{
    const uint64_t first = runScript(99);
    EXPECT_EQ(runScript(99), first);
    EXPECT_NE(runScript(100), first);
    // The script left the global world and generator null, so those of the fixture are put back
    // before its teardown runs.
    setObjectWorld(&world());
    setRandom(&m_random);
}

}  // namespace
