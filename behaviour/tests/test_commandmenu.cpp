// Tests of the command menu: the entries of column 84, an empty slot for an action the object does
// not offer, the release items of a holder, the research grid's position, and the purchase on the
// host (network paid, a free unit first, nothing charged with a full build list) and on a client.
#include "behaviour/input/commandmenu.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/handlers/requestanswer.h"
#include "behaviour/input/markers.h"
#include "behaviour/tests/minimaptestworld.h"
#include "commands/input/interfacecommands.h"
#include "commands/input/selectioncalls.h"
#include "commands/session/localparty.h"
#include "objects/orders/buildlist.h"
#include "objects/tests/grouptestworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/itemdb/handlertable.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kBarrack = 20;   // class 4, holds units in groups of 3
constexpr int16_t kUnitA = 21;     // price 10 blue, 20 green
constexpr int16_t kUnitB = 22;
constexpr int16_t kAction = 77;

std::map<std::pair<int32_t, int32_t>, int32_t> g_answers;

RequestAnswer answeringHandler(_OBJECT*, _OBJECT*, int32_t code, int32_t parameter)
{
    const auto found = g_answers.find({code, parameter});
    return found == g_answers.end() ? RequestAnswer::none() : RequestAnswer::integer(found->second);
}

class CommandMenuTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        g_answers.clear();
        handler = handlerTable().add(HandlerKind::Request, &answeringHandler, "answering");
        pipe.install();
        m_local = getLocalParty();
        setLocalParty(1);
    }
    void TearDown() override
    {
        freeMarkerObjects();
        setLocalParty(m_local);
        pipe.uninstall();
        GroupWorldTest::TearDown();
    }
    // The barrack's type with the menu; every id permitted for party 1.
    void load(std::vector<int32_t> menu)
    {
        TypeTable()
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
            .load();
        for (_PARTY& party : g_parties) {
            party.itemStates.assign(g_itemDb.items.size(), 2);
            party.itemEnabled.assign(g_itemDb.items.size(), true);
        }
    }
    std::vector<_OBJECT*> items()
    {
        std::vector<_OBJECT*> out;
        forEachObjectPtr(&world().markerUsed, [&](_OBJECT* item) {
            out.push_back(item);
            return 0;
        });
        return out;
    }
    static int16_t slotOf(const _OBJECT* item) { return readRecordView<int16_t>(*item, kMenuItemSlot); }
    // A barrack of party 1 in the party's main network with the stock given.
    _OBJECT* barrack(float green, float yellow)
    {
        _OBJECT* store = mainStore(1);
        _OBJECT* b = create(kBarrack, 1, 600, 600);
        resNetworks().addObject(b);
        if (CResNetwork* network = resNetworks().network(store->sResNetIndex)) {
            network->stock = _PRICE(green, green, green, yellow);
            b->sResNetIndex = network->sNr;
        }
        return b;
    }
    _PRICE stockOf(const _OBJECT* object)
    {
        const CResNetwork* network = resNetworks().network(object->sResNetIndex);
        return network ? network->stock : _PRICE{};
    }

    int32_t handler = 0;
    PipeWorld pipe;
    int16_t m_local = 0;
};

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
    EXPECT_EQ(slotOf(made[1]), 1);
    EXPECT_EQ(readRecordView<int16_t>(*made[0], kMenuItemKind), kMenuKindBuild) << "priced like a unit";
    // Without a selection a click chooses nothing; with one the building waits for its place.
    interfaceState().buildingsOrdered = 3;
    onMenuPlaceBuilding(made[0]);
    EXPECT_EQ(interfaceState().pendingBuildingType, 0);
    ITIF_SelectObject(b, 0, 2);
    onMenuPlaceBuilding(made[0]);
    EXPECT_EQ(interfaceState().pendingBuildingType, kUnitA);
    EXPECT_EQ(interfaceState().buildingsOrdered, 0) << "none of the new choice placed yet";
    resetInterfaceState();
}

TEST_F(CommandMenuTest, SevenHeldInGroupsOfThreeActivateTheFirstThreeReleaseItems)
{
    load({0, 0, 5, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0, 5, 0});
    g_answers[{12, 0}] = 7;
    _OBJECT* b = barrack(100, 100);
    ITIF_SelectObject(b, 0, 2);
    buildObjectCommandMenu(b);
    std::vector<int32_t> active;
    for (_OBJECT* item : items()) {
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
    EXPECT_EQ(buyUnitForObject(kUnitA, b), 0);
    EXPECT_EQ(buildListCountOfType(buildListOf(b), kUnitA), 1);
    EXPECT_EQ(stockOf(b).fGreen, 100.0f);
    EXPECT_EQ(countPartyFreeUnits(1, kUnitA), 0);

    EXPECT_EQ(buyUnitForObject(kUnitA, b), 0);
    EXPECT_EQ(buildListCountOfType(buildListOf(b), kUnitA), 2);
    // The price: 20 green (column 83) and 10 blue (column 80).
    EXPECT_EQ(stockOf(b).fGreen, 80.0f);
    EXPECT_EQ(stockOf(b).fBlue, 90.0f);

    // Every entry of the list taken by other tags: nothing bought, nothing charged.
    for (int32_t tag = 1; tag < kBuildListEntries; ++tag)
        ASSERT_TRUE(addUnit2BuildList(kUnitB, b, tag, 0));
    EXPECT_EQ(buyUnitForObject(kUnitB, b), 0);
    EXPECT_EQ(buildListCountOfType(buildListOf(b), kUnitB), kBuildListEntries - 1);
    EXPECT_EQ(stockOf(b).fGreen, 80.0f);

    // Too poor: nothing.
    _OBJECT* poor = barrack(5, 100);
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
    beClient();
    onMenuAddUnit(item);
    EXPECT_EQ(item->bSelected, 1);
    EXPECT_EQ(buildListCountOfType(buildListOf(b), kUnitA), 0);
    const std::vector<uint16_t> sent = opcodes(NetStream::Immediate);
    EXPECT_NE(std::find(sent.begin(), sent.end(), uint16_t(250)), sent.end());
    layer.session().client = false;
    item->bSelected = 0;
    onMenuAddUnit(item);
    EXPECT_EQ(item->bSelected, 0);
    EXPECT_EQ(buildListCountOfType(buildListOf(b), kUnitA), 1);
}

}  // namespace
