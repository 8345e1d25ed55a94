// The methods of the script class "object" over game state: commanders, groups, loading, hubs,
// type-bound queries, collections, factories and their network charge, labs, extractors, modules.
#include <gtest/gtest.h>

#include "behaviour/state/objecttimers.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/economy/upgradequeue.h"
#include "commands/protocol/netmsgids.h"
#include "objects/orders/buildlist.h"
#include "objects/records/gpetable.h"
#include "objects/world/objectptrs.h"
#include "objects/placed/opstable.h"
#include "objects/tests/grouptestworld.h"
#include "platform/testsupport/queuedmsgbox.h"
#include "scriptif/support/objecthandles.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/objectclasses/scriptvarobject.h"
#include "scriptif/objectclasses/scriptvarobjectarray.h"
#include "scriptif/objectclasses/scriptvarolss.h"
#include "zqgen_lib/io/datastream.h"
#include "scriptif/tests/scriptrecorder.h"
#include "scriptif/tests/scriptunits.h"
#include "zqgen_lib/itemdb/idstring.h"
#include "zqscript_lib/runtime/scriptthread.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zq {
namespace {

// Makes the network of the number (party 1) when there is none, and gives it the stock.
bool setNetworkStock(int16_t number, const _PRICE& stock)
{
    // An existing network is reused with the number and party it already has, so a later call in
    // the same test changes nothing but its stock.
    if (!resNetworks().network(number)) {
        auto network = std::make_unique<CResNetwork>();
        network->sNr = number;
        network->sParty = 1;
        if (!resNetworks().place(std::move(network)))
            return false;
    }
    // The amounts are replaced, not added to. A test can therefore set 50 and 25, let a factory
    // spend some, and then set zeros without first working out what is left.
    resNetworks().network(number)->stock = stock;
    return true;
}

using test::kMedic;
using test::kSoldier;
using test::kTank;

// Type numbers matter here because many methods answer for one type only. The same call on a
// soldier serves as the counterexample throughout the tests.
constexpr int16_t kExtractor = 3;
constexpr int16_t kModule = 17;
constexpr int16_t kLab = 21;
constexpr int16_t kHeavyTank = 100;
constexpr int16_t kResource = 30;
// The two weapon types share the value 2 in column 98 and differ in column 469, 0 here and 1 for
// the other. That single difference decides whether a low or a raised unit can be attacked.
constexpr int16_t kGroundWeapon = 40;
constexpr int16_t kAirWeapon = 41;
constexpr int16_t kHub = 684;
constexpr int16_t kFactory = 50;

// A reference, not a copy: objects pushed here are the ones a script reaches with obj(index). The
// list outlives a single test, so the fixture has to empty it.
std::vector<_OBJECT*>& g_objects = scriptTestUnits();

// Gives each test a small world, a type table and a script engine. Tests go in by two routes:
// run() executes script text and collects what record() is given, while call() invokes one
// method's callback directly and also shows the callback's return value. Objects must come from
// make() to be reachable as obj(n); those from create() exist in the world only.
class ObjectMethodsTest : public test::GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        // Later expectations are computed from these values. A tank costs 10 blue (column 80) and
        // 20 green (column 83), and adds 7 (column 4) to a factory's workload. The medic has
        // column 102, which the soldier lacks, and setCommanderAttribs accepts the medic and
        // refuses the soldier. Types without price columns cost nothing.
        test::TypeTable()
            .set(kSoldier, 98, {3})
            .set(kSoldier, 1, {300})
            .set(kMedic, 98, {3})
            .set(kMedic, 1, {100})
            .set(kMedic, 102, {1})
            .set(kTank, 98, {3})
            .set(kTank, 1, {900})
            .set(kTank, 4, {7})
            .set(kTank, 80, {10})
            .set(kTank, 83, {20})
            .set(kExtractor, 1, {100})
            .set(kModule, 1, {100})
            .set(kLab, 1, {100})
            .set(kHeavyTank, 1, {100})
            .set(kResource, 1, {100})
            .set(kHub, 1, {100})
            .set(kFactory, 1, {100})
            .set(kFactory, 104, {1})
            .set(kGroundWeapon, 98, {2})
            .set(kGroundWeapon, 469, {0})
            .set(kAirWeapon, 98, {2})
            .set(kAirWeapon, 469, {1})
            .load();
        world().setUpPools();
        world().createSectorGrids(4096, 4096);
        // Networks, the unit list and the script record are shared between tests. Without these
        // three resets obj(0) could name an object of an earlier test, and recorded numbers would
        // pile up in front of the expected ones.
        resNetworks().deleteAll();
        g_objects.clear();
        scriptRecord().clear();
        // Has to be registered before any script text runs, since nearly every text fetches its
        // objects through obj.
        script.commands.add("obj", cmdScriptTestUnit, false);
        // The names appear in error texts: a refused upgrade to kSoldier is reported as
        // GROUP_TEST_SOLDIER. The table is a member of the fixture and is handed over by pointer,
        // so it must stay alive until TearDown takes the pointer back.
        CIdString::build(names, {{"GROUP_HU_UPGRADE", kModule}, {"GROUP_TEST_SOLDIER", kSoldier}});
        setObjectTypeNames(&names);
    }
    void TearDown() override
    {
        // Withdrawn first, because the names member dies with the fixture and the global pointer
        // would otherwise dangle.
        setObjectTypeNames(nullptr);
        resNetworks().deleteAll();
        g_objects.clear();
        GroupWorldTest::TearDown();
    }

    // The order of make() calls fixes the script index: the first object made is obj(0), the
    // second obj(1). Inserting a make() in the middle of a test shifts every later index in its
    // script texts.
    _OBJECT* make(int16_t type)
    {
        _OBJECT* object = create(type);
        g_objects.push_back(object);
        return object;
    }
    bool run(const std::string& text) { return runScriptText(script, text.c_str()); }
    const std::vector<int32_t>& ints() const { return scriptRecord().ints; }
    // Runs the text, stepping over runtime errors; the text of the first error dialog ("" none).
    std::string firstRuntimeError(const std::string& text)
    {
        // The replacement writer drops the crash log and reports success, so an expected runtime
        // error leaves nothing behind. It is reset to null afterwards, as the setting is static
        // and would carry over into other tests.
        CScriptThread::setCrashLogWriter([](const char*) { return true; });
        platform::ScopedQueuedMessageBox box;
        // The result is ignored on purpose: the callers expect the script to fail, and the dialog
        // text caught by the box is what they examine.
        run(text);
        CScriptThread::setCrashLogWriter(nullptr);
        return box.box.shown().empty() ? std::string() : box.box.shown()[0].text;
    }

    // Keeps apart the two things a callback yields: the value left in the line as the script's
    // result, and the callback's own return value. A method can answer 1 and still return false,
    // as setCommanderAttribs does without an object.
    struct Answer {
        int32_t result;
        bool goesOn;
    };
    // Runs the method's callback directly on the object (null: a variable with no object) with
    // value arguments; the line's result starts at 77.
    Answer call(const char* method, _OBJECT* object, std::initializer_list<int32_t> args = {})
    {
        const std::string name = std::string("object.") + method;
        const ScriptCommandCallback callback = script.commands.getCallback(script.commands.find(name.c_str()));
        EXPECT_TRUE(callback) << name;
        // EXPECT_TRUE records the failure but does not stop the function, so an unknown method has
        // to leave here before the empty callback is called.
        if (!callback)
            return {-1, false};
        CScriptVarObject receiver;
        receiver.setValue(objectToHandle(object));
        CScriptLine line;
        for (int32_t arg : args)
            line.addParam(new CScriptParamValue(arg));
        // No test expects 77, so a callback that forgets to write its result cannot pass as one
        // that answered 0 or 1.
        line.setResult(77);
        const bool goesOn = callback(&receiver, &script, &line, SCRIPT_OP_RUN);
        return {line.getResult(), goesOn};
    }
    // Counts over everything sent since the test began, not since the last check. An unchanged
    // count after a second action is thus the proof that the action sent nothing.
    int32_t count(uint16_t opcode)
    {
        const std::vector<uint16_t> all = opcodes();
        return int32_t(std::count(all.begin(), all.end(), opcode));
    }

    CIdString names;
    CScriptIG script;
};

TEST_F(ObjectMethodsTest, AVariableWithoutObjectAnswersEachMethodsNotLiveResult)
{
    // Has to remain an aggregate: brace initialisation then keeps the args lists alive as long as
    // the array itself. With a constructor taking the list, the stored args would refer to
    // temporaries already gone.
    struct Case {
        const char* method;
        std::initializer_list<int32_t> args;
        int32_t result;
        bool goesOn;
    };
    // The answers are not uniform. groupTo, ungroup, hubReleaseWorkerSquad and setCommanderAttribs
    // give 1, the others 0, and only setCommanderAttribs also returns false. A new method needs
    // its own row, as no default can be assumed.
    const Case cases[] = {
        {"setCommanderAttribs", {1, 2, 3}, 1, false},
        {"groupTo", {0}, 1, true},
        {"ungroup", {}, 1, true},
        {"loadUnits", {0}, 0, true},
        {"hubReleaseWorkerSquad", {5}, 1, true},
        {"isWaitingToResumeHarvesting", {}, 0, true},
        {"isInNWRange", {}, 0, true},
        {"isTransportableByGroup", {4}, 0, true},
        {"isVulnerable", {}, 0, true},
        {"canBeAttackedBy", {kGroundWeapon}, 0, true},
        {"col_containsGroup", {kSoldier}, 0, true},
        {"col_containsOpsId", {5}, 0, true},
        {"factorySetDeliveryPoint", {1, 2}, 0, true},
        {"factoryGetWorkload", {}, 0, true},
        {"labResearchUpgrade", {9}, 0, true},
        {"labIsBusy", {}, 0, true},
        {"isInBuildProgress", {}, 0, true},
        {"isInRepairProgress", {}, 0, true},
        {"extractorSetLastResource", {0}, 0, true},
        {"extractorSetLastStation", {0}, 0, true},
        {"extractorGetResourceLoad", {0}, 0, true},
        {"extractorGetLastResource", {}, 0, true},
        {"moduleBuildBuilding", {kSoldier}, 0, true},
    };
    for (const Case& c : cases) {
        const Answer answer = call(c.method, nullptr, c.args);
        EXPECT_EQ(answer.result, c.result) << c.method;
        EXPECT_EQ(answer.goesOn, c.goesOn) << c.method;
    }
}

TEST_F(ObjectMethodsTest, TypeBoundQueriesAnswerOnlyForTheirTypes)
{
    _OBJECT* heavyTank = make(kHeavyTank);
    _OBJECT* soldier = make(kSoldier);
    _OBJECT* extractor = make(kExtractor);
    _OBJECT* lab = make(kLab);
    ASSERT_TRUE(heavyTank && soldier && extractor && lab);
    // The soldier gets the same counter, timer and activity as the object of the proper type. Its
    // answer of 0 can then come only from the type, not from missing state.
    heavyTank->sSpecialCounters[0] = 1;
    soldier->sSpecialCounters[0] = 1;
    do_timer_start(extractor, 1000, true, 6, false);
    do_timer_start(soldier, 1000, true, 6, false);
    lab->sActivity = 1014;
    soldier->sActivity = 1014;

    struct Case {
        const char* method;
        _OBJECT* object;
        int32_t result;
    };
    for (const Case& c : {Case{"isInNWRange", heavyTank, 1}, Case{"isInNWRange", soldier, 0},
                          Case{"isWaitingToResumeHarvesting", extractor, 1},
                          Case{"isWaitingToResumeHarvesting", soldier, 0}, Case{"labIsBusy", lab, 1},
                          Case{"labIsBusy", soldier, 0}, Case{"labResearchUpgrade", soldier, 0},
                          Case{"extractorGetLastResource", soldier, 0}})
        EXPECT_EQ(call(c.method, c.object).result, c.result) << c.method << " on type " << c.object->sGroup;
    // Stopping timer 6 turns the answer from 1 to 0 at once, which shows that the method reads the
    // running timer and keeps no state of its own.
    do_timer_stop(extractor, 6, false);
    EXPECT_EQ(call("isWaitingToResumeHarvesting", extractor).result, 0);
}

TEST_F(ObjectMethodsTest, VulnerabilityAndProgressFollowTheFlagsAndTimedEffects)
{
    _OBJECT* unit = make(kSoldier);
    ASSERT_TRUE(unit);
    // Bit 19 is cleared explicitly so the first check does not depend on what creation put into
    // the flags. Set means vulnerable, clear means not.
    unit->lObjAttribs2 &= ~(1u << 19);
    EXPECT_EQ(call("isVulnerable", unit).result, 0);
    unit->lObjAttribs2 |= 1u << 19;
    EXPECT_EQ(call("isVulnerable", unit).result, 1);
    unit->lObjAttribs2 |= 1u << 3;
    EXPECT_EQ(call("isVulnerable", unit).result, 1) << "bit 3 guards only while holders exist";

    EXPECT_EQ(call("isInBuildProgress", unit).result, 0);
    // Being in build progress takes two conditions together: timed effect 13 and bit 22 of
    // lObjAttribs3. The effect is added first and the bit second, so the step between them shows
    // that the effect alone is not enough.
    ASSERT_TRUE(gpeAdd(unit, 13, kGpePermanent, 0, 0));
    EXPECT_EQ(call("isInBuildProgress", unit).result, 0) << "a built object is not in progress";
    unit->lObjAttribs3 |= 1u << 22;
    EXPECT_EQ(call("isInBuildProgress", unit).result, 1);
    // Effect 13 and bit 22 are both present at this point, yet the answer is 0: repair looks for
    // effect 14 and does not mistake building for it.
    EXPECT_EQ(call("isInRepairProgress", unit).result, 0);
    ASSERT_TRUE(gpeAdd(unit, 14, kGpePermanent, 0, 0));
    EXPECT_EQ(call("isInRepairProgress", unit).result, 1);
}

TEST_F(ObjectMethodsTest, CanBeAttackedByAsksTheWeaponsReach)
{
    _OBJECT* unit = make(kSoldier);
    ASSERT_TRUE(unit);
    EXPECT_EQ(call("canBeAttackedBy", unit, {kGroundWeapon}).result, 1);
    EXPECT_EQ(call("canBeAttackedBy", unit, {kAirWeapon}).result, 0);
    EXPECT_EQ(call("canBeAttackedBy", unit, {kSoldier}).result, 0) << "no weapon class";
    // Both the present and the wanted height are raised, so the unit counts as settled at 80. The
    // two weapons then swap their answers: the one with 0 in column 469 no longer reaches it, the
    // one with 1 now does.
    unit->sHeight = unit->sHeightWanted = 80;
    EXPECT_EQ(call("canBeAttackedBy", unit, {kGroundWeapon}).result, 0);
    EXPECT_EQ(call("canBeAttackedBy", unit, {kAirWeapon}).result, 1);
}

TEST_F(ObjectMethodsTest, CommanderAttribsAndDeliveryPointAreStored)
{
    _OBJECT* medic = make(kMedic);
    _OBJECT* soldier = make(kSoldier);
    ASSERT_TRUE(medic && soldier);
    // For setCommanderAttribs 0 means stored and 1 refused, while factorySetDeliveryPoint answers
    // 1 on success. The recorded 0, 1, 1 therefore reads: medic accepted, soldier refused,
    // delivery point set. The last call succeeds on a soldier, so it is not bound to the factory
    // type.
    ASSERT_TRUE(run("float speed; float rate; float armor; speed = 1.5; rate = 2.0; armor = 0.5;"
                    "object m; m = obj(0); record(m.setCommanderAttribs(speed, rate, armor));"
                    "object s; s = obj(1); record(s.setCommanderAttribs(speed, rate, armor));"
                    "record(s.factorySetDeliveryPoint(640, 320));"))
        << script.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{0, 1, 1}));
    // The three values live in a pool of the world and the object holds just a handle to them.
    // Fetching through the handle also proves that it refers to a live entry.
    const ThreeFloats* floats = world().threeFloats.get(medic->hThreeFloats);
    ASSERT_TRUE(floats);
    EXPECT_EQ(*floats, (ThreeFloats{1.5f, 2.0f, 0.5f}));
    EXPECT_EQ(soldier->sRallyX, 640);
    EXPECT_EQ(soldier->sRallyY, 320);
    EXPECT_EQ(soldier->sDestMode, 20);
}

// Literal arguments of float parameters: a float literal, an integer literal and a negative one.
TEST_F(ObjectMethodsTest, FloatParametersTakeLiterals)
{
    _OBJECT* medic = make(kMedic);
    ASSERT_TRUE(medic);
    ASSERT_TRUE(run("object m; m = obj(0); record(m.setCommanderAttribs(1.5, 2, -0.25));")) << script.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{0}));
    const ThreeFloats* floats = world().threeFloats.get(medic->hThreeFloats);
    ASSERT_TRUE(floats);
    // 1.5, 2 and -0.25 are exact in binary floating point, so plain equality is enough. A value
    // such as 0.1 could differ after a conversion between float and double.
    EXPECT_EQ(*floats, (ThreeFloats{1.5f, 2.0f, -0.25f}));
}

TEST_F(ObjectMethodsTest, GroupToJoinsAnotherObjectsGroupAndUngroupLeavesIt)
{
    _OBJECT* a = make(kSoldier);
    _OBJECT* b = make(kSoldier);
    ASSERT_TRUE(a && b);
    // Joining another object's group answers 0, and asking an object to join itself is refused
    // with 1. The second call must not disturb the group made by the first, which the handle
    // checks below confirm.
    ASSERT_TRUE(run("object a; a = obj(0); object b; b = obj(1); record(a.groupTo(b)); record(a.groupTo(a));"))
        << script.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{0, 1}));
    // Checked before the comparison, because two objects without any squad would both hold 0 and
    // look equal.
    ASSERT_NE(a->hSquad, 0u);
    EXPECT_EQ(a->hSquad, b->hSquad);
    scriptRecord().clear();
    ASSERT_TRUE(run("object a; a = obj(0); record(a.ungroup());")) << script.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{0}));
    EXPECT_NE(a->hSquad, b->hSquad);
}

TEST_F(ObjectMethodsTest, LoadUnitsTakesTheResolvingElementsOffTheMap)
{
    _OBJECT* transporter = make(kSoldier);
    _OBJECT* first = make(kSoldier);
    _OBJECT* second = make(kSoldier);
    ASSERT_TRUE(transporter && first && second);
    // Timer 0 is started only so that its end can be seen: loading stops it on the transporter, as
    // the last check of this test shows.
    do_timer_start(transporter, 1000, true, 0, false);
    // The element 0 in the middle resolves to no object. It is skipped rather than ending the
    // loop, so the unit behind it is loaded too and the call still answers 1.
    ASSERT_TRUE(run("object t; t = obj(0); array.object units; units.add(obj(1)); units.add(0); units.add(obj(2));"
                    "record(t.loadUnits(units));"))
        << script.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{1}));
    EXPECT_TRUE(first->lObjAttribs3 & kAttr3Inactive);
    EXPECT_TRUE(second->lObjAttribs3 & kAttr3Inactive);
    EXPECT_FALSE(transporter->lObjAttribs3 & kAttr3Inactive);
    EXPECT_FALSE(do_timer_isRunning(transporter, 0));
}

TEST_F(ObjectMethodsTest, ExtractorReferencesAndLoad)
{
    _OBJECT* extractor = make(kExtractor);
    _OBJECT* resource = make(kResource);
    _OBJECT* soldier = make(kSoldier);
    ASSERT_TRUE(extractor && resource && soldier);
    // Counters 2 to 5 become 10, 20, 30 and 40, one distinct amount for each load kind. A mix-up
    // between kinds would therefore show in the recorded prices.
    for (int32_t k = 0; k < 4; ++k)
        extractor->sSpecialCounters[2 + k] = int16_t(10 * (k + 1));
    ASSERT_TRUE(run("object e; e = obj(0); object r; r = obj(1); object s; s = obj(2); price p;"
                    "record(e.extractorSetLastResource(r)); record(e.extractorGetLastResource() == r);"
                    "record(e.extractorSetLastStation(r)); record(s.extractorSetLastResource(r));"
                    "record(e.extractorGetResourceLoad(p)); record(p.fBlue); record(p.fGreen); record(p.fYellow);"
                    "record(p.fRed); record(s.extractorGetResourceLoad(p)); record(p.fBlue);"))
        << script.getError();
    // Load kinds 0..3 are yellow, blue, red and green.
    EXPECT_EQ(ints(), (std::vector<int32_t>{1, 1, 1, 0, 1, 20, 40, 10, 30, 0, 0}));
    EXPECT_EQ(getRefObject(extractor->extractorRefs[2]), resource);
}

TEST_F(ObjectMethodsTest, FactoryBuildUnitQueuesOnlyWhatTheNetworkAffordsAndMirrorsIt)
{
    beHost();
    _OBJECT* factory = make(kFactory);
    _OBJECT* unnetworked = make(kFactory);
    ASSERT_TRUE(factory && unnetworked);
    // 0 is a real network number, not a mark for none. The second factory keeps the index it was
    // created with and stands for a factory outside any network.
    factory->sResNetIndex = 0;
    ASSERT_TRUE(setNetworkStock(0, _PRICE(50.0f, 0.0f, 25.0f, 0.0f)));  // affords two tanks
    ASSERT_TRUE(run("object f; f = obj(0); record(f.factoryBuildUnit(" + std::to_string(kTank) + ", 3, 1, 0));"
                    "record(f.factoryGetWorkload()); price p; f.getAvailableResources(p); record(p.fGreen);"
                    "record(p.fBlue); object g; g = obj(1); record(g.factoryBuildUnit(" +
                    std::to_string(kTank) + ", 3, 1, 0));"))
        << script.getError();
    // Three tanks are asked for at 20 green and 10 blue each. Two take 40 and 20 out of 50 and 25,
    // leaving 10 and 5, too little for a third. The workload is 2 * 7 = 14. The first call answers
    // 0 although two tanks were queued; the factory without a network queues all three and answers
    // 1.
    EXPECT_EQ(ints(), (std::vector<int32_t>{0, 14, 10, 5, 1}));
    EXPECT_EQ(buildListCountOfType(buildListOf(factory), kTank), 2);
    EXPECT_EQ(buildListCountOfType(buildListOf(unnetworked), kTank), 3) << "outside a network nothing is charged";
    EXPECT_EQ(resNetworks().network(0)->stock, _PRICE(10.0f, 0.0f, 5.0f, 0.0f));
    // One update covers the whole order, not one for each tank.
    EXPECT_EQ(count(NETMSG_NW_UPDATE), 1);

    // A network that affords nothing queues nothing and records no update.
    scriptRecord().clear();
    ASSERT_TRUE(setNetworkStock(0, _PRICE(0.0f, 0.0f, 0.0f, 0.0f)));
    ASSERT_TRUE(run("object f; f = obj(0); record(f.factoryBuildUnit(" + std::to_string(kTank) + ", 1, 2, 0));"))
        << script.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{0}));
    // Still the single update of the first order, as the count runs over the whole test.
    EXPECT_EQ(count(NETMSG_NW_UPDATE), 1);
}

TEST_F(ObjectMethodsTest, ModuleBuildBuildingRaisesForOtherTypesAndRefusedGroups)
{
    make(kSoldier);
    _OBJECT* module = make(kModule);
    ASSERT_TRUE(module);
    // The receiver is wrong while the requested type is the module's own, so the message must name
    // the object. The next call turns this round: a proper module is asked for a type it cannot
    // become, and the message names that group.
    std::string error = firstRuntimeError("object o; o = obj(0); o.moduleBuildBuilding(" + std::to_string(kModule) + ");");
    EXPECT_NE(error.find("object.moduleBuildBuilding (...): object " + std::to_string(g_objects[0]->sObjNr) +
                         " is no module building."),
              std::string::npos)
        << error;
    error = firstRuntimeError("object o; o = obj(1); o.moduleBuildBuilding(" + std::to_string(kSoldier) + ");");
    EXPECT_NE(error.find("object.moduleBuildBuilding (...): object " + std::to_string(module->sObjNr) +
                         " can't be upgraded to group GROUP_TEST_SOLDIER."),
              std::string::npos)
        << error;
}

TEST_F(ObjectMethodsTest, HubReleaseAndTheSquadFirstCallback)
{
    _OBJECT* hub = make(kHub);
    ASSERT_TRUE(hub);
    // An empty hub answers 1 to a release although it holds no such squad, and 0 to both questions
    // about its contents. The 1 therefore cannot be read as proof that somebody came out.
    ASSERT_TRUE(run("object h; h = obj(0); record(h.hubReleaseWorkerSquad(66001)); record(h.col_containsOpsId(66001));"
                    "record(h.col_containsGroup(" + std::to_string(kSoldier) + "));"))
        << script.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{1, 0, 0}));

    // Made only now, after the hub, so it is obj(1). Calling the release on it raises a runtime
    // error naming the object, unlike a variable without object, which quietly answers 1.
    _OBJECT* soldier = make(kSoldier);
    const std::string error = firstRuntimeError("object s; s = obj(1); s.hubReleaseWorkerSquad(66001);");
    EXPECT_NE(error.find("do_hub_releaseSquadOpsId: sGroup != GROUP_CU_HUB, sObjNr: " + std::to_string(soldier->sObjNr)),
              std::string::npos)
        << error;

    // This callback is obtained from the class itself and not looked up by name, so the receiver
    // and the line are built by hand instead of through call().
    CScriptVarObject receiver;
    ASSERT_TRUE(receiver.setValue(objectToHandle(soldier)));
    CScriptLine line;
    EXPECT_TRUE(CScriptVarObject::squadFirstCallback()(&receiver, &script, &line, SCRIPT_OP_RUN));
    EXPECT_EQ(line.getResult(), 1) << "an object without squad is its own first member";
}

TEST_F(ObjectMethodsTest, ObjectArraysSortDisambiguateAndCountTheirLiveObjects)
{
    _OBJECT* a = make(kSoldier);
    _OBJECT* b = make(kSoldier);
    _OBJECT* twin = make(kSoldier);
    _OBJECT* dead = make(kSoldier);
    ASSERT_TRUE(a && b && twin && dead);
    a->sOpsId = 66001;
    b->sOpsId = 66002;
    twin->sOpsId = 66001;
    a->lSortValue = 5;
    b->lSortValue = 5;
    twin->lSortValue = 1;
    // Sorting gives dead (counted as 0), twin (1), a (5), b (5). The comparison with obj(3) still
    // records 0, because a dead element reads as no object. disambOpsIds then drops the dead
    // element and a, whose opsid 66001 twin already holds further forward, leaving twin and b.
    ASSERT_TRUE(run("array.object l; l.add(obj(0)); l.add(obj(1)); l.add(obj(2)); l.add(obj(3));"
                    "object d; d = obj(3); d.kill(); record(l.getNoOfValidObjects()); l.sort();"
                    "record(l[0] == obj(3)); record(l[1] == obj(2)); record(l[2] == obj(0)); record(l[3] == obj(1));"
                    "l.disambOpsIds(); record(l.size); record(l[0] == obj(2)); record(l[1] == obj(1));"))
        << script.getError();
    EXPECT_EQ(ints(), (std::vector<int32_t>{3, 0, 1, 1, 1, 2, 1, 1}))
        << "a dead element sorts as 0 but reads 0; equal keys keep their order; the first of an opsid stays";
}

// The lead of an empty array is one shared variable: what a script assigns through it must not
// make the next empty array designate an object.
TEST_F(ObjectMethodsTest, AnEmptyArraysLeadDesignatesNoObjectEachTime)
{
    _OBJECT* a = make(kSoldier);
    ASSERT_TRUE(a);
    const int32_t arrayClass = script.classes.find("array.object");
    CScriptVarObjectArray first(&script.classes, arrayClass);
    CScriptVar* lead = first.getArrayElement(CScriptVarObjectArray::kLeadIndex);
    ASSERT_TRUE(lead);
    EXPECT_EQ(lead->getValue(), 0);
    // The shared variable is given both a live handle and the follow bit. Each has to be undone
    // for the next array: a leftover handle would name the soldier, and a leftover follow bit
    // would make the variable follow.
    ASSERT_TRUE(lead->setValue(objectToHandle(a) | int32_t(kObjectHandleFollowBit)));
    CScriptVarObjectArray second(&script.classes, arrayClass);
    CScriptVar* again = second.getArrayElement(CScriptVarObjectArray::kLeadIndex);
    EXPECT_EQ(again->getValue(), 0);
    EXPECT_FALSE(scriptObjectVar(again)->follows());
    EXPECT_EQ(second.leadObject(), nullptr);
}

TEST_F(ObjectMethodsTest, ObjectArraysFillFromGroupsAndActOnTheirLeadObject)
{
    _OBJECT* a = make(kSoldier);
    _OBJECT* b = make(kSoldier);
    _OBJECT* c = make(kSoldier);
    ASSERT_TRUE(a && b && c);
    b->lLockedForThreadId = 9;
    // The array two starts with an empty element, so its group command has to get past that to
    // reach c. In the expected list, createFromCmdGroup answers 0 for a squad of two, and 1 with
    // an emptied array for no object.
    ASSERT_TRUE(run("array.object one; one.add(obj(1)); array.object two; two.add(0); two.add(obj(2));"
                    "record(two.groupTo(one)); array.object squad; object lead; lead = obj(1); object nobody; nobody = 0;"
                    "record(squad.createFromCmdGroup(lead)); record(squad.size); record(squad.createFromCmdGroup(nobody));"
                    "record(squad.size);"
                    "record(squad.getGlobalObject(" + std::to_string(a->sObjNr) + ")); record(squad[0] == obj(0));"
                    "record(squad.getGlobalObject(9000)); record(squad[0]);"
                    "record(one.unlock()); array.object none; record(none.unlock()); record(none.groupTo(one));"
                    "two.setActive(0);"))
        << script.getError();
    // getGlobalObject answers 1 even for the number 9000, which belongs to no object; only the
    // element reading 0 tells the difference. An empty array answers 0 to unlock and 1 to groupTo.
    EXPECT_EQ(ints(), (std::vector<int32_t>{0, 0, 2, 1, 0, 1, 1, 1, 0, 1, 0, 1}));
    EXPECT_EQ(b->hSquad, c->hSquad);
    EXPECT_EQ(b->lLockedForThreadId, 0);
    EXPECT_TRUE(c->lObjAttribs3 & kAttr3Inactive);
    EXPECT_FALSE(b->lObjAttribs3 & kAttr3Inactive);
}

TEST_F(ObjectMethodsTest, ObjectListsCollectASquadByOpsIdOrAPartyAroundAPoint)
{
    _OBJECT* a = make(kSoldier);
    _OBJECT* b = make(kSoldier);
    // Made with create(), so it has no script index. It belongs to party 2 and is there to
    // separate a search for one party from a search over every party.
    _OBJECT* enemy = create(kSoldier, 2);
    ASSERT_TRUE(a && b && enemy);
    ASSERT_TRUE(run("array.object one; one.add(obj(0)); array.object two; two.add(obj(1)); two.groupTo(one);"))
        << script.getError();
    ASSERT_EQ(a->hSquad, b->hSquad);
    const int32_t key = a->sOpsId;
    // The list finds its squad by looking up the opsid, so the key must be entered in the index
    // first. Entering a alone is enough: b is reached through the squad.
    world().opsIds.insert(key, a);
    // By opsid, b is left out while inactive (size 1) unless the second argument is 1 (size 2).
    // The search around a point counts it without such an argument, giving 2 for party 1 and 3
    // with the enemy.
    b->lObjAttribs3 |= kAttr3Inactive;
    const std::string k = std::to_string(key);
    // 0x80000002: party 1; 0x80000001: every party.
    ASSERT_TRUE(run("olss l; l.create(" + k + "); record(l.size()); record(l.getObject(0) == obj(0)); record(l.getObject(1));"
                    "l.create(" + k + ", 1); record(l.size()); l.create(12345); record(l.size());"
                    "l.create(-2147483646, 300, 400, 50); record(l.size()); l.create(-2147483647, 300, 400, 50);"
                    "record(l.size()); olss m; m.create(" + k + "); record(m.add(l)); record(l.lock()); record(l.unlock());"
                    "record(l.unlock());"))
        << script.getError();
    // The 4 is the one entry of m plus the three of l: add keeps duplicates, since a is in both
    // lists. A second unlock finds nothing left to release and answers 0.
    EXPECT_EQ(ints(), (std::vector<int32_t>{1, 1, 0, 2, 0, 2, 3, 4, 1, 1, 0}));
}

TEST_F(ObjectMethodsTest, ObjectListsKeepOneEntryPerOpsIdAndRoundTripTheirSavedForm)
{
    _OBJECT* o1 = make(kSoldier);
    _OBJECT* o2 = make(kSoldier);
    _OBJECT* o3 = make(kSoldier);
    ASSERT_TRUE(o1 && o2 && o3);
    o1->sOpsId = 7;
    o2->sOpsId = 3;
    o3->sOpsId = 7;
    CScriptVarOLSS list;
    for (const _OBJECT* object : {o1, o2, o3})
        ASSERT_TRUE(list.add(object));
    list.disambiguateOpsIds();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.objectAt(0), o2);
    // Only the opsid is compared, as either o1 or o3 may be the one that stays. The list is now
    // ordered by opsid, 3 before 7, although 7 was added first.
    EXPECT_EQ(list.objectAt(1)->sOpsId, 7);
    EXPECT_EQ(list.objectAt(2), nullptr);

    _datastream stream(CScriptVarOLSS::kSavedSize + 8);
    ASSERT_TRUE(list.save(stream));
    // The saved form has a fixed length: 65540 bytes are written for just two entries.
    EXPECT_EQ(stream.getSize(), 65540);
    // Reading has to start at the beginning again, not behind the bytes just written.
    stream.rewind();
    CScriptVarOLSS loaded;
    ASSERT_TRUE(loaded.load(stream));
    EXPECT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded.objectAt(0), o2);
    EXPECT_EQ(loaded.objectAt(1), list.objectAt(1));
}

TEST_F(ObjectMethodsTest, LabResearchUpgradeQueuesAPaidUpgradeOnce)
{
    beHost();
    _OBJECT* lab = make(kLab);
    ASSERT_TRUE(lab);
    lab->sResNetIndex = 1;
    ASSERT_TRUE(setNetworkStock(1, _PRICE(30.0f, 0.0f, 15.0f, 0.0f)));  // affords one tank's price
    EXPECT_EQ(call("labResearchUpgrade", lab, {kTank}).result, 1);
    EXPECT_EQ(upgradeQueuePosition(g_parties[1], kTank), 0);
    // One tank's price, 20 and 10, is taken from 30 and 15. The rest would not pay for a second
    // one, but the next call is refused already because the upgrade is queued.
    EXPECT_EQ(resNetworks().network(1)->stock, _PRICE(10.0f, 0.0f, 5.0f, 0.0f));
    EXPECT_EQ(count(NETMSG_NW_UPDATE), 1);
    EXPECT_EQ(call("labResearchUpgrade", lab, {kTank}).result, 0) << "queued already";
    EXPECT_EQ(call("labResearchUpgrade", lab, {kMedic}).result, 1) << "a free upgrade";
    ASSERT_TRUE(setNetworkStock(1, _PRICE()));
    EXPECT_EQ(call("labResearchUpgrade", lab, {kFactory}).result, 1) << "price 0";
    // Without emptying the queue the last call would be refused as queued already, and the check
    // would say nothing about the missing money.
    g_parties[1].upgradeQueue.fill(0);
    EXPECT_EQ(call("labResearchUpgrade", lab, {kTank}).result, 0) << "the network cannot pay";
}

}  // namespace
}  // namespace zq
