// The command menu on the sample level, headless: the selection panel takes party 1's Har squad;
// the player selects the barrack, whose menu offers a Har, an artillery and a buildbot with their
// icons' rows; buys a Har with a free unit (nothing debited), cannot buy an artillery while the
// party's supply is used up, then buys it from the network;
// pauses and resumes; and selects the buildbots by hotkey. Two runs agree every 100 ticks. On the
// second level the cult's player selects the hub: its menu offers the release of a group and of
// all slaves, and the items let them out. On the first level the second party's player buys a
// rocket for its silo through the silo's menu. Two runs of each agree.
#include "app/control/appgameshell.h"
#include "app/frame/mainloop.h"
#include "app/scripts/gamescripts.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/levelstartsupport.h"
#include "app/tests/recordhash.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "app/view/hudframe.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/handlers/objectrequests.h"
#include "behaviour/input/commandmenu.h"
#include "behaviour/input/markers.h"
#include "behaviour/party/party.h"
#include "behaviour/party/partyrecords.h"
#include "behaviour/party/partyresources.h"
#include "behaviour/view/viewcontrol.h"
#include "commands/gameshell.h"
#include "commands/input/selectioncalls.h"
#include "commands/input/selectionsets.h"
#include "objects/interface/commandmenu.h"
#include "objects/orders/buildlist.h"
#include "commands/orders/groupcmdutils.h"
#include "objects/orders/locklist.h"
#include "objects/placed/opsobjects.h"
#include "objects/records/object.h"
#include "objects/world/objectptrs.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/itemdb/itemdb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zq;

namespace {

// Each scenario is a static function that builds its own world, starts a level, selects a building
// and reads the menu items that then stand in the world's marker list. Clicks on those items act
// on the party's stock, build list or housed slaves, and what is seen goes into a plain result
// record. The test bodies judge that record only after the run has ended, then play the scenario
// again and compare world hashes. Selection, parties and networks are reached through globals, so
// a completed run clears its selection before it ends the sample.
constexpr int32_t kTick = 40;
// Object types as found in sGroup. The barrack's menu items carry the same numbers as their ids,
// so kHar finds both the squad on the map and the item that buys one.
constexpr int16_t kBuildbot = 1;
constexpr int16_t kHar = 2;
constexpr int16_t kArtillery = 7;
constexpr int16_t kBarrack = 16;
// Not an object type: it is the argument of do_obj_selectTypeByHotkey, which is expected to select
// objects of type kBuildbot only.
constexpr int16_t kBuildbotHotkey = 602;
// The second level's hub (opsid 21) and its six slaves; the menu's release items.
constexpr int32_t kHubOpsId = 21;
// Six ids: the wait for held() < 6 in hubRun and the expected counts 6, 3 and 0 rest on this
// number, so they change together.
constexpr int32_t kSlaveOpsIds[] = {22, 23, 24, 25, 26, 27};
constexpr int16_t kReleaseGroupItem = 1093;
constexpr int16_t kReleaseAllItem = 1094;
// The first level's silo of party 2 and its rocket item.
constexpr int16_t kSilo = 489;
constexpr int16_t kRocketItem = 875;

// One menu entry as read from its marker: type is the marker's own sGroup, while id names what the
// entry offers. The defaulted comparison lets a test check a whole menu at once, order included.
struct MenuItem {
    int16_t type;
    int16_t id;
    int16_t slot;
    bool operator==(const MenuItem&) const = default;
};

// Counts of the slaves in the hub at three moments: after they walked in, after the group item and
// after the release-all item. On an early return the defaults stay and failures says why.
struct HubRun {
    std::vector<std::string> failures;
    std::vector<MenuItem> menu;
    std::vector<int16_t> kinds;
    // Starts true and is and-ed with each item, so an empty menu leaves it true; the comparison of
    // the menu itself catches that case.
    bool iconRows = true;
    int32_t housed = 0;
    int32_t afterGroup = 0;
    int32_t leavingAfterGroup = 0;
    int32_t afterAll = 0;
    uint64_t hash = 0;
};

// The silo's state and the network's stock on both sides of the click, with the state read once
// more after the loading time.
struct SiloRun {
    std::vector<std::string> failures;
    std::vector<MenuItem> menu;
    std::vector<int16_t> kinds;
    int16_t stateBefore = 0;
    int16_t stateAfterClick = 0;
    int16_t stateLater = 0;
    _PRICE before;
    _PRICE afterClick;
    uint64_t hash = 0;
};

// Flags and the panel type start at the value their check rejects, so a step that was not reached
// cannot pass.
struct MenuRun {
    std::vector<std::string> failures;
    int16_t panelType = -1;   // the selection panel's object with the Har squad selected
    int32_t hars = 0;         // the squad's members in the selection
    std::vector<MenuItem> menu;
    bool iconRows = true;     // every item's id names an icon (column 99) of a set
    bool freeUnitTaken = false;
    _PRICE afterFree;
    bool withoutSupply = true;
    _PRICE afterRefused;
    _PRICE afterPaid;
    _PRICE before;
    int32_t harsQueued = 0;
    int32_t artilleryQueued = 0;
    bool pausedBetween = false;
    bool pausedAfter = true;
    std::vector<int16_t> hotkeyTypes;
    // One world hash each at ticks 100, 200 and 300, so a mismatch between two runs shows roughly
    // when they parted.
    std::vector<uint64_t> hashes;
};

// Copies the lock list into a vector, so callers can count or walk the selection without holding
// on to the list. The pointers still belong to the world.
std::vector<_OBJECT*> locked(CObjectWorld& world)
{
    std::vector<_OBJECT*> objects;
    forEachObjectPtr(&world.lockList, [&](_OBJECT* object) {
        objects.push_back(object);
        return 0;
    });
    return objects;
}

// Finds the first item in the marker list with this id, or nullptr when the menu does not offer
// it. The markers belong to the current selection, so look an item up after select().
_OBJECT* menuItem(CObjectWorld& world, int16_t id)
{
    _OBJECT* found = nullptr;
    forEachObjectPtr(&world.markerUsed, [&](_OBJECT* item) {
        if (!found && readRecordView<int16_t>(*item, kMenuItemId) == id)
            found = item;
        return 0;
    });
    return found;
}

class SampleCommandMenuTest : public test::SampleServerTest {
protected:
    void SetUp() override
    {
        // The shell goes in before the base set-up and comes out before the base tear-down; run()
        // asks gameShell() whether the game is paused.
        InstallAppGameShell();
        SampleServerTest::SetUp();
    }
    void TearDown() override
    {
        installGameShell(nullptr);
        SampleServerTest::TearDown();
    }

    // Drops the old selection first, so that the new one stands alone, then refreshes the
    // selection info; callers read the menu from the marker list right after. Selecting one squad
    // member is expected to lock the whole squad.
    static void select(CObjectWorld& world, _OBJECT* object)
    {
        unlockAllObjects();
        cui_selectObject(object);
        cui_updateSelectionInfo();
        (void)world;
    }

    // The item's click action, as the pointer's click runs it.
    static void click(_OBJECT* item)
    {
        // The item stores only a handler number; the table turns it into a function of the Draw
        // kind. If none is found nothing happens, and the caller notices only by unchanged counts
        // or stock.
        if (auto* fn = handlerAs<void(_OBJECT*)>(handlerTable().find(int32_t(item->hClick)), HandlerKind::Draw))
            fn(item);
    }

    static HubRun hubRun()
    {
        HubRun r;
        CObjectWorld world;
        test::SampleRun sample(world);
        StartLevelSteps("Levels\\skirmish2.ini", "Cult Ford", 2);
        test::AdvanceGameFrame(kTick);
        _OBJECT* hub = findObjectByOpsId(kHubOpsId);
        if (!hub || hub->sParty != 2) {
            r.failures.push_back("no hub of party 2");
            sample.end();
            return r;
        }
        // A slave that is not found is passed over here; it shows later as a housed count below
        // six.
        for (int32_t opsId : kSlaveOpsIds) {
            if (_OBJECT* slave = findObjectByOpsId(opsId))
                CGroupCmdUtils::addEnterHub(slave, hub, 0);
        }
        // Asks the hub anew at each call, so the same lambda serves the waiting loop and the
        // counts after each click.
        const auto held = [&] { return do_obj_request(hub, nullptr, kReqHeldCount, 0).asInteger(); };
        // Stops as soon as all six are in. The cap of 1500 ticks of 40 ms, one minute of game
        // time, keeps a slave that never arrives from hanging the test.
        for (int32_t tick = 0; tick < 1500 && held() < 6; ++tick)
            test::AdvanceGameFrame(kTick);
        r.housed = held();

        select(world, hub);
        forEachObjectPtr(&world.markerUsed, [&](_OBJECT* item) {
            const int16_t id = readRecordView<int16_t>(*item, kMenuItemId);
            r.menu.push_back({item->sGroup, id, readRecordView<int16_t>(*item, kMenuItemSlot)});
            r.kinds.push_back(readRecordView<int16_t>(*item, kMenuItemKind));
            const int32_t set = g_itemDb.getLong(id, 99, 1);
            // The old value stands on the left, so one item without a set from 1 to 10 keeps the
            // flag false for good.
            r.iconRows = r.iconRows && set >= 1 && set <= 10;
            return 0;
        });
        _OBJECT* group = menuItem(world, kReleaseGroupItem);
        _OBJECT* all = menuItem(world, kReleaseAllItem);
        // Checked before use because click() reads the handler number through the pointer.
        if (!group || !all) {
            r.failures.push_back("the hub's menu lacks its release items");
            sample.end();
            return r;
        }
        // A group of three leaves at once for the hub's exit queue; the rest with the second item.
        click(group);
        // Read without advancing a frame: the release must take effect within the click itself.
        r.afterGroup = held();
        // The request counts housed and queued slaves together, so the housed ones are taken off:
        // with 3 inside and 3 queued, 6 - 3 = 3 are leaving.
        r.leavingAfterGroup = do_obj_request(hub, nullptr, kReqHeldAndQueuedCount, 0).asInteger() - r.afterGroup;
        click(all);
        r.afterAll = held();
        // The slaves walk out; the record hash after four seconds.
        for (int32_t tick = 0; tick < 100; ++tick)
            test::AdvanceGameFrame(kTick);
        r.hash = test::SampleServerTest::worldHash(world);
        // The selection state is global while the world is local to this function, so it is
        // cleared before the world and its objects go.
        unlockAllObjects();
        selectionState().reset();
        sample.end();
        return r;
    }

    static SiloRun siloRun()
    {
        SiloRun r;
        CObjectWorld world;
        test::SampleRun sample(world);
        StartLevelSteps("Levels\\skirmish1.ini", "Skirmish Valley", 2);
        test::AdvanceGameFrame(kTick);
        // Both the silo and the main network of party 2 are needed: the menu belongs to the first,
        // and the price is expected to come out of the second.
        _OBJECT* silo = test::firstOfType(world, kSilo, 2);
        CResNetwork* network = resNetworks().mainOfParty(2);
        if (!silo || !network) {
            r.failures.push_back("no silo of party 2 in a network");
            sample.end();
            return r;
        }
        select(world, silo);
        forEachObjectPtr(&world.markerUsed, [&](_OBJECT* item) {
            r.menu.push_back({item->sGroup, readRecordView<int16_t>(*item, kMenuItemId),
                              readRecordView<int16_t>(*item, kMenuItemSlot)});
            r.kinds.push_back(readRecordView<int16_t>(*item, kMenuItemKind));
            return 0;
        });
        _OBJECT* rocket = menuItem(world, kRocketItem);
        if (!rocket) {
            r.failures.push_back("the silo's menu has no rocket item");
            sample.end();
            return r;
        }
        // A fixed stock makes the rocket affordable whatever the level grants. With 1000 of each,
        // the expected price leaves 900 red and 800 green.
        network->stock = _PRICE(1000.0f, 1000.0f, 1000.0f, 1000.0f);
        r.before = network->stock;
        // The silo keeps its state in this word; the test expects idle here, building right after
        // the click and loaded at the end.
        r.stateBefore = silo->sHandlerWord;
        click(rocket);
        r.afterClick = network->stock;
        r.stateAfterClick = silo->sHandlerWord;
        // The rocket takes ten seconds to load.
        for (int32_t tick = 0; tick < 11000 / kTick; ++tick)
            test::AdvanceGameFrame(kTick);
        // 11000 / 40 gives 275 ticks, eleven seconds, which leaves one second beyond the loading
        // time.
        r.stateLater = silo->sHandlerWord;
        r.hash = test::SampleServerTest::worldHash(world);
        unlockAllObjects();
        selectionState().reset();
        sample.end();
        return r;
    }

    static MenuRun run()
    {
        MenuRun r;
        CObjectWorld world;
        test::SampleRun sample(world);
        StartLevelSteps("Levels\\skirmish1.ini", "Skirmish Valley", 1);
        // Fifty ticks of 40 ms let the level and its scripts run for two seconds before anything
        // is selected.
        for (int32_t tick = 0; tick < 50; ++tick) {
            test::AdvanceGameFrame(kTick);
            RunGameScripts();
        }

        // The Har squad: all its members selected, the panel shows it by its first.
        select(world, test::firstOfType(world, kHar, 1));
        // Counted now, because selecting the barrack below replaces the squad in the lock list.
        r.hars = int32_t(locked(world).size());
        if (_OBJECT* shown = SelectionPanelObject())
            r.panelType = shown->sGroup;

        _OBJECT* barrack = test::firstOfType(world, kBarrack, 1);
        if (!barrack) {
            r.failures.push_back("no barrack of party 1");
            sample.end();
            return r;
        }
        select(world, barrack);
        forEachObjectPtr(&world.markerUsed, [&](_OBJECT* item) {
            const int16_t id = readRecordView<int16_t>(*item, kMenuItemId);
            r.menu.push_back({item->sGroup, id, readRecordView<int16_t>(*item, kMenuItemSlot)});
            const int32_t set = g_itemDb.getLong(id, 99, 1);
            r.iconRows = r.iconRows && set >= 1 && set <= 10;
            return 0;
        });

        // Taken from the barrack's own network index, since this is the stock the purchases are
        // measured against.
        CResNetwork* network = resNetworks().network(barrack->sResNetIndex);
        if (!network) {
            r.failures.push_back("the barrack is in no network");
            sample.end();
            return r;
        }
        // A Har for free first, then an artillery paid from the network.
        r.before = network->stock;
        // The free unit must be there before the refresh, and the refresh must come before the
        // click; each later change of supply follows the same order.
        addPartyFreeUnit(1, kHar);
        updateMenuItemAvailability();
        if (!clickMenuItem(menuItem(world, kHar)))
            r.failures.push_back("the Har item takes no click");
        // Exactly one was granted, so a count of zero means the click used it up.
        r.freeUnitTaken = countPartyFreeUnits(1, kHar) == 0;
        r.afterFree = network->stock;
        // With the party's supply used up the artillery waits until some is free.
        g_parties[1].sSupply = decltype(g_parties[1].sSupply)(GetPartyMaxSupplyPoints(g_parties[1]));
        updateMenuItemAvailability();
        // A refused click returns false, which is the result wanted here; the stock is read next
        // to show that nothing was paid.
        r.withoutSupply = clickMenuItem(menuItem(world, kArtillery));
        r.afterRefused = network->stock;
        // Both supply counters go back to zero, so the same item can be bought after the next
        // refresh.
        g_parties[1].sSupply = 0;
        g_parties[1].sSupplyBound = 0;
        updateMenuItemAvailability();
        if (!clickMenuItem(menuItem(world, kArtillery)))
            r.failures.push_back("the artillery item takes no click");
        r.afterPaid = network->stock;
        // Counted before any further frame runs, while both orders are still in the list: one Har
        // and one artillery.
        r.harsQueued = buildListCountOfType(buildListOf(barrack), kHar);
        r.artilleryQueued = buildListCountOfType(buildListOf(barrack), kArtillery);

        // Counting from 1 puts the hashes after 100, 200 and 300 full frames.
        for (int32_t tick = 1; tick <= 300; ++tick) {
            if (tick == 100) {
                // Pause and resume happen between two frames, so no frame runs paused and the tick
                // count is unaffected.
                do_game_pause(true);
                r.pausedBetween = gameShell().isPaused();
                do_game_pause(false);
                r.pausedAfter = gameShell().isPaused();
                do_obj_selectTypeByHotkey(kBuildbotHotkey);
                for (_OBJECT* object : locked(world))
                    r.hotkeyTypes.push_back(object->sGroup);
            }
            test::AdvanceGameFrame(kTick);
            if (tick % 100 == 0)
                r.hashes.push_back(test::SampleServerTest::worldHash(world));
        }
        unlockAllObjects();
        selectionState().reset();
        sample.end();
        return r;
    }
};

TEST_F(SampleCommandMenuTest, TheBarracksMenuBuysAFreeUnitFirstThenPaysAndTwoRunsAgree)
{
    const MenuRun first = run();
    EXPECT_EQ(first.failures, std::vector<std::string>{});
    EXPECT_EQ(first.panelType, kHar) << "the selection panel shows the selected squad";
    EXPECT_GE(first.hars, 2);
    // Three entries of kind 2 in column 84: command items in slots 0 to 2.
    EXPECT_EQ(first.menu, (std::vector<MenuItem>{{kMarkerMenuItemType, kHar, 0},
                                                 {kMarkerMenuItemType, kArtillery, 1},
                                                 {kMarkerMenuItemType, kBuildbot, 2}}));
    EXPECT_TRUE(first.iconRows);
    EXPECT_TRUE(first.freeUnitTaken);
    EXPECT_EQ(first.afterFree, first.before) << "a free unit costs nothing";
    EXPECT_FALSE(first.withoutSupply);
    EXPECT_EQ(first.afterRefused, first.before) << "a refused purchase costs nothing";
    EXPECT_FLOAT_EQ(first.afterPaid.fGreen, first.before.fGreen - 200.0f);
    EXPECT_FLOAT_EQ(first.afterPaid.fRed, first.before.fRed - 100.0f);
    // Only the sum is checked: one free Har plus one paid artillery, with the refused click adding
    // nothing.
    EXPECT_EQ(first.harsQueued + first.artilleryQueued, 2);
    EXPECT_TRUE(first.pausedBetween);
    EXPECT_FALSE(first.pausedAfter);
    // Without this the loop below would pass on an empty selection.
    ASSERT_FALSE(first.hotkeyTypes.empty());
    for (int16_t type : first.hotkeyTypes)
        EXPECT_EQ(type, kBuildbot);

    const MenuRun second = run();
    // Two runs that broke off early would both have empty lists and compare equal, so the count is
    // checked first.
    EXPECT_EQ(first.hashes.size(), 3u);
    EXPECT_EQ(first.hashes, second.hashes);
}

TEST_F(SampleCommandMenuTest, TheHubsMenuLetsOutAGroupOfSlavesAndThenAllOfThem)
{
    const HubRun r = hubRun();
    EXPECT_EQ(r.failures, std::vector<std::string>{});
    EXPECT_EQ(r.housed, 6) << "the six slaves walk into the hub";
    EXPECT_EQ(r.menu, (std::vector<MenuItem>{{kMarkerMenuItemType, kReleaseGroupItem, 0},
                                             {kMarkerMenuItemType, kReleaseAllItem, 1}}));
    EXPECT_EQ(r.kinds, (std::vector<int16_t>{kMenuKindRelease, kMenuKindReleaseAll}));
    EXPECT_TRUE(r.iconRows);
    EXPECT_EQ(r.afterGroup, 3) << "one group of three leaves";
    EXPECT_EQ(r.leavingAfterGroup, 3) << "and waits in the hub's exit queue";
    EXPECT_EQ(r.afterAll, 0) << "release all empties the hub";
    // Zero is the default left by an early return; two runs failing alike would otherwise seem to
    // agree.
    EXPECT_NE(r.hash, 0u);
    EXPECT_EQ(hubRun().hash, r.hash) << "two runs agree";
}

TEST_F(SampleCommandMenuTest, TheSilosMenuBuysARocketThatLoadsInTenSeconds)
{
    const SiloRun r = siloRun();
    EXPECT_EQ(r.failures, std::vector<std::string>{});
    EXPECT_EQ(r.menu, (std::vector<MenuItem>{{kMarkerMenuItemType, kRocketItem, 0}}));
    EXPECT_EQ(r.kinds, (std::vector<int16_t>{kMenuKindSilo}));
    EXPECT_EQ(r.stateBefore, kSiloIdle);
    EXPECT_EQ(r.stateAfterClick, kSiloBuilding);
    // Prices are checked as differences from the stock before the click: 100 red and 200 green.
    EXPECT_FLOAT_EQ(r.afterClick.fRed, r.before.fRed - 100.0f);
    EXPECT_FLOAT_EQ(r.afterClick.fGreen, r.before.fGreen - 200.0f);
    EXPECT_EQ(r.stateLater, kSiloLoaded);
    EXPECT_NE(r.hash, 0u);
    EXPECT_EQ(siloRun().hash, r.hash) << "two runs agree";
}

}  // namespace
