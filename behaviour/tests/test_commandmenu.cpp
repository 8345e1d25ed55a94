// Tests of the command menu: the entries of column 84, an empty slot for an action the object does
// not offer, the release items of a holder, the research grid's position, and the purchase on the
// host (network paid, a free unit first, nothing charged with a full build list) and on a client;
// the drawing over the recorded pipe (icons, the frame's corner ornament, the preferred-target
// item's frame and mark, the research marks and bar, the silos' row) and the messages a client's
// clicks send.
#include "behaviour/input/commandmenu.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/economy/upgradequeue.h"
#include "behaviour/handlers/requestanswer.h"
#include "behaviour/buildings/buildingupdate.h"
#include "behaviour/input/markers.h"
#include "behaviour/party/partyresources.h"
#include "behaviour/state/objectpredicates.h"
#include "commands/input/selectionsets.h"
#include "hud/guiframe.h"
#include "hud/hudcontext.h"
#include "zqgen_lib/resources/resptrlist.h"
#include "behaviour/tests/minimaptestworld.h"
#include "commands/input/interfacecommands.h"
#include "commands/input/selectioncalls.h"
#include "commands/session/localparty.h"
#include "objects/orders/buildlist.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/locklist.h"
#include "objects/tests/grouptestworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/itemdb/handlertable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kBarrack = 20;   // class 4, holds units in groups of 3
constexpr int16_t kUnitA = 21;     // price 10 blue, 20 green
constexpr int16_t kUnitB = 22;
constexpr int16_t kAction = 77;
constexpr int16_t kRocket = 875;
constexpr int16_t kFirstUpgrade = 30;  // research items 30 .. 41

// Answers keyed by request code and parameter. The map is global because answeringHandler is
// registered as a plain function pointer and cannot reach the fixture's members; SetUp empties it
// so that no answer carries over from an earlier test.
std::map<std::pair<int32_t, int32_t>, int32_t> g_answers;

// Ignores both objects, so each object whose type names this handler gets the same answer. A key
// that is absent gives none(), which is different from an entry holding 0 or -1; the rocket test
// depends on that difference.
RequestAnswer answeringHandler(_OBJECT*, _OBJECT*, int32_t code, int32_t parameter)
{
    const auto found = g_answers.find({code, parameter});
    return found == g_answers.end() ? RequestAnswer::none() : RequestAnswer::integer(found->second);
}

// The barrack's types, stock, request answers and sprites come from the helpers below, and the
// local party is 1, the party that barrack() builds for. A test calls load() first, as the objects
// it creates need the types, then barrack(), and builds the menu last.
class CommandMenuTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        g_answers.clear();
        // The id must exist before load() runs, because load() writes it into column 362 of the
        // barrack.
        handler = handlerTable().add(HandlerKind::Request, &answeringHandler, "answering");
        pipe.install();
        // The local party is global state, so the previous one is kept for TearDown to put back.
        m_local = getLocalParty();
        setLocalParty(1);
    }
    void TearDown() override
    {
        // The menu items go first, then the remembered icons and frame pictures, and the graphics
        // last, so that nothing kept from a list outlives the list.
        freeMarkerObjects();
        forgetMenuIcons();
        forgetGuiFrameSprites();
        g_resGfx.freeAll();
        // The research test leaves the clock at 1500, and blinking marks depend on it.
        g_hud.clockMs = 0;
        selectionState().reset();
        setLocalParty(m_local);
        pipe.uninstall();
        GroupWorldTest::TearDown();
    }
    // The barrack's type with the menu and the further rows given; every id permitted for party 1.
    void load(std::vector<int32_t> menu, const std::function<void(TypeTable&)>& more = {})
    {
        TypeTable table;
        // kUnitA costs 10 blue (column 80) and 20 green (column 83), kUnitB 20 green. The 3 in
        // column 346 is the group size that the release items divide the held units by.
        table
            .set(kBarrack, 98, {4})
            .set(kBarrack, 1, {1000})
            .set(kBarrack, 84, std::move(menu))
            .set(kBarrack, 346, {0, 3})
            .set(kBarrack, 362, {handler})
            .set(kUnitA, 98, {3})
            .set(kUnitA, 1, {100})
            .set(kUnitA, 80, {10})
            .set(kUnitA, 83, {20})
            .set(kUnitB, 98, {3})
            .set(kUnitB, 1, {100})
            .set(kUnitB, 83, {20})
            .set(kMainStore, 96, {1})
            .set(kMainStore, 107, {1})
            .set(kMainStore, 117, {1000})
            ;
        // The extra rows must be in the table before load(), which hands all of them over
        // together.
        if (more)
            more(table);
        table.load();
        // The two lists are sized by the item count, so this has to follow table.load(). State 2
        // means researched; a test that wants an item still open for research lowers its state to
        // 0 or 1 afterwards.
        for (_PARTY& party : g_parties) {
            party.itemStates.assign(g_itemDb.items.size(), 2);
            party.itemEnabled.assign(g_itemDb.items.size(), true);
        }
    }
    // Collects the menu items from the list of used markers. The tests index the result in menu
    // order. An item that was just marked bDeleted can still be in it, as the end of the rocket
    // test shows.
    std::vector<_OBJECT*> items()
    {
        std::vector<_OBJECT*> out;
        forEachObjectPtr(&world().markerUsed, [&](_OBJECT* item) {
            out.push_back(item);
            return 0;
        });
        return out;
    }
    // The slot is the item's place on the screen, not its index in column 84: an entry that is not
    // permitted uses up no slot, while an action that is not offered leaves a gap.
    static int16_t slotOf(const _OBJECT* item) { return readRecordView<int16_t>(*item, kMenuItemSlot); }
    // A barrack of party 1 in the party's main network with the stock given.
    _OBJECT* barrack(float green, float yellow)
    {
        // The main store comes first because its network is the one the barrack is put into and
        // whose stock is set.
        _OBJECT* store = mainStore(1);
        _OBJECT* b = create(kBarrack, 1, 600, 600);
        resNetworks().addObject(b);
        if (CResNetwork* network = resNetworks().network(store->sResNetIndex)) {
            // The first argument fills three of the four amounts, blue among them. After
            // barrack(100, 100) both fGreen and fBlue are 100, so one paid kUnitA leaves 80 and
            // 90.
            network->stock = _PRICE(green, green, green, yellow);
            b->sResNetIndex = network->sNr;
        }
        return b;
    }
    // Returns a copy, so a test has to call it again after each purchase. An object without a
    // network gives a default price record instead of a null access.
    _PRICE stockOf(const _OBJECT* object)
    {
        const CResNetwork* network = resNetworks().network(object->sResNetIndex);
        return network ? network->stock : _PRICE{};
    }

    // The sprite lists the menu draws from (8 x 8 test sprites, so items are 8 x 8 boxes).
    void addSprites()
    {
        // Icons and frame pictures remembered from an earlier set are dropped before the lists are
        // replaced, so that the next drawing looks them up again.
        forgetMenuIcons();
        forgetGuiFrameSprites();
        g_resGfx.freeAll();
        // The counts set which pictures exist: 17 gives 0 to 16, just enough for the silo pictures
        // 15 and 16, while picture 40 of the frame test is missing on purpose.
        pipe.addNamedList("GUI_HU_Icons", 17);
        pipe.addNamedList("GUI_HUp_Icons", 8);
        pipe.addNamedList("guiframe", 10);
        pipe.addNamedList("GUI_sgef", 8);
        pipe.addNamedList("guiPrefTarget", 1);
    }
    // Runs the item's draw handler while the pipe records and returns one line per recorded call.
    // Drawing also changes the item: tests read bSelectable and bDeleted after it.
    std::vector<std::string> drawn(_OBJECT* item)
    {
        return pipe.record([&] { runDraw(item); });
    }
    // hDraw is an id in the handler table. If it is not found nothing happens, so an empty
    // recording alone does not prove that a handler ran.
    static void runDraw(_OBJECT* item)
    {
        if (auto* fn = handlerAs<void(_OBJECT*)>(handlerTable().find(int32_t(item->hDraw)), HandlerKind::Draw))
            fn(item);
    }
    // The item's click action, whether or not it is active now.
    static void click(_OBJECT* item)
    {
        // Click handlers have the same signature as draw handlers and are looked up under the same
        // kind. bSelectable is not consulted, so a test can check that the action itself refuses.
        if (auto* fn = handlerAs<void(_OBJECT*)>(handlerTable().find(int32_t(item->hClick)), HandlerKind::Draw))
            fn(item);
    }
    // Compares whole lines, so a sprite matches only with its exact picture number and position;
    // the order of the lines plays no part.
    static bool has(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    int32_t handler = 0;
    PipeWorld pipe;
    int16_t m_local = 0;
};

// An entry takes four values, so ten values give 10 / 4 = 2 entries, and the trailing pair that
// names kUnitA again makes no item.
TEST_F(CommandMenuTest, TenValuesInTheMenuColumnGiveTwoEntries)
{
    load({kUnitA, 0, 2, 0, kUnitB, 0, 2, 0, kUnitA, 0});
    _OBJECT* b = barrack(100, 100);
    buildObjectCommandMenu(b);
    const std::vector<_OBJECT*> made = items();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(slotOf(made[0]), 0);
    EXPECT_EQ(slotOf(made[1]), 1);
    // Another party's object gets no menu and the old items go.
    b->sParty = 2;
    buildObjectCommandMenu(b);
    EXPECT_TRUE(items().empty());
}

TEST_F(CommandMenuTest, AnActionTheObjectDoesNotOfferLeavesItsSlotEmpty)
{
    load({kAction, 0, 6, 0, kUnitA, 0, 2, 0, kUnitB, 0, 3, 0});
    // The answer -1 to request 20 means the object does not offer the action. Its entry makes no
    // item but keeps slot 0, so kUnitA, the second entry, lands in slot 1.
    g_answers[{20, kAction}] = -1;
    _OBJECT* b = barrack(100, 100);
    // Party 1 may not build kUnitB: its slot upgrade takes no slot either.
    partyRecord(1)->itemEnabled[kUnitB] = false;
    buildObjectCommandMenu(b);
    const std::vector<_OBJECT*> made = items();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(slotOf(made[0]), 1);
}

TEST_F(CommandMenuTest, ABuildingItemChoosesItsBuildingForPlacement)
{
    // Two buildings to place; the second not permitted takes no slot.
    load({kUnitA, 0, kMenuEntryPlaceBuilding, 0, kUnitB, 0, kMenuEntryPlaceBuilding, 0, kBarrack, 0,
          kMenuEntryPlaceBuilding, 0});
    partyRecord(1)->itemEnabled[kUnitB] = false;
    _OBJECT* b = barrack(100, 100);
    buildObjectCommandMenu(b);
    const std::vector<_OBJECT*> made = items();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(readRecordView<int16_t>(*made[0], kMenuItemId), kUnitA);
    EXPECT_EQ(readRecordView<int16_t>(*made[1], kMenuItemId), kBarrack);
    // The refused entry in the middle closes up: the third entry of the column becomes slot 1, not
    // 2.
    EXPECT_EQ(slotOf(made[1]), 1);
    EXPECT_EQ(readRecordView<int16_t>(*made[0], kMenuItemKind), kMenuKindBuild) << "priced like a unit";
    // Without a selection a click chooses nothing; with one the building waits for its place.
    interfaceState().buildingsOrdered = 3;
    onMenuPlaceBuilding(made[0]);
    EXPECT_EQ(interfaceState().pendingBuildingType, 0);
    // The same click is repeated after the selection, so the selection is the one thing that
    // differs between the two results.
    ITIF_SelectObject(b, 0, 2);
    onMenuPlaceBuilding(made[0]);
    EXPECT_EQ(interfaceState().pendingBuildingType, kUnitA);
    EXPECT_EQ(interfaceState().buildingsOrdered, 0) << "none of the new choice placed yet";
    // The pending building belongs to the interface state, which this fixture's own TearDown does
    // not touch.
    resetInterfaceState();
}

TEST_F(CommandMenuTest, SevenHeldInGroupsOfThreeActivateTheFirstThreeReleaseItems)
{
    load({0, 0, 5, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0, 5, 0});
    // Request 12 is answered with the number of units held. Seven in groups of three make 3 + 3 +
    // 1, so three groups can leave and the fourth item has nothing to release.
    g_answers[{12, 0}] = 7;
    _OBJECT* b = barrack(100, 100);
    ITIF_SelectObject(b, 0, 2);
    buildObjectCommandMenu(b);
    std::vector<int32_t> active;
    for (_OBJECT* item : items()) {
        // Drawing is what brings bSelectable up to date here, so the value is read after the call
        // and not straight after the menu is built.
        drawObjectCommandMenu(item);
        active.push_back(item->bSelectable);
    }
    EXPECT_EQ(active, (std::vector<int32_t>{1, 1, 1, 0}));
}

TEST_F(CommandMenuTest, TheHostPaysFromTheNetworkTakesAFreeUnitFirstAndNothingWhenTheListIsFull)
{
    load({kUnitA, 0, 2, 0});
    _OBJECT* b = barrack(100, 100);
    addPartyFreeUnit(1, kUnitA);
    // The call returns 0 in every case of this test, whether it buys, finds the list full or lacks
    // the money. The outcome therefore has to be read from the build list, the stock and the free
    // units.
    EXPECT_EQ(buyUnitForObject(kUnitA, b), 0);
    EXPECT_EQ(buildListCountOfType(buildListOf(b), kUnitA), 1);
    EXPECT_EQ(stockOf(b).fGreen, 100.0f);
    EXPECT_EQ(countPartyFreeUnits(1, kUnitA), 0);

    // The free unit is used up, so this second purchase is the first one that costs anything.
    EXPECT_EQ(buyUnitForObject(kUnitA, b), 0);
    EXPECT_EQ(buildListCountOfType(buildListOf(b), kUnitA), 2);
    // The price: 20 green (column 83) and 10 blue (column 80).
    EXPECT_EQ(stockOf(b).fGreen, 80.0f);
    EXPECT_EQ(stockOf(b).fBlue, 90.0f);

    // Every entry of the list taken by other tags: nothing bought, nothing charged.
    for (int32_t tag = 1; tag < kBuildListEntries; ++tag)
        ASSERT_TRUE(addUnit2BuildList(kUnitB, b, tag, 0));
    // The two kUnitA share one entry, and the loop filled the other kBuildListEntries - 1 with one
    // kUnitB each. The purchase finds no entry left and must leave both list and stock alone,
    // although 80 green would pay the price of 20.
    EXPECT_EQ(buyUnitForObject(kUnitB, b), 0);
    EXPECT_EQ(buildListCountOfType(buildListOf(b), kUnitB), kBuildListEntries - 1);
    EXPECT_EQ(stockOf(b).fGreen, 80.0f);

    // Too poor: nothing.
    _OBJECT* poor = barrack(5, 100);
    // The network holds 5 of green against a price of 20. The blue share of 10 is not covered
    // either, and nothing may be booked in part.
    EXPECT_EQ(buyUnitForObject(kUnitA, poor), 0);
    EXPECT_EQ(buildListCountOfType(buildListOf(poor), kUnitA), 0);
}

TEST_F(CommandMenuTest, AClientsPurchaseAsksTheHostAndMarksTheItem)
{
    load({kUnitA, 0, 2, 0});
    _OBJECT* b = barrack(100, 100);
    b->sHostObjNr = 17;
    ITIF_SelectObject(b, 0, 2);
    buildObjectCommandMenu(b);
    ASSERT_EQ(items().size(), 1u);
    _OBJECT* item = items()[0];
    // The role changes after the menu is built, so the same item can be clicked first as a client
    // and then as the host.
    beClient();
    onMenuAddUnit(item);
    // The mark shows that the request is on its way. The client's own build list stays empty,
    // since the host decides about the purchase.
    EXPECT_EQ(item->bSelected, 1);
    EXPECT_EQ(buildListCountOfType(buildListOf(b), kUnitA), 0);
    const std::vector<uint16_t> sent = opcodes(NetStream::Immediate);
    EXPECT_NE(std::find(sent.begin(), sent.end(), uint16_t(250)), sent.end());
    layer.session().client = false;
    // Cleared by hand, so that the check below shows that a purchase on the host sets no mark.
    item->bSelected = 0;
    onMenuAddUnit(item);
    EXPECT_EQ(item->bSelected, 0);
    EXPECT_EQ(buildListCountOfType(buildListOf(b), kUnitA), 1);
}

TEST_F(CommandMenuTest, ItemsDrawTheirIconFrameAndTheFramesCornerOrnament)
{
    // The first value of column 99 is the picture number and the second picks the set: 1 leads to
    // GUI_HU_Icons here, 7 to GUI_HUp_Icons in the research test. Picture 40 lies outside the 17
    // that addSprites() makes.
    load({kUnitA, 0, 2, 0, kUnitB, 0, 2, 0}, [](TypeTable& t) { t.set(kUnitA, 99, {40, 1}).set(kUnitB, 99, {3, 1}); });
    addSprites();
    _OBJECT* b = barrack(100, 100);
    ITIF_SelectObject(b, 0, 2);
    buildObjectCommandMenu(b);
    const std::vector<_OBJECT*> made = items();
    ASSERT_EQ(made.size(), 2u);
    // The second item: slot 1 of 8-pixel boxes lies at (2, 11); its shadow, the icon twice, its
    // frame, then the top-left corner around (2, 11)-(130, 75) drawn 1 pixel inside.
    const std::vector<std::string> second = drawn(made[1]);
    // The shadow is the 8-pixel box moved by 5 in both directions: from (2, 11) to (7, 16), ending
    // at (15, 24). It has to come before the icon, which would otherwise be covered.
    const std::vector<std::string> expected = {"blend 112", "colour FF404040", "rect 7,16 15,24", "blend 3",
                                               "colour A0323232", "sprite GUI_HU_Icons.3 at 2,11"};
    // Stops the test here if too little was drawn, as begin() + 6 below would run past the end.
    ASSERT_GE(second.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(second.begin(), second.begin() + 6), expected);
    EXPECT_TRUE(has(second, "frame 1,10 10,19"));
    // The ornament is compared from the end of the recording, because it has to be drawn last,
    // over the icon and its frame.
    EXPECT_EQ(std::vector<std::string>(second.end() - 3, second.end()),
              (std::vector<std::string>{"blend 6", "colour FFFFFFFF", "sprite guiframe.6 at -4,7"}));
    // The first item's icon is missing from its set: it draws nothing.
    EXPECT_TRUE(drawn(made[0]).empty());
}

TEST_F(CommandMenuTest, ThePreferredTargetItemShowsItsFrameAndTheMarkWhileTheTargetLives)
{
    // The menu column stays empty: this item is created directly and does not come from an
    // object's menu.
    load({}, [](TypeTable& t) { t.set(kUnitA, 99, {0, 1}); });
    addSprites();
    _OBJECT* target = create(kUnitA, 2, 900, 900);
    // 800 is the screen width, so the centre is 400. The icon starts at 400 - 64 = 336 and the
    // frame at 400 - 128 = 272.
    _OBJECT* item = createPreferredTargetItem(kUnitA, 800);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->hDraw, 0u) << "the item draws itself";
    // Centred at the top: no shadow, the icon, the frame's picture 1 at 400 - 128.
    std::vector<std::string> lines = drawn(item);
    EXPECT_FALSE(has(lines, "blend 112"));
    EXPECT_TRUE(has(lines, "sprite GUI_HU_Icons.0 at 336,0"));
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"blend 6", "colour FFFFFFFF", "sprite guiframe.1 at 272,0"}));
    // The target is named by object number and unique id together; both have to be filled in for
    // the mark to appear.
    selectionState().markerRef.sObjNr = target->sObjNr;
    selectionState().markerRef.lUniqueId = target->lUniqueId;
    lines = drawn(item);
    // The mark now ends the recording, after the frame, and has the same corner as the icon.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"blend 4", "colour FF646464", "sprite guiPrefTarget.0 at 336,0"}));
}

TEST_F(CommandMenuTest, TheTwelfthResearchItemSitsInTheSecondColumnAndShowsItsResearchState)
{
    std::vector<int32_t> menu;
    for (int32_t k = 0; k < 12; ++k)
        menu.insert(menu.end(), {kFirstUpgrade + k, 0, 4, 0});
    // The picture numbers repeat after eight because the set has eight pictures; the twelfth item
    // gets 11 % 8 = 3.
    load(menu, [](TypeTable& t) {
        for (int32_t k = 0; k < 12; ++k)
            t.set(int16_t(kFirstUpgrade + k), 99, {k % 8, 7});
    });
    addSprites();
    _OBJECT* lab = barrack(100, 100);
    ITIF_SelectObject(lab, 0, 2);
    buildObjectCommandMenu(lab);
    const std::vector<_OBJECT*> made = items();
    ASSERT_EQ(made.size(), 12u);
    _OBJECT* twelfth = made[11];
    EXPECT_EQ(twelfth->sGroup, kMarkerMenuType);
    // Slot 11 splits into column 11 / 10 = 1 and row 11 % 10 = 1. With a step of 8 + 3 = 11 pixels
    // this gives x = 2 + 11 = 13 and y = 11, and the mark 40 further on lies at (53, 51).
    EXPECT_EQ(slotOf(twelfth), 11);
    // Ten to a column of 8-pixel boxes 3 apart: column 2 at x 13, row 2 at y 11. Researched: the
    // finished mark 40 in and down.
    const int16_t id = kFirstUpgrade + 11;
    std::vector<std::string> lines = drawn(twelfth);
    EXPECT_TRUE(has(lines, "sprite GUI_HUp_Icons.3 at 13,11"));
    EXPECT_TRUE(has(lines, "sprite GUI_sgef.7 at 53,51"));
    EXPECT_EQ(twelfth->bSelectable, 0) << "a researched item takes no click";

    // Researched at the selected lab, half done: a bar, and the mark only every other half second.
    partyRecord(1)->itemStates[size_t(id)] = 1;
    // The bar depends on the selected object researching this very item; the party's state 1 alone
    // gives just the blinking mark, as the last part of the test shows.
    do_obj_setResearchItem(lab, id);
    lab->fProgress = 0.5f;
    g_hud.clockMs = 500;
    lines = drawn(twelfth);
    EXPECT_TRUE(has(lines, "rect 14,12 76,23"));
    // The inner bar grows from x 15 and would be 60 wide when full; at progress 0.5 it is 30 wide
    // and ends at 45.
    EXPECT_TRUE(has(lines, "rect 15,16 45,21"));
    EXPECT_TRUE(has(lines, "sprite GUI_sgef.7 at 53,51"));
    // 1000 / 500 = 2 is an even half second, in which the mark is off. At 500 and 1500 the
    // quotient is odd and it is on.
    g_hud.clockMs = 1000;
    EXPECT_FALSE(has(drawn(twelfth), "sprite GUI_sgef.7 at 53,51"));
    // Researched elsewhere: only the blinking mark.
    do_obj_setResearchItem(lab, 0);
    g_hud.clockMs = 1500;
    lines = drawn(twelfth);
    EXPECT_TRUE(has(lines, "sprite GUI_sgef.7 at 53,51"));
    EXPECT_FALSE(has(lines, "rect 15,16 45,21"));
}

TEST_F(CommandMenuTest, TheRocketItemShowsTheSilosEmptyLoadedAndBlinkingWhileLoading)
{
    load({kRocket, 0, 7, 0},
         [](TypeTable& t) { t.set(kRocket, 99, {5, 1}).set(kTypeSilo, 98, {5}).set(kTypeSilo, 96, {1}); });
    addSprites();
    g_answers[{20, kRocket}] = 1;
    _OBJECT* b = barrack(100, 100);
    CResNetwork* network = resNetworks().network(b->sResNetIndex);
    ASSERT_NE(network, nullptr);
    // The word holds the silo's state: 1 is empty, 1021 loaded and 1020 loading. The order
    // matters, since the pictures are expected in the order the silos joined the network.
    for (int16_t state : {int16_t(1), int16_t(1021), int16_t(1020), int16_t(1), int16_t(1)}) {
        _OBJECT* silo = create(kTypeSilo, 1, 3100, 3000);
        silo->sHandlerWord = state;
        // The item finds the silos through the barrack's network, so each one has to be a member
        // of it.
        network->addMember(silo);
    }
    ITIF_SelectObject(b, 0, 2);
    buildObjectCommandMenu(b);
    ASSERT_EQ(items().size(), 1u);
    const auto silos = [&](uint32_t clock) {
        g_hud.clockMs = clock;
        std::vector<std::string> out;
        for (const std::string& line : drawn(items()[0])) {
            // The prefix matches the silo pictures 15 and 16 and leaves out the item's own icon,
            // picture 5 of the same list.
            if (line.rfind("sprite GUI_HU_Icons.1", 0) == 0)
                out.push_back(line);
        }
        return out;
    };
    // One row, 20 pixels apart from (6, 4): 15, 16, the loading one 15 or 16 by the clock.
    EXPECT_EQ(silos(0), (std::vector<std::string>{"sprite GUI_HU_Icons.15 at 6,4", "sprite GUI_HU_Icons.16 at 26,4",
                                                  "sprite GUI_HU_Icons.15 at 46,4", "sprite GUI_HU_Icons.15 at 66,4",
                                                  "sprite GUI_HU_Icons.15 at 86,4"}));
    EXPECT_EQ(silos(700)[2], "sprite GUI_HU_Icons.16 at 46,4");
    // An object that no longer offers rockets takes the item away.
    g_answers[{20, kRocket}] = 0;
    // Called for its effect on the item, not for the recording: the answer 0 keeps the item but
    // makes it inactive, while -1 below removes it.
    drawn(items()[0]);
    EXPECT_EQ(items()[0]->bSelectable, 0);
    g_answers[{20, kRocket}] = -1;
    EXPECT_TRUE(silos(0).empty());
    EXPECT_EQ(items()[0]->bDeleted, 1);
}

TEST_F(CommandMenuTest, AClientsClicksAskTheHost)
{
    // One row per kind of menu entry: kind is the third value of the entry in column 84, opcode
    // the message that a client's click has to send.
    struct Case {
        const char* what;
        int32_t kind;
        uint16_t opcode;
    };
    const Case cases[] = {
        {"release a squad", 5, 273},
        {"special action", 6, 274},
        {"release all units", 8, 276},
        {"slot upgrade", 3, 48},
    };
    for (const Case& c : cases) {
        load({kUnitA, 0, c.kind, 0});
        g_answers[{20, kUnitA}] = 1;
        // Three held units give the release items something to release; request 20 above answers
        // that the action is offered.
        g_answers[{12, 0}] = 3;
        _OBJECT* b = barrack(100, 100);
        b->sHostObjNr = 17;
        // A client orders only what the host marked ready.
        b->lObjAttribs3 |= kAttr3OrderReady;
        // No lock from an earlier round may hold back the order of this one.
        unlockAllObjects();
        ITIF_SelectObject(b, 0, 2);
        buildObjectCommandMenu(b);
        ASSERT_EQ(items().size(), 1u) << c.what;
        beClient();
        click(items()[0]);
        const std::vector<uint16_t> sent = opcodes(NetStream::Immediate);
        EXPECT_NE(std::find(sent.begin(), sent.end(), c.opcode), sent.end()) << c.what;
        // A client only asks: whatever the click requests, its own build list must not change.
        EXPECT_EQ(buildListCountOfType(buildListOf(b), kUnitA), 0) << c.what;
        // Role and menu items are put back inside the loop because TearDown runs only after the
        // last round, and the next round again expects exactly one item.
        layer.session().client = false;
        freeMarkerObjects();
    }
}

TEST_F(CommandMenuTest, TheMenuSellsWhatItsOwnOrItsSquadsSpecialMembersColumnOffersAsAPurchase)
{
    // kUnitB appears twice on purpose: as a slot upgrade (kind 3) in the barrack's menu and as a
    // purchase (kind 2) in the medic's. kSoldier has no menu column, so whatever its squad sells
    // must come from the medic.
    load({kUnitA, 0, 2, 0, kUnitB, 0, 3, 0}, [](TypeTable& t) {
        t.set(kSoldier, 98, {3})
            .set(kSoldier, 1, {300})
            .set(kSoldier, 487, {1})
            .set(kMedic, 98, {3})
            .set(kMedic, 1, {100})
            .set(kMedic, 102, {1})
            .set(kMedic, 84, {kUnitB, 0, 2, 0});
    });
    _OBJECT* b = barrack(100, 100);
    EXPECT_TRUE(commandMenuSells(b, kUnitA));
    EXPECT_FALSE(commandMenuSells(b, kUnitB)) << "a slot upgrade is no purchase";
    // A squad whose menu is its special member's.
    _OBJECT* leader = create(kSoldier, 1, 300, 400);
    _OBJECT* medic = create(kMedic, 1, 340, 400);
    appendToCmdGroup(medic, leader, false, false, false);
    EXPECT_TRUE(commandMenuSells(leader, kUnitB));
    EXPECT_FALSE(commandMenuSells(leader, kUnitA));
    EXPECT_FALSE(commandMenuSells(create(kSoldier, 1, 900, 900), kUnitB)) << "a soldier without the member";
    // A null object is a valid argument and sells nothing.
    EXPECT_FALSE(commandMenuSells(nullptr, kUnitA));
}

TEST_F(CommandMenuTest, AResearchItemBuysTheUpgradeFromTheNetworkOrAsksTheHost)
{
    load({kFirstUpgrade, 0, 4, 0}, [](TypeTable& t) { t.set(kFirstUpgrade, 80, {50}); });
    _OBJECT* lab = barrack(100, 100);
    lab->sHostObjNr = 17;
    lab->lObjAttribs3 |= kAttr3OrderReady;
    // load() marks every item as researched, so the upgrade has to be reopened before it can be
    // bought.
    partyRecord(1)->itemStates[kFirstUpgrade] = 0;
    ITIF_SelectObject(lab, 0, 2);
    buildObjectCommandMenu(lab);
    ASSERT_EQ(items().size(), 1u);
    _OBJECT* item = items()[0];

    beClient();
    click(item);
    const std::vector<uint16_t> sent = opcodes(NetStream::Immediate);
    EXPECT_NE(std::find(sent.begin(), sent.end(), uint16_t(256)), sent.end()) << "the client asks the host";
    // -1 means not queued. Together with the untouched stock it shows that the client neither
    // queues nor pays by itself.
    EXPECT_EQ(upgradeQueuePosition(*partyRecord(1), kFirstUpgrade), -1);
    EXPECT_EQ(stockOf(lab).fBlue, 100.0f);
    layer.session().client = false;

    click(item);
    // Queue positions start at 0, and the price of 50 blue leaves 100 - 50 = 50.
    EXPECT_EQ(upgradeQueuePosition(*partyRecord(1), kFirstUpgrade), 0);
    EXPECT_EQ(stockOf(lab).fBlue, 50.0f) << "paid from the lab's network";
    // click() skips the check for an active item, so it is the action itself that has to refuse an
    // upgrade already in the queue. A second payment would bring the stock to 0.
    click(item);
    EXPECT_EQ(stockOf(lab).fBlue, 50.0f) << "queued once, paid once";
}

TEST_F(CommandMenuTest, ResearchItemsWaitWhileTheirBuildingResearchesAndForTheirPrice)
{
    load({kFirstUpgrade, 0, 4, 0}, [](TypeTable& t) { t.set(kFirstUpgrade, 80, {50}); });
    _OBJECT* lab = barrack(100, 100);
    partyRecord(1)->itemStates[kFirstUpgrade] = 0;
    ITIF_SelectObject(lab, 0, 2);
    buildObjectCommandMenu(lab);
    ASSERT_EQ(items().size(), 1u);
    _OBJECT* item = items()[0];
    struct Case {
        const char* what;
        int16_t researching;
        float blue;
        int16_t state;
        int32_t active;
    };
    // The first row meets all conditions; each further row breaks one of them, so a wrong result
    // points at that condition. Too poor means 40 blue against the price of 50.
    const Case cases[] = {
        {"idle, affordable, not researched", 0, 100.0f, 0, 1},
        {"the lab researches another item", kFirstUpgrade + 1, 100.0f, 0, 0},
        {"too poor", 0, 40.0f, 0, 0},
        {"researched already", 0, 100.0f, 2, 0},
    };
    for (const Case& c : cases) {
        // Item 0 stands for no research, which frees the building again after the row in which it
        // was busy.
        do_obj_setResearchItem(lab, c.researching);
        resNetworks().network(lab->sResNetIndex)->stock.fBlue = c.blue;
        partyRecord(1)->itemStates[kFirstUpgrade] = c.state;
        // Works on the items that already exist, so the menu is built once and neither rebuilt nor
        // drawn between the rows.
        updateMenuItemAvailability();
        EXPECT_EQ(item->bSelectable, c.active) << c.what;
    }
}

}  // namespace
