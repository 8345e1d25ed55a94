// Extractor automation on the host: what an idle extractor decides (deliver, look for a station,
// harvest, step aside or nothing), the step-aside timer's return and the release of its links.
#include "behaviour/economy/extractor.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/handlers/handlers.h"
#include "behaviour/party/party.h"
#include "behaviour/state/objecttimers.h"
#include "commands/orders/groupcmdutils.h"
#include "commands/tests/cmdlistview.h"
#include "commands/tests/hostclientworlds.h"
#include "map/buildgrid/buildinggrid.h"
#include "map/level/currentlevel.h"
#include "map/level/leveldata.h"
#include "map/level/levelmap.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/commandlists.h"
#include "objects/orders/targetlinks.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectvector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kExtractor = 3;
constexpr int16_t kStation = 19;
constexpr int16_t kGreenField = 9;  // kind 3
constexpr int16_t kBlueField = 10;  // kind 1
constexpr int16_t kOddField = 11;   // kind 7: outside the load words
constexpr int16_t kMapSize = 2048;

// What a case expects; the switch in the first test checks different traces for each value.
// HeadsForStation and StepsAside both start the step-aside timer and differ in the destination and
// in the link that is remembered.
enum class Outcome { Nothing, HeadsForStation, Delivers, FindsStation, Harvests, StepsAside };

class ExtractorTest : public HostClientWorlds {
public:
    void SetUp() override
    {
        HostClientWorlds::SetUp();
        // A capacity of 100 makes a load equal to its percentage; the case table reloads the types
        // with its own capacities.
        loadTypes(100.0f);
        // The parties are global, so they are reset before the test as well as after it.
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        grid.create(4096, 4096);
        setBuildingGrid(&grid);
        level.create(kMapSize, kMapSize, 1);
        setCurrentLevelData(&level);
    }
    void TearDown() override
    {
        // The global pointers are dropped while the grid and level they point to still exist, as
        // both are members of this fixture.
        setCurrentLevelData(nullptr);
        setBuildingGrid(nullptr);
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        HostClientWorlds::TearDown();
        // Cleared after the base class has torn down its worlds, whose objects refer to these
        // types by number.
        g_itemDb.clear();
    }
    // Rewrites the whole table, so it can be called again within a test; only the extractor's
    // capacity in column 346 varies. Column 399 gives the kind of a field, and column 117 the
    // station's storage of 1000.
    static void loadTypes(float capacity)
    {
        TypeTable()
            .set(kExtractor, 98, {3})
            .setFloat(kExtractor, 346, capacity)
            .set(kExtractor, 390, {kStation})
            .set(kStation, 98, {5})
            .set(kStation, 96, {1})
            .set(kStation, 107, {1})
            .set(kStation, 117, {1000})
            .set(kGreenField, 98, {1})
            .set(kGreenField, 399, {3})
            .set(kBlueField, 98, {1})
            .set(kBlueField, 399, {1})
            .set(kOddField, 98, {1})
            .set(kOddField, 399, {7})
            .load();
    }
    // Creates the object in the host's world and makes its host number its own number. Fields are
    // made with party 0, extractors and stations with the default party 1.
    _OBJECT* make(int16_t type, int16_t x, int16_t y, int16_t party = 1)
    {
        _OBJECT* object = createMainObject(hostWorld, party, type, x, y);
        object->sHostObjNr = object->sObjNr;
        object->bSelectable = 1;
        object->sState = 2;
        return object;
    }
    // The station joins a network first, since that sets the index through which the stock is
    // assigned. A station created with make() alone is not added to a network here.
    _OBJECT* station(int16_t x, int16_t y, const _PRICE& stock)
    {
        _OBJECT* s = make(kStation, x, y);
        resNetworks().addObject(s);
        resNetworks().network(s->sResNetIndex)->stock = stock;
        return s;
    }

    CBuildingGrid grid;
    CLevelMap map;
    // Must stay declared after the map it is initialised with, because members are constructed in
    // declaration order.
    CLevelData level{map};
};

// Returns the first plain move in the list, or null if there is none; its destination tells where
// the extractor is heading.
const _GROUPCMD* goCommand(const _OBJECT* object)
{
    for (const _GROUPCMD* cmd : listedCommands(object))
        if (cmd->sCode == GROUPCMD_GO)
            return cmd;
    return nullptr;
}

// The head of the harvest (GO_TORESOURCE) or delivery (GO_TOEXTRACTORSTATION) block in the list.
const _GROUPCMD* workCommand(const _OBJECT* object)
{
    // The first of either code is returned, so the caller has to check sCode to tell harvest from
    // delivery. A list with just a plain move gives null.
    for (const _GROUPCMD* cmd : listedCommands(object))
        if (cmd->sCode == GROUPCMD_GO_TORESOURCE || cmd->sCode == GROUPCMD_GO_TOEXTRACTORSTATION)
            return cmd;
    return nullptr;
}

TEST_F(ExtractorTest, WhatAnIdleExtractorDoes)
{
    struct Case {
        const char* what;
        int16_t load[4];        // yellow, blue, red, green
        // The order differs from that of the load: green is the first number here but the last in
        // the load, while blue is third here and second there.
        _PRICE stock;           // the network's (capacity 1000): green, red, blue, yellow
        bool linkStation;
        int16_t field;          // 0: no last resource
        int32_t commands;       // 0 none, 1 a last NOP, 2 a NOP followed by another
        int32_t squad;          // 0 none, else the squad's size
        float capacity;         // column 346
        int16_t x;              // the extractor's position (y is the map's middle)
        Outcome expected;
        int32_t stepX;          // where a step aside leads
        int32_t stepY;
    };
    const _PRICE empty;
    const _PRICE blueFull(0, 0, 1000, 0);
    const _PRICE greenFull(1000, 0, 0, 0);
    // A step aside goes 128 pixels toward the map's centre (1024, 1024): from x 600 it leads to
    // 728 with y unchanged. At the centre there is no direction to take, so y grows instead, 1024
    // + 128 = 1152. The load limit is met at 100 / 100 = 1.0 but not at 99 / 100.
    const Case cases[] = {
        {"green at 0.99 and the network full of it: harvest", {0, 0, 0, 99}, greenFull, false, kGreenField, 0, 0,
         100.0f, 600, Outcome::Harvests, 0, 0},
        {"full of green at exactly 1.0: step aside and forget the field", {0, 0, 0, 100}, greenFull, false,
         kGreenField, 0, 0, 100.0f, 600, Outcome::StepsAside, 728, 1024},
        {"a kind outside the load words always harvests", {0, 0, 0, 100}, greenFull, false, kOddField, 0, 0, 100.0f,
         600, Outcome::Harvests, 0, 0},
        {"only blue carried and blue full: head for the station", {0, 5, 0, 0}, blueFull, true, kBlueField, 0, 0,
         100.0f, 600, Outcome::HeadsForStation, 0, 0},
        {"a load the network takes: deliver", {0, 5, 0, 0}, empty, true, kBlueField, 0, 0, 100.0f, 600,
         Outcome::Delivers, 0, 0},
        {"a load and no station: find the nearest", {0, 5, 0, 0}, empty, false, kBlueField, 0, 0, 100.0f, 600,
         Outcome::FindsStation, 0, 0},
        {"nothing carried: harvest", {0, 0, 0, 0}, empty, true, kGreenField, 0, 0, 100.0f, 600, Outcome::Harvests,
         0, 0},
        {"a last NOP counts as idle", {0, 0, 0, 0}, empty, true, kGreenField, 1, 0, 100.0f, 600, Outcome::Harvests,
         0, 0},
        {"a NOP with a following command does not", {0, 0, 0, 0}, empty, true, kGreenField, 2, 0, 100.0f, 600,
         Outcome::Nothing, 0, 0},
        {"a squad of two never acts on its own", {0, 0, 0, 0}, empty, true, kGreenField, 0, 2, 100.0f, 600,
         Outcome::Nothing, 0, 0},
        {"a squad of one acts", {0, 0, 0, 0}, empty, true, kGreenField, 0, 1, 100.0f, 600, Outcome::Harvests, 0, 0},
        {"capacity 0: a carried kind counts as full", {0, 0, 0, 1}, greenFull, false, kGreenField, 0, 0, 0.0f, 600,
         Outcome::StepsAside, 728, 1024},
        {"capacity 0: an empty kind counts as 0", {0, 0, 0, 0}, empty, true, kGreenField, 0, 0, 0.0f, 600,
         Outcome::Harvests, 0, 0},
        {"at the map's centre the step leads toward +y", {0, 0, 0, 100}, greenFull, false, kGreenField, 0, 0,
         100.0f, 1024, Outcome::StepsAside, 1024, 1152},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loaded before the case's objects are created, because the capacity differs between
        // cases; 0 has to be handled without a division deciding the result.
        loadTypes(c.capacity);
        // From the extractor at (600, 1024) this station is about 201 pixels away and the other
        // one about 763, so a search for the nearest must choose this one.
        _OBJECT* home = station(400, 1000, c.stock);
        // Exists as the losing candidate of the station search and is not looked at again.
        _OBJECT* far = make(kStation, 100, 1600);
        _OBJECT* field = c.field ? make(c.field, 800, 1024, 0) : nullptr;
        _OBJECT* e = make(kExtractor, c.x, 1024);
        // The index is the kind: 0 yellow, 1 blue, 2 red, 3 green.
        for (int32_t kind = 0; kind < 4; ++kind)
            setExtractorLoad(*e, kind, c.load[kind]);
        if (c.linkStation)
            setRefFromObject(e->extractorRefs[kExtractorLastStation], home);
        setRefFromObject(e->extractorRefs[kExtractorLastResource], field);
        // The loop starts at 1 because the extractor itself counts as a member: a size of one
        // appends nobody, a size of two appends one more extractor.
        if (c.squad >= 1) {
            getObjExt(e);
            for (int32_t i = 1; i < c.squad; ++i)
                appendToCmdGroup(make(kExtractor, int16_t(c.x + 40 * i), 1100), e, false, false, false);
        }
        for (int32_t i = 0; i < c.commands; ++i)
            appendCmdToList(e, newGroupCmd(GROUPCMD_NOP, 0, 0));
        // Makes the first NOP the current command. With two in the list it has a follower, and the
        // extractor then no longer counts as idle.
        if (c.commands)
            e->hCurrentCmd = cmdListOf(e)->hFirst;

        // The handler is called directly with the work timer's event, so the decision is made at
        // once without letting time pass.
        evtHuExtractor(e, kTimerEvents[kExtractorWorkTimer]);

        const _GROUPCMD* work = workCommand(e);
        const bool stepping = do_timer_isRunning(e, kExtractorStepAsideTimer);
        switch (c.expected) {
        case Outcome::Nothing:
            EXPECT_EQ(work, nullptr);
            // The given NOPs must still be the whole list, so a command added by mistake would
            // show even if it were neither harvest nor delivery.
            EXPECT_EQ(listedCommands(e).size(), size_t(c.commands));
            EXPECT_FALSE(stepping);
            EXPECT_EQ(getRefObject(e->extractorRefs[kExtractorLastResource]), field);
            break;
        case Outcome::Harvests:
            // An ASSERT leaves the whole test, not just this case; it is needed because the
            // pointer is dereferenced next.
            ASSERT_NE(work, nullptr);
            EXPECT_EQ(work->sCode, GROUPCMD_GO_TORESOURCE);
            EXPECT_EQ(getRefObject(work->ref), field);
            EXPECT_FALSE(stepping);
            break;
        case Outcome::Delivers:
            ASSERT_NE(work, nullptr);
            EXPECT_EQ(work->sCode, GROUPCMD_GO_TOEXTRACTORSTATION);
            EXPECT_EQ(getRefObject(work->ref), home);
            break;
        case Outcome::FindsStation:
            EXPECT_EQ(work, nullptr);
            // Finding a station just sets the link in this round; no delivery is ordered yet.
            EXPECT_EQ(getRefObject(e->extractorRefs[kExtractorLastStation]), home) << "the nearer of two";
            break;
        case Outcome::HeadsForStation: {
            EXPECT_EQ(work, nullptr);
            EXPECT_TRUE(stepping);
            const _GROUPCMD* go = goCommand(e);
            ASSERT_NE(go, nullptr);
            // The destination is the station's own position, cut to whole pixels.
            EXPECT_EQ(go->lDestX, int32_t(home->fSubX));
            EXPECT_EQ(go->lDestY, int32_t(home->fSubY));
            // Remembered so that the step-aside timer can bring the station back as the last one.
            EXPECT_EQ(getRefObject(e->extractorRefs[kExtractorRememberedStation]), home);
            break;
        }
        case Outcome::StepsAside: {
            EXPECT_EQ(work, nullptr);
            EXPECT_TRUE(stepping);
            EXPECT_EQ(e->timers[kExtractorStepAsideTimer].period, kExtractorStepAsideMs);
            // The field moves from the last to the remembered link. The emptied link has object
            // number -1.
            EXPECT_EQ(e->extractorRefs[kExtractorLastResource].sObjNr, -1);
            EXPECT_EQ(getRefObject(e->extractorRefs[kExtractorRememberedResource]), field);
            const _GROUPCMD* go = goCommand(e);
            ASSERT_NE(go, nullptr);
            EXPECT_EQ(go->lDestX, c.stepX);
            EXPECT_EQ(go->lDestY, c.stepY);
            break;
        }
        }
        (void)far;
        // Without this, stations and fields of earlier cases would take part in the search, and
        // old networks would keep their stock.
        hostWorld.deleteAllObjects();
        resNetworks().deleteAll();
    }
}

TEST_F(ExtractorTest, TheStepAsideTimerReturnsToTheRememberedLinksWhenTheNetworkHasRoom)
{
    // Blue is the third amount, so the network holds 1000 of 1000 and has no room for the 5 blue
    // loaded below.
    _OBJECT* home = station(400, 1000, _PRICE(0, 0, 1000, 0));
    _OBJECT* field = make(kBlueField, 800, 1024, 0);
    _OBJECT* e = make(kExtractor, 600, 1024);
    setExtractorLoad(*e, 1, 5);
    // The links and the timer are set by hand to the state that stepping aside leaves behind; the
    // last station and last resource stay empty.
    setRefFromObject(e->extractorRefs[kExtractorRememberedStation], home);
    setRefFromObject(e->extractorRefs[kExtractorRememberedResource], field);
    do_timer_start(e, kExtractorStepAsideMs, true, kExtractorStepAsideTimer, false);

    evtHuExtractor(e, kTimerEvents[kExtractorStepAsideTimer]);  // blue is full: keep waiting
    EXPECT_TRUE(do_timer_isRunning(e, kExtractorStepAsideTimer));
    // While waiting, the remembered station must not be put back, or the extractor would try to
    // deliver to a full network.
    EXPECT_EQ(getRefObject(e->extractorRefs[kExtractorLastStation]), nullptr);

    // Emptying the stock makes room for the load, which is the one change between the two timer
    // events.
    resNetworks().network(home->sResNetIndex)->stock = _PRICE();
    evtHuExtractor(e, kTimerEvents[kExtractorStepAsideTimer]);
    EXPECT_FALSE(do_timer_isRunning(e, kExtractorStepAsideTimer));
    // The step-aside timer hands over to the work timer, whose event then decides on harvest or
    // delivery with the restored links.
    EXPECT_TRUE(do_timer_isRunning(e, kExtractorWorkTimer));
    EXPECT_EQ(getRefObject(e->extractorRefs[kExtractorLastStation]), home);
    EXPECT_EQ(getRefObject(e->extractorRefs[kExtractorLastResource]), field);
}

TEST_F(ExtractorTest, ReleasingLeavesTheLinkedVectorsAndForgetsEverything)
{
    _OBJECT* home = station(400, 1000, _PRICE());
    _OBJECT* field = make(kGreenField, 800, 1024, 0);
    _OBJECT* e = make(kExtractor, 600, 1024);
    _OBJECT* other = make(kExtractor, 650, 1024);
    // The field's vector 2 holds the extractor, the station's only another one.
    CObjectVector* fieldVector = nullptr;
    for (_OBJECT* holder : {home, field}) {
        // The world's set owns the new vector and returns a handle; peek gives a plain pointer for
        // filling it and for checking it later.
        holder->hRefSets[4] = hostWorld.refSets.add(std::make_unique<CObjectVector>());
        CObjectVector* vector = hostWorld.refSets.peek(holder->hRefSets[4]);
        vector->add(holder == field ? e : other);
        if (holder == field)
            fieldVector = vector;
    }
    // Fills the four links in turn with the field and the station, so a link left out by the
    // release would show. The last station is set again below, whatever its slot number.
    for (int32_t slot = 0; slot < 4; ++slot)
        setRefFromObject(e->extractorRefs[slot], slot % 2 ? home : field);
    setRefFromObject(e->extractorRefs[kExtractorLastStation], home);
    setTargetObject(e, home);
    // Both timers run at once here, so that the release has to stop each of them.
    do_timer_start(e, 2000, true, kExtractorWorkTimer, false);
    do_timer_start(e, 4000, true, kExtractorStepAsideTimer, false);

    evtHuExtractor(e, 577);
    // The vector itself stays and is merely emptied, which is why the pointer taken before the
    // release can still be used.
    EXPECT_EQ(fieldVector->size(), 0);
    // The station is linked too, but its vector does not hold this extractor, so the release must
    // not remove the entry it finds there.
    EXPECT_EQ(hostWorld.refSets.peek(home->hRefSets[4])->size(), 1) << "the other extractor stays";
    for (const _REFOBJ& link : e->extractorRefs)
        EXPECT_EQ(link.sObjNr, -1);
    EXPECT_EQ(e->orderTarget.sObjNr, -1);
    EXPECT_EQ(e->sActivity, 1);
    EXPECT_FALSE(do_timer_isRunning(e, kExtractorWorkTimer));
    EXPECT_FALSE(do_timer_isRunning(e, kExtractorStepAsideTimer));
    EXPECT_FALSE(do_extractor_isLinked(e));
}

}  // namespace
