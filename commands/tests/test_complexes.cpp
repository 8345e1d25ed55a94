// Tests of building complexes on the sample level's tile sets, upgrade slots, buying and cancelling
// upgrades and delivery points: what each changes, what it refuses without changing anything, and
// the host's messages byte for byte.
#include "commands/orders/groupcmdutils.h"

#include "behaviour/economy/itemenablestates.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/economy/upgradequeue.h"
#include "behaviour/state/mirroredsetters.h"
#include "commands/protocol/netmsgids.h"
#include "map/buildgrid/buildinggrid.h"
#include "map/level/currentlevel.h"
#include "map/level/leveldata.h"
#include "map/level/levelcalls.h"
#include "map/level/levelmap.h"
#include "map/tilegroups/tilecommands.h"
#include "map/level/tileactiondata.h"
#include "map/search/bgridfreepos.h"
#include "map/tilegroups/tilegroups.h"
#include "objects/placed/opstable.h"
#include "objects/tests/grouptestworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/itemdb/idstring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kBarrack = 16;   // a network member with a complex and a delivery point
constexpr int16_t kStation = 19;   // the upgrade of the barrack's slot: its own complex, price 400 / 0 / 0 / 300
constexpr int16_t kArmour = 30;    // an upgrade researched by the party, price 200 / 50 / 0 / 0
constexpr int16_t kStore = 9;      // the main store, storage 1000

// Little-endian bytes of a message: its opcode, then the given pieces.
struct Bytes {
    std::vector<uint8_t> b;
    // The low byte goes first and bits above 16 are dropped, so callers may pass wider values;
    // returning the object itself lets a message be written as one chain in wire order.
    Bytes& u16(uint32_t v)
    {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
        return *this;
    }
    // Sends the low half first, so 0x01020304 becomes the bytes 04 03 02 01.
    Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    // Writes a field of fixed size whatever the text's length: "01" in 3 bytes is '0', '1', 0. A
    // text as long as the field or longer is cut and gets no terminator.
    Bytes& text(const char* t, size_t size)
    {
        const size_t n = std::strlen(t);
        for (size_t i = 0; i < size; ++i)
            b.push_back(i < n ? uint8_t(t[i]) : 0);
        return *this;
    }
};

class ComplexTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        // The table has to be loaded before the party states below are sized, because their length
        // is taken from the number of loaded items.
        TypeTable()
            .set(kStore, 96, {1})
            .set(kStore, 107, {1})
            .set(kStore, 117, {1000})
            .set(kBarrack, 96, {1})
            .set(kBarrack, 117, {100})
            .set(kStation, 83, {400})  // green
            .set(kStation, 82, {300})  // yellow
            .set(kArmour, 83, {200})
            .set(kArmour, 81, {50})  // red
            .load();
        // Gives each party one state per item type, so that tests can index itemStates by type
        // number, as with kArmour.
        for (_PARTY& party : g_parties)
            party.itemStates.assign(g_itemDb.items.size(), 0);
        // These two types get a name that matches a complex of the sample level; kArmour gets none
        // and so serves as the type without a complex.
        CIdString::build(names, {{"GROUP_HU_BARRACK", kBarrack}, {"GROUP_HU_EXTRACTORSTATION", kStation}});
        setObjectTypeNames(&names);

        const std::filesystem::path data = std::filesystem::path(ZQ_BINARY_DIR) / "data";
        const std::string levelPath = data.string() + "/Levels\\skirmish1";
        // A failed load ends SetUp here, before the level and the grid are handed to the global
        // setters.
        ASSERT_TRUE(LoadLevelData(levelPath.c_str(), map, level, actions, (data.string() + "/GFX\\").c_str()))
            << "the build writes the sample folder: " << levelPath;
        // Needs the level and its tile actions already loaded, since the grid is worked out from
        // them.
        rebuildLevelTiles(actions, level, &grid);
        setCurrentLevelData(&level);
        setBuildingGrid(&grid);
        // The old size must be read before it is overwritten, as TearDown puts it back for tests
        // that run later in the same process.
        savedMapSize = g_mapPixelSize;
        g_mapPixelSize.width = 2048;
        g_mapPixelSize.height = 2048;
        beHost();
    }
    // Undoes the global settings of SetUp. The level, grid and name table are members of the
    // fixture, so the global pointers to them have to be dropped before the fixture is destroyed.
    void TearDown() override
    {
        g_mapPixelSize = savedMapSize;
        // One test installs a maker; resetting it here keeps it from creating objects in the tests
        // that follow.
        setComplexObjectMaker(nullptr);
        setBuildingGrid(nullptr);
        setCurrentLevelData(nullptr);
        setObjectTypeNames(nullptr);
        // The loop body is empty because the call in the condition does the work: it takes out one
        // station per round until the party has none left, so no free unit reaches the next test.
        for (int16_t p = 0; p < 9; ++p)
            while (removePartyFreeUnit(p, kStation)) {
            }
        GroupWorldTest::TearDown();
    }

    // Looks the complex up by name, then its subgroup CTYPE_01; null if either is missing. The
    // table index is a required output that is not used here.
    CTileGroup* variantOf(const char* complex)
    {
        int16_t table = -1;
        CTileGroup* group = findTileGroupInTables(complex, &table);
        return group ? group->findSubGroup("CTYPE_01", false) : nullptr;
    }
    // Whether the variant's foundation tile lies at the tile (column, row) of the level.
    bool foundationAt(const char* complex, int32_t column, int32_t row)
    {
        // The first tile of the variant is taken as the foundation. An unknown complex or an empty
        // variant also gives false, so a negative check means something only beside a positive one
        // for the same name.
        CTileGroup* variant = variantOf(complex);
        return variant && !variant->tiles.empty() && level.isTilePlaced(variant->tiles[0], column, row);
    }
    // A barrack of party 1 in its own network with the stock.
    _OBJECT* barrack(const _PRICE& stock, int16_t x = 1024, int16_t y = 480)
    {
        // The object must join a network before sResNetIndex is read. The stock is then assigned
        // directly, which bypasses the capacity of 100 and lets tests start with amounts such as
        // 500.
        _OBJECT* b = create(kBarrack, 1, x, y);
        b->sHostObjNr = b->sObjNr;
        resNetworks().addObject(b);
        resNetworks().network(b->sResNetIndex)->stock = stock;
        return b;
    }
    // Whether the scheduled stream holds the bytes.
    bool written(const std::vector<uint8_t>& bytes)
    {
        // The search stops at the buffer's length, not at the size of its vector, so bytes beyond
        // the written part cannot match. The position of the match is not checked.
        const NetMsgWriteBuffer& buffer = layer.buffer(NetStream::Scheduled);
        const auto end = buffer.bytes.begin() + buffer.length;
        return std::search(buffer.bytes.begin(), end, bytes.begin(), bytes.end()) != end;
    }
    // Returns a copy, so a value read earlier does not follow later changes. The object must still
    // belong to a network, because the result of the lookup is dereferenced without a check.
    _PRICE stockOf(const _OBJECT* o) { return resNetworks().network(o->sResNetIndex)->stock; }
    // Empties both streams and makes the layer forget its objects, so that what is read afterwards
    // comes from the calls made since. Call it after the setup of a test, not before.
    void clearStreams()
    {
        for (NetStream s : {NetStream::Scheduled, NetStream::Immediate})
            layer.reset(s);
        layer.forgetObjects();
    }

    // The map must stay declared ahead of the level: members are constructed in declaration order
    // and the level is initialised with the map.
    CLevelMap map;
    CLevelData level{map};
    CTileActionData actions;
    CBuildingGrid grid;
    CIdString names;
    MapPixelSize savedMapSize{};
};

TEST_F(ComplexTest, AComplexIsBuiltOnlyWhereItsVariantAndTheLevelAllowIt)
{
    struct Case {
        const char* what;
        const char* name;
        const char* variant;
        int32_t x, y;
        bool built;
    };
    const Case cases[] = {
        {"grass", "Complex_GROUP_HU_BARRACK", "01", 1024, 512, true},
        {"names ignore case", "complex_group_hu_extractorstation", "01", 1536, 256, true},
        {"the rock ridge refuses the foundation", "Complex_GROUP_HU_BARRACK", "01", 672, 600, false},
        {"no such variant", "Complex_GROUP_HU_BARRACK", "02", 1024, 512, false},
        {"no such complex", "Complex_GROUP_NOTHING", "01", 1024, 512, false},
    };
    // The cases share one level and run in order, so the two successful builds come first and the
    // three refusals must leave their results standing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearStreams();
        // Read before the call, to show that a refused build does not leave another tile set
        // selected.
        const int32_t tileSet = level.currentTileSet();
        EXPECT_EQ(CGroupCmdUtils::buildComplex(kBarrack, c.name, c.variant, 2, c.x, c.y, true), c.built);
        if (!c.built) {
            EXPECT_TRUE(opcodes().empty()) << "a refusal sends nothing";
            EXPECT_EQ(level.currentTileSet(), tileSet);
            continue;
        }
        const std::vector<uint16_t> sent = opcodes();
        // Stops the test here if nothing was sent, since front() on an empty vector is undefined.
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), NETMSG_BUILDCOMPLEX) << "the message, then what its build commands change";
        EXPECT_EQ(complexPlacement().party, 2);
    }
    // The grass point snaps to the lattice's left edge middle (1024, 544): tile (32, 17), where the
    // variant's build commands put the foundation.
    EXPECT_TRUE(foundationAt("Complex_GROUP_HU_BARRACK", 32, 17));
    // The second case was the last one built: its point (1536, 256) became (1536, 288). Finding
    // that placement here also shows that the three refusals after it did not touch it.
    EXPECT_EQ(complexPlacement().x, 1536);
    EXPECT_EQ(complexPlacement().y, 288);
    // Tile (20, 19) starts at pixel (640, 608), beside the refused point (672, 600); a foundation
    // there would mean the refusal had still placed tiles.
    EXPECT_FALSE(foundationAt("Complex_GROUP_HU_BARRACK", 20, 19));
}

TEST_F(ComplexTest, TheHostsBuildComplexMessageCarriesTheCallsArguments)
{
    // The point (1030, 515) is not on the 32 pixel tile raster, so a message carrying the snapped
    // place instead of the arguments would not match.
    ASSERT_TRUE(CGroupCmdUtils::buildComplex(kBarrack, "Complex_GROUP_HU_BARRACK", "01", 1, 1030, 515, true));
    // The message takes 145 bytes: 2 for the opcode, 2 for the type, 128 and 3 for the padded
    // texts, 2 for the party and 4 for each coordinate.
    const std::vector<uint8_t> expected =
        Bytes{}.u16(NETMSG_BUILDCOMPLEX).u16(kBarrack).text("Complex_GROUP_HU_BARRACK", 128).text("01", 3).u16(1)
            .u32(1030).u32(515).b;
    EXPECT_TRUE(written(expected));
}

TEST_F(ComplexTest, TheBuildCommandsObjectsAreListedAsTheLastComplexObjects)
{
    // The maker stands in for the creation of the complex's objects: it makes one barrack for the
    // placement's party at the placement's point, which the build must then report in both lists.
    setComplexObjectMaker([](const TileCommandCall& call, const ComplexPlacement& at, std::vector<_OBJECT*>& made) {
        EXPECT_STRCASEEQ(call.group->name.c_str(), "CTYPE_01") << "the variant whose c_objects it lists";
        made.push_back(createMainObject(objectWorld(), at.party, kBarrack, int16_t(at.x), int16_t(at.y)));
    });
    std::vector<_OBJECT*> created;
    ASSERT_TRUE(CGroupCmdUtils::buildComplex(kBarrack, "Complex_GROUP_HU_BARRACK", "01", 3, 1024, 512, true,
                                             &created));
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]->sParty, 3);
    ASSERT_EQ(CGroupCmdUtils::lastComplexObjects().size(), 1u);
    // The last objects are kept as references, so they are resolved before being compared with the
    // pointer in the caller's list.
    EXPECT_EQ(getRefObject(CGroupCmdUtils::lastComplexObjects()[0]), created[0]);

    // A refused build leaves the list of the last one.
    EXPECT_FALSE(CGroupCmdUtils::buildComplex(kBarrack, "Complex_GROUP_HU_BARRACK", "01", 3, 672, 600, true));
    EXPECT_EQ(CGroupCmdUtils::lastComplexObjects().size(), 1u);
}

TEST_F(ComplexTest, NoVariantIsFoundWhereNoComplexStands)
{
    // The marker text shows that a failed lookup leaves the output string as it was.
    std::string variant = "keep";
    EXPECT_FALSE(CGroupCmdUtils::getComplexVariantAt(kBarrack, 1024, 544, variant));
    EXPECT_FALSE(CGroupCmdUtils::getComplexVariantAt(kArmour, 1024, 544, variant)) << "a type without complex";
    EXPECT_EQ(variant, "keep");
}

TEST_F(ComplexTest, AnUpgradeSlotIsPaidOrTakesAFreeUnitAndIsRefusedWithoutChanges)
{
    struct Case {
        const char* what;
        _PRICE stock;
        bool freeUnit;
        bool inNetwork;
        bool upgraded;
        _PRICE after;
    };
    // The station costs 400 green and 300 yellow, so 500 and 400 leave 100 and 100. The poor case
    // has 399 green, one short, but enough yellow, so nothing may be taken when a single resource
    // is missing.
    const Case cases[] = {
        {"paid from the network", _PRICE(500, 0, 0, 400), false, true, true, _PRICE(100, 0, 0, 100)},
        {"a free unit costs nothing", _PRICE(500, 0, 0, 400), true, true, true, _PRICE(500, 0, 0, 400)},
        {"too poor: nothing changes", _PRICE(399, 0, 0, 400), false, true, false, _PRICE(399, 0, 0, 400)},
        {"no network", _PRICE(500, 0, 0, 400), false, false, false, _PRICE(500, 0, 0, 400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with a new world and no networks, so neither a destroyed barrack nor a
        // spent stock of the previous case plays a part.
        world().deleteAllObjects();
        world().setUpPools();
        resNetworks().deleteAll();
        if (c.freeUnit)
            addPartyFreeUnit(1, kStation);
        _OBJECT* b = barrack(c.stock);
        // Kept from before the removal and the upgrade, because the building may no longer lead to
        // its network afterwards.
        const int16_t net = b->sResNetIndex;
        if (!c.inNetwork)
            resNetworks().removeObject(b);
        clearStreams();

        EXPECT_EQ(CGroupCmdUtils::upgradeUpgradeSlot(b, kStation), c.upgraded);
        // The network may be gone once its building has left, so the stock is compared only where
        // one is still found.
        if (const CResNetwork* network = resNetworks().network(net)) {
            EXPECT_EQ(network->stock, c.after);
        }
        // Zero in each case: the free unit was used up, or there was none to begin with.
        EXPECT_EQ(countPartyFreeUnits(1, kStation), 0);
        EXPECT_EQ(b->bDestroyed != 0, c.upgraded);
        if (!c.upgraded) {
            EXPECT_TRUE(opcodes().empty());
            continue;
        }
        const std::vector<uint16_t> sent = opcodes();
        // Gives the index of the first such opcode, or the size of the list if it is missing.
        const auto at = [&sent](uint16_t op) { return std::find(sent.begin(), sent.end(), op) - sent.begin(); };
        // With a free unit no payment comes before the upgrade message. If no update was sent at
        // all, its index is the list's size and the comparison is false, as expected.
        EXPECT_EQ(at(NETMSG_NW_UPDATE) < at(NETMSG_UPGRADEUPGRADESLOT), !c.freeUnit) << "paid first";
        EXPECT_LT(at(NETMSG_UPGRADEUPGRADESLOT), at(NETMSG_BUILDCOMPLEX)) << "then the new complex";
        // Together with the line above, this proves that both messages were sent, since a missing
        // one would have the list's size as its index.
        EXPECT_LT(at(NETMSG_BUILDCOMPLEX), std::ptrdiff_t(sent.size()));
        // The station's complex stands 32 below the barrack's place (1024, 512): tile (32, 17).
        EXPECT_TRUE(foundationAt("Complex_GROUP_HU_EXTRACTORSTATION", 32, 17));
    }
}

TEST_F(ComplexTest, TheUpgradeSlotMessageNamesTheBuildingAndTheUpgrade)
{
    _OBJECT* b = barrack(_PRICE(500, 0, 0, 400));
    // Four different bytes, so that a wrong byte order in the message would show.
    b->lUniqueId = 0x01020304;
    clearStreams();
    ASSERT_TRUE(CGroupCmdUtils::upgradeUpgradeSlot(b, kStation));
    const std::vector<uint8_t> expected =
        Bytes{}.u16(NETMSG_UPGRADEUPGRADESLOT).u16(uint16_t(b->sHostObjNr)).u32(0x01020304).u16(kStation).b;
    EXPECT_TRUE(written(expected));
}

TEST_F(ComplexTest, AClientsUpgradeSlotOnlyAppliesTheControlPoint)
{
    _OBJECT* b = barrack(_PRICE(500, 0, 0, 400));
    // The role changes after the barrack exists, so the setup still runs as host and just the
    // upgrade runs as client.
    layer.session().host = false;
    beClient();
    clearStreams();
    EXPECT_TRUE(CGroupCmdUtils::upgradeUpgradeSlot(b, kStation));
    EXPECT_EQ(stockOf(b), _PRICE(500, 0, 0, 400)) << "the host pays";
    EXPECT_FALSE(b->bDestroyed);
    EXPECT_TRUE(opcodes().empty());
}

TEST_F(ComplexTest, BuyingTwiceTakesOnePriceAndCancellingRefundsItUncapped)
{
    // The price is 200 green and 50 red, so this stock leaves 50 and 10 after the purchase.
    _OBJECT* b = barrack(_PRICE(250, 60, 0, 0));
    _PARTY& party = g_parties[1];
    EXPECT_TRUE(CGroupCmdUtils::buyUpgrade(kArmour, b, true));
    EXPECT_EQ(stockOf(b), _PRICE(50, 10, 0, 0));
    // Restocked so that the second purchase could be paid; its refusal can then come only from the
    // entry already in the queue.
    resNetworks().network(b->sResNetIndex)->stock = _PRICE(250, 60, 0, 0);
    EXPECT_FALSE(CGroupCmdUtils::buyUpgrade(kArmour, b, false)) << "already queued";
    EXPECT_EQ(stockOf(b), _PRICE(250, 60, 0, 0));
    // Position 0 is the head of the queue; an upgrade that is not queued gives -1.
    EXPECT_EQ(upgradeQueuePosition(party, kArmour), 0);

    // The refund of the exact price goes above the network's capacity of 100.
    EXPECT_TRUE(CGroupCmdUtils::cancelUpgrade(kArmour, b));
    // 250 + 200 = 450 and 60 + 50 = 110. The second cancel below must add nothing, or repeated
    // cancelling would create resources.
    EXPECT_EQ(stockOf(b), _PRICE(450, 110, 0, 0));
    EXPECT_EQ(upgradeQueuePosition(party, kArmour), -1);
    EXPECT_FALSE(CGroupCmdUtils::cancelUpgrade(kArmour, b)) << "not queued any more";
    EXPECT_EQ(stockOf(b), _PRICE(450, 110, 0, 0));
}

TEST_F(ComplexTest, AnUpgradeThePartyHasOrIsResearchingIsNotBought)
{
    // The stock covers the price of 200 and 50, so the item state is what causes the refusal. One
    // barrack serves both rounds because a refusal changes nothing.
    _OBJECT* b = barrack(_PRICE(250, 60, 0, 0));
    for (int16_t state : {kItemStateAvailable, kItemStateEnabled}) {
        SCOPED_TRACE(state);
        g_parties[1].itemStates[kArmour] = state;
        clearStreams();
        EXPECT_FALSE(CGroupCmdUtils::buyUpgrade(kArmour, b, true));
        EXPECT_EQ(stockOf(b), _PRICE(250, 60, 0, 0));
        EXPECT_EQ(upgradeQueueCount(g_parties[1]), 0);
        EXPECT_TRUE(opcodes().empty());
    }
}

TEST_F(ComplexTest, AClientsCancelGoesToTheHost)
{
    _OBJECT* b = barrack(_PRICE(0, 0, 0, 0));
    // Written straight into the queue, because the empty stock could not pay for a purchase.
    g_parties[1].upgradeQueue[0] = kArmour;
    layer.session().host = false;
    beClient();
    clearStreams();
    b->lUniqueId = 77;
    EXPECT_TRUE(CGroupCmdUtils::cancelUpgrade(kArmour, b));
    EXPECT_EQ(upgradeQueuePosition(g_parties[1], kArmour), 0) << "the host takes it out";
    EXPECT_EQ(stockOf(b), _PRICE());
    const std::vector<uint8_t> expected =
        Bytes{}.u16(NETMSG_CANCELUPGRADE).u16(uint16_t(b->sHostObjNr)).u32(77).u16(kArmour).b;
    // A client's request is looked for at the end of the immediate stream, whereas the host's
    // messages above are searched in the scheduled one.
    EXPECT_EQ(tail(int32_t(expected.size()), NetStream::Immediate), expected);
}

TEST_F(ComplexTest, ADeliveryPointMovesToAFreeCellUnlessItHasATarget)
{
    _OBJECT* factory = create(kBarrack, 1, 1024, 480);
    factory->sHostObjNr = factory->sObjNr;
    _OBJECT* target = create(kBarrack, 1, 600, 600);
    // Marks the cell with the number of the target, which itself stands elsewhere at (600, 600).
    grid.setAt(target->sObjNr, 800, 704);  // the clicked cell is taken

    // The arguments are y first, then x: 704 and 800 end up as sRallyY and sRallyX.
    CGroupCmdUtils::setObjectLong(704, 800, factory, target);
    EXPECT_EQ(factory->sDestMode, kDestModeDelivery);
    EXPECT_EQ(factory->sRallyX, 800) << "a target keeps the clicked point";
    EXPECT_EQ(factory->sRallyY, 704);
    EXPECT_EQ(getRefObject(factory->rallyTarget), target);

    clearStreams();
    CGroupCmdUtils::setObjectLong(704, 800, factory, nullptr);
    // A move along one axis is enough, so either coordinate may keep its value.
    EXPECT_TRUE(factory->sRallyX != 800 || factory->sRallyY != 704) << "moved off the taken cell";
    EXPECT_TRUE(do_bgrid_isFree(factory->sRallyX, factory->sRallyY));
    EXPECT_EQ(factory->rallyTarget.sObjNr, -1);
    // The message packs y into the high and x into the low 16 bits.
    const uint32_t packed = (uint32_t(uint16_t(factory->sRallyY)) << 16) | uint16_t(factory->sRallyX);
    const std::vector<uint8_t> expected = Bytes{}.u16(NETMSG_SETOBJECTLONG).b;
    std::vector<uint8_t> message = expected;
    message.push_back(kLongRallyPoint);
    // Appends the packed point with its lowest byte first, so x precedes y in the stream; the
    // whole message is 2 + 1 + 4 = 7 bytes.
    for (int i = 0; i < 4; ++i)
        message.push_back(uint8_t(packed >> (8 * i)));
    EXPECT_EQ(tail(int32_t(message.size())), message);
    EXPECT_EQ(opcodes(), (std::vector<uint16_t>{0x8000, NETMSG_SETOBJECTLONG}));
}

TEST_F(ComplexTest, ADeliveryPointOutsideTheMapStaysWhereItWasGiven)
{
    _OBJECT* factory = create(kBarrack, 1, 1024, 480);
    factory->sHostObjNr = factory->sObjNr;
    // Again y comes first, so x is -40 and y is -50. Both lie outside the map, and the point is
    // stored unchanged instead of being moved to a free cell.
    CGroupCmdUtils::setObjectLong(-50, -40, factory, nullptr);
    EXPECT_EQ(factory->sRallyX, -40);
    EXPECT_EQ(factory->sRallyY, -50);
    // The packed point keeps x as its own 16 bits: -40 is 0xFFD8, not sign-extended into y.
    const std::vector<uint8_t> t = tail(4);
    // The low half is x, 0xFFD8, and the high half is y, -50 or 0xFFCE, with the low byte of each
    // first.
    EXPECT_EQ(t, (std::vector<uint8_t>{0xD8, 0xFF, 0xCE, 0xFF}));
}

}  // namespace
