// The script functions over probes: probeobject.create, getDmgReceiving and calcValue, the quick
// path check and the suicide figure; values a call cannot use give null, 0 or (0, 0, 0) and an
// error naming the value, and make nothing.
#include <gtest/gtest.h>

#include "behaviour/weapons/probeobjects.h"
#include "map/level/levelcalls.h"
#include "objects/tests/grouptestworld.h"
#include "scriptif/classes/scriptvarpathobject.h"
#include "scriptif/classes/scriptvarprobeobject.h"
#include "objects/world/sectors.h"
#include "zqgen_lib/diagnostics/log.h"
#include "zqgen_lib/io/datastream.h"
#include "scriptif/classes/scriptvarpoint2d.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/support/objecthandles.h"
#include "scriptif/tests/scriptrecorder.h"
#include "scriptif/tests/scriptunits.h"

#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace zq {
namespace {

// Tests probe and path variables in two ways: as whole scripts, and through call(), which hands a
// command's callback a hand-made line and returns what it left there. A create or path request
// plants a hidden object in the world and the variable keeps a reference to it. The next request
// or the variable's end marks that object deleted, and a sweep releases it later. The map size is
// global and decides which points are accepted, so the fixture sets it first and restores it at
// the end.
constexpr int16_t kProbeType = 13;
constexpr int16_t kFlyer = 321;
constexpr int16_t kGun = 40;
constexpr int16_t kStatic = 20;  // a building with a push circle of 30

class ProbeFunctionsTest : public test::GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        savedMap = g_mapPixelSize;
        // Points are checked against this size, so x runs from 0 to 4095 and 4096 is the first
        // value off the map.
        g_mapPixelSize = {4096, 4096};
        // The flyer's row names the gun's row, so a probe of that type has a weapon to work with.
        // Column 98 sets the flyer, at 3, apart from the two types at 5.
        test::TypeTable()
            .set(kProbeType, 98, {5})
            .set(kFlyer, 98, {3})
            .set(kFlyer, 3, {kGun})
            .set(kGun, 98, {2})
            .set(kGun, 128, {10, 1000, 1})
            .set(348, 346, {7})
            .set(kStatic, 98, {5})
            .set(kStatic, 441, {30})
            .load();
        scriptRecord().clear();
        script.commands.add("unit", cmdScriptTestUnit, false);
    }
    void TearDown() override
    {
        scriptTestUnits().clear();
        // Other tests read the same global map size, so the value found in SetUp is put back.
        g_mapPixelSize = savedMap;
        GroupWorldTest::TearDown();
    }

    // Holds what the script line carried after the callback. goesOn is the callback's own return:
    // false stops the script, true lets it continue even if the call achieved nothing.
    struct Answer {
        int32_t result = 0;
        float floatResult = 0.0f;
        bool goesOn = false;
        std::string error;
    };
    using Arg = std::variant<int32_t, float>;
    // Bypasses the script parser, so a test can pass values such as NaN or infinity and see the
    // result, the error and the return value separately.
    Answer call(const char* name, CScriptVar* receiver, std::initializer_list<Arg> args)
    {
        const ScriptCommandCallback callback = script.commands.getCallback(script.commands.find(name));
        EXPECT_TRUE(callback) << name;
        // EXPECT_TRUE reports a missing command but does not leave the function, so this return
        // keeps an empty callback from being called.
        if (!callback)
            return {};
        CScriptLine line;
        // The held type of each argument is kept, so a command sees integers and floats as a
        // script would pass them.
        for (const Arg& arg : args) {
            if (std::holds_alternative<float>(arg))
                line.addParam(new CScriptParamValue(std::get<float>(arg)));
            else
                line.addParam(new CScriptParamValue(std::get<int32_t>(arg)));
        }
        // A marker that no test expects: a result of 0 afterwards was set by the command and is
        // not just an untouched line.
        line.setResult(77);
        Answer answer;
        answer.goesOn = callback(receiver, &script, &line, SCRIPT_OP_RUN);
        answer.result = line.getResult();
        answer.floatResult = line.getFloatResult();
        answer.error = line.getError();
        return answer;
    }
    // Objects marked deleted are still counted here until a sweep takes them out of the list.
    int32_t usedObjects() { return world().mainUsed.lObjectCnt; }

    MapPixelSize savedMap;
    CScriptIG script;
};

TEST_F(ProbeFunctionsTest, AScriptPlantsAProbeAndAsksItsDamageAndValue)
{
    // The script reaches this flyer as unit(0). It is of the probe's own party and stands 600
    // below it.
    scriptTestUnits().push_back(create(kFlyer, 1, 1000, 1600));
    ASSERT_TRUE(runScriptText(script, "probeobject p; p.create(321, 1, 1000, 1000, 0); record(p);"
                                      "record(p.getDmgReceiving(321, 0)); record(p.getDmgDealing());"
                                      "array.object none; object u; u = unit(0);"
                                      "record(p.calcValue(u, 0, 0.0, none, 0.0, 0.0, 0.0, 0));"
                                      "record(p.fValue); record(p.sBestGroup); record(p.sBestOpsId);"
                                      "record(p.x); record(p.y);"
                                      "record(mode::getSquadSuicideDps(348, 1, 3));"
                                      "record(mode::getSquadSuicideDps(-2, 1, 3)); record(mode::getSquadSuicideDps(348, 2, 3));"))
        << script.getError();
    const ScriptRecord& r = scriptRecord();
    // Each record() adds an entry to both the integer and the float list, so one index names the
    // same call in either of them.
    ASSERT_EQ(r.ints.size(), 12u);
    _OBJECT* probe = objectFromHandle(uint32_t(r.ints[0]));
    ASSERT_NE(probe, nullptr);
    EXPECT_TRUE(isThreatProbe(probe));
    EXPECT_FLOAT_EQ(r.floats[1], 0.0f);
    EXPECT_FLOAT_EQ(r.floats[2], 0.0f);
    // This is calcValue's own answer; the figures it works out are left in the variable's members,
    // which the script records next.
    EXPECT_EQ(r.ints[3], 0);
    // No threat, no target, the fixed travel time without involatility, a clear line: 500.
    EXPECT_FLOAT_EQ(r.floats[4], 500.0f);
    // With no target found the best group is 0 and the best opsid is -1.
    EXPECT_EQ(r.ints[5], 0);
    EXPECT_EQ(r.ints[6], -1);
    // The probe's position is kept in fractions and the script gets it cut to whole pixels.
    EXPECT_EQ(r.ints[7], int32_t(probe->fSubX));
    EXPECT_EQ(r.ints[8], int32_t(probe->fSubY));
    // Row 348 carries the figure 7, and a squad of three gives 7 x 3 = 21.
    EXPECT_FLOAT_EQ(r.floats[9], 21.0f);
    // No row, or another mode than 1: no figure, and the script goes on.
    EXPECT_FLOAT_EQ(r.floats[10], 0.0f);
    EXPECT_FLOAT_EQ(r.floats[11], 0.0f);
}

TEST_F(ProbeFunctionsTest, CallsThatCannotPlantAProbeLeaveTheVariableWithoutOneAndMakeNothing)
{
    const int32_t before = usedObjects();
    const struct {
        const char* name;
        std::initializer_list<Arg> args;
    } cases[] = {
        {"a type that is no row", {999, 1, 1000, 1000, 0}},
        {"a negative type", {-3, 1, 1000, 1000, 0}},
        {"party 9", {int32_t(kFlyer), 9, 1000, 1000, 0}},
        {"party -1", {int32_t(kFlyer), -1, 1000, 1000, 0}},
        {"off the map", {int32_t(kFlyer), 1, 4096, 10, 0}},
        {"above the map", {int32_t(kFlyer), 1, 10, -5, 0}},
    };
    for (const auto& c : cases) {
        // A new variable for each case, so that a probe from an earlier one cannot hide a wrong
        // result.
        CScriptVarProbeObject receiver;
        const Answer answer = call("probeobject.create", &receiver, c.args);
        // A refused create is no script error: the script continues and has to test the variable
        // itself.
        EXPECT_TRUE(answer.goesOn) << c.name;
        EXPECT_EQ(receiver.getValue(), 0) << c.name;
        EXPECT_EQ(receiver.getMemberValue(CScriptVarProbeObject::M_X), 0) << c.name;
    }
    EXPECT_EQ(usedObjects(), before) << "nothing is made";
    // Figures that are no finite numbers evaluate nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The variable gets a live probe and the handle below names a real unit, so the zeros that
    // follow can come from nothing but the bad figures.
    CScriptVarProbeObject planted;
    ASSERT_TRUE(call("probeobject.create", &planted, {int32_t(kFlyer), 1, 1000, 1000, 0}).goesOn);
    ASSERT_NE(planted.live(), nullptr);
    const int32_t handle = objectToHandle(create(kFlyer, 1, 1000, 1600));
    // Each row spoils one float parameter, the third, fifth or seventh, and keeps the others
    // usable, so each check is met on its own.
    for (std::initializer_list<Arg> args : {std::initializer_list<Arg>{handle, 0, nan, 0, 0.0f, 0.0f, 0.0f, 0},
                                            std::initializer_list<Arg>{handle, 0, 1.0f, 0, inf, 0.0f, 0.0f, 0},
                                            std::initializer_list<Arg>{handle, 0, 1.0f, 0, 0.0f, 0.0f, -inf, 0}}) {
        // Values other than zero are put in first, to show that a refused calculation clears the
        // old figures instead of leaving them to be taken for new ones.
        planted.fValue = 3.0f;
        planted.sBestOpsId = 4;
        const Answer answer = call("probeobject.calcValue", &planted, args);
        EXPECT_TRUE(answer.goesOn);
        EXPECT_EQ(answer.result, 0);
        EXPECT_EQ(planted.fValue, 0.0f);
        // A refused calculation leaves 0 here, whereas one that ran and found no target leaves -1.
        EXPECT_EQ(planted.sBestOpsId, 0);
    }
    const struct {
        const char* name;
        std::initializer_list<Arg> args;
        const char* error;
    } refused[] = {
        {"pathobject.path_fastCheck", {packPoint2D(10, 10), packPoint2D(20, 20), 999}, "type 999 is no row"},
        {"pathobject.path_fastCheck", {packPoint2D(-3, 10), packPoint2D(20, 20), kFlyer}, "point (-3, 10) is off the map"},
    };
    // Unlike a refused create, these calls stop the script, and the error has to hold both the
    // command's name and the bad value. The receiver is null because the path check works without
    // a variable.
    for (const auto& c : refused) {
        const Answer answer = call(c.name, nullptr, c.args);
        EXPECT_FALSE(answer.goesOn) << c.name << " " << c.error;
        EXPECT_EQ(answer.result, 0) << c.name << " " << c.error;
        EXPECT_NE(answer.error.find(c.name), std::string::npos) << answer.error;
        EXPECT_NE(answer.error.find(c.error), std::string::npos) << answer.error;
    }
}

TEST_F(ProbeFunctionsTest, WithoutAProbeOrAnObjectTheAnswersAreZero)
{
    CScriptVarProbeObject empty;
    const Answer damage = call("probeobject.getDmgReceiving", &empty, {int32_t(kFlyer), 0});
    EXPECT_TRUE(damage.goesOn);
    EXPECT_FLOAT_EQ(damage.floatResult, 0.0f);
    const Answer value = call("probeobject.calcValue", &empty, {0, 0, 0.0f, 0, 0.0f, 0.0f, 0.0f, 0});
    EXPECT_TRUE(value.goesOn);
    EXPECT_EQ(value.result, 0);
    // The position members write through to the probe, so without one the write is refused.
    EXPECT_FALSE(empty.setMemberValue(CScriptVarProbeObject::M_X, 5)) << "no probe to move";
    // No path sectors are built: no type finds a way.
    const Answer path = call("pathobject.path_fastCheck", nullptr, {packPoint2D(10, 10), packPoint2D(20, 20), int32_t(kFlyer)});
    EXPECT_TRUE(path.goesOn);
    EXPECT_EQ(path.result, 0);
}

TEST_F(ProbeFunctionsTest, NoProbeIsPlantedWhereAnObjectOfThePartyStands)
{
    _OBJECT* building = create(kStatic, 1, 1000, 1000);
    ASSERT_NE(building, nullptr);
    // The building has to be entered in the sectors for the check around the planting point to
    // find it.
    opsIdSectorsInsertObject(objectWorld().osectors, building);
    CScriptVarProbeObject receiver;
    const int32_t before = usedObjects();
    EXPECT_TRUE(call("probeobject.create", &receiver, {int32_t(kFlyer), 1, 1000, 1000, 0}).goesOn);
    EXPECT_EQ(receiver.live(), nullptr);
    EXPECT_EQ(usedObjects(), before);
    // The same variable and type succeed 400 pixels further right, well outside the building's
    // push circle of 30, so the place alone was the reason for the refusal.
    EXPECT_TRUE(call("probeobject.create", &receiver, {int32_t(kFlyer), 1, 1400, 1000, 0}).goesOn);
    EXPECT_NE(receiver.live(), nullptr);
}

TEST_F(ProbeFunctionsTest, ABuildingTypeIsReportedAndStillPlanted)
{
    CScriptVarProbeObject receiver;
    EXPECT_TRUE(call("probeobject.create", &receiver, {int32_t(kProbeType), 1, 1000, 1000, 0}).goesOn);
    // Type 13 has class 5 in the table and not the flyer's 3. That is reported in the error text
    // but does not prevent the planting.
    EXPECT_NE(receiver.live(), nullptr);
    EXPECT_STREQ(getLastErrorText().text(),
                 "probe object requested with non mobile-unit-group: 13, get rid of that. will cause problems. ");
}

TEST_F(ProbeFunctionsTest, AProbeIsFinishedByTheNextCreateAndByTheVariablesEndAndSweptThen)
{
    // Declared outside the block so that the object can still be looked at after the variable has
    // ended.
    _OBJECT* first = nullptr;
    {
        CScriptVarProbeObject receiver;
        ASSERT_TRUE(call("probeobject.create", &receiver, {int32_t(kFlyer), 1, 1000, 1000, 0}).goesOn);
        first = receiver.live();
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(call("probeobject.create", &receiver, {int32_t(kFlyer), 1, 1500, 1000, 0}).goesOn);
        // The old probe is marked and not freed, so the pointer may still be read here.
        EXPECT_EQ(first->bDeleted, 1);
        _OBJECT* second = receiver.live();
        ASSERT_NE(second, nullptr);
        EXPECT_NE(second, first);
        // Moving the probe through its members.
        EXPECT_TRUE(receiver.setMemberValue(CScriptVarProbeObject::M_X, 1400));
        EXPECT_EQ(receiver.getMemberValue(CScriptVarProbeObject::M_X), 1400);
        // The calculated figures can be read by a script but not written through the members.
        EXPECT_FALSE(receiver.setMemberValue(CScriptVarProbeObject::M_FVALUE, 1));
        // Hands the second probe to the check after the block, where the variable's end must have
        // marked it.
        first = second;
    }
    EXPECT_EQ(first->bDeleted, 1);
    const int32_t before = usedObjects();
    sweep();
    // Both probes were still counted in before: marking does not lower the count, the sweep does.
    EXPECT_EQ(usedObjects(), before - 2);
}

TEST_F(ProbeFunctionsTest, AProbeVariableKeepsItsReferenceAndFiguresThroughItsSavedForm)
{
    CScriptVarProbeObject saved;
    ASSERT_TRUE(call("probeobject.create", &saved, {int32_t(kFlyer), 1, 1000, 1000, 0}).goesOn);
    saved.fValue = 12.5f;
    // Too large for 16 bits: saved in two bytes it would come back as 70001 - 65536 = 4465.
    saved.sBestOpsId = 70001;
    saved.sBestGroup = 7;
    _datastream stream(64);
    ASSERT_TRUE(saved.save(stream));
    // Eight bytes for the reference, four each for fValue and sBestOpsId and two for sBestGroup,
    // 18 together. A change of a member's width changes the saved form.
    EXPECT_EQ(stream.getSize(), 8 + 4 + 4 + 2);
    // Loading reads from the stream's current position, which stands at the end after the save.
    stream.seek(0);
    CScriptVarProbeObject loaded;
    ASSERT_TRUE(loaded.load(stream));
    EXPECT_EQ(loaded.live(), saved.live());
    EXPECT_EQ(loaded.fValue, 12.5f);
    EXPECT_EQ(loaded.sBestOpsId, 70001);
    EXPECT_EQ(loaded.sBestGroup, 7);
    // Without this both variables would finish the same probe when the test ends.
    loaded.probe = _REFOBJ{};  // one variable owns the probe
    // Twelve of the 18 bytes hold the reference and one figure, so the load runs out of data and
    // has to report failure.
    _datastream shortForm(stream.getData(), 12);
    CScriptVarProbeObject untouched;
    EXPECT_FALSE(untouched.load(shortForm));
}

TEST_F(ProbeFunctionsTest, APathRequestPlantsAHiddenProbeThatWaitsForTheRouteServer)
{
    CScriptVarPathObject path;
    // Any argument 0: no probe.
    for (std::initializer_list<Arg> args :
         {std::initializer_list<Arg>{int32_t(kFlyer), 0, 1000, 2000, 1000}, std::initializer_list<Arg>{0, 1000, 1000, 2000, 1000},
          std::initializer_list<Arg>{int32_t(kFlyer), 1000, 1000, 2000, 0}, std::initializer_list<Arg>{999, 1000, 1000, 2000, 1000}}) {
        EXPECT_TRUE(call("pathobject.path_request", &path, args).goesOn);
        EXPECT_EQ(path.live(), nullptr);
        // -1 stands for no probe at all and differs from the 0 of a request that is waiting, so a
        // script can tell a refused request from a slow one.
        EXPECT_EQ(call("pathobject.path_getState", &path, {}).result, -1);
        EXPECT_EQ(call("pathobject.path_getLength", &path, {}).result, 0);
        EXPECT_EQ(call("pathobject.path_getPos", &path, {10}).result, 0);
    }
    // The same type and points as in the refused rows, now without a zero, so the request is
    // accepted.
    ASSERT_TRUE(call("pathobject.path_request", &path, {int32_t(kFlyer), 1000, 1000, 2000, 1000}).goesOn);
    _OBJECT* first = path.live();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->lObjAttribs3 & kAttr3Inactive, 0u) << "off the map";
    EXPECT_NE(first->lObjAttribs4 & (1u << 22), 0u);
    EXPECT_NE(first->lObjAttribs4 & kAttr4Probe, 0u);
    EXPECT_EQ(call("pathobject.path_getState", &path, {}).result, 0) << "the route server has not served it yet";
    // A new request replaces the old one: the first probe is marked deleted and the variable
    // refers to another.
    ASSERT_TRUE(call("pathobject.path_request", &path, {int32_t(kFlyer), 1000, 1200, 2000, 1000}).goesOn);
    EXPECT_EQ(first->bDeleted, 1);
    EXPECT_NE(path.live(), first);
    _datastream stream(16);
    ASSERT_TRUE(path.save(stream));
    // Just the eight-byte reference is saved; the variable writes no route data of its own.
    EXPECT_EQ(stream.getSize(), 8);
}

}  // namespace
}  // namespace zq
