// The script functions over probes: probeobject.create, getDmgReceiving and calcValue, the quick
// path check and the suicide figure; values a call cannot use give null, 0 or (0, 0, 0) and an
// error naming the value, and make nothing.
#include <gtest/gtest.h>

#include "behaviour/weapons/probeobjects.h"
#include "map/level/levelcalls.h"
#include "objects/tests/grouptestworld.h"
#include "scriptif/classes/scriptvarprobeobject.h"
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

constexpr int16_t kProbeType = 13;
constexpr int16_t kFlyer = 321;
constexpr int16_t kGun = 40;

class ProbeFunctionsTest : public test::GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        savedMap = g_mapPixelSize;
        g_mapPixelSize = {4096, 4096};
        test::TypeTable()
            .set(kProbeType, 98, {5})
            .set(kFlyer, 98, {3})
            .set(kFlyer, 3, {kGun})
            .set(kGun, 98, {2})
            .set(kGun, 128, {10, 1000, 1})
            .set(348, 346, {7})
            .load();
        scriptRecord().clear();
        script.commands.add("unit", cmdScriptTestUnit, false);
    }
    void TearDown() override
    {
        scriptTestUnits().clear();
        g_mapPixelSize = savedMap;
        GroupWorldTest::TearDown();
    }

    struct Answer {
        int32_t result = 0;
        float floatResult = 0.0f;
        bool goesOn = false;
        std::string error;
    };
    using Arg = std::variant<int32_t, float>;
    Answer call(const char* name, CScriptVar* receiver, std::initializer_list<Arg> args)
    {
        const ScriptCommandCallback callback = script.commands.getCallback(script.commands.find(name));
        EXPECT_TRUE(callback) << name;
        if (!callback)
            return {};
        CScriptLine line;
        for (const Arg& arg : args) {
            if (std::holds_alternative<float>(arg))
                line.addParam(new CScriptParamValue(std::get<float>(arg)));
            else
                line.addParam(new CScriptParamValue(std::get<int32_t>(arg)));
        }
        line.setResult(77);
        Answer answer;
        answer.goesOn = callback(receiver, &script, &line, SCRIPT_OP_RUN);
        answer.result = line.getResult();
        answer.floatResult = line.getFloatResult();
        answer.error = line.getError();
        return answer;
    }
    int32_t usedObjects() { return world().mainUsed.lObjectCnt; }

    MapPixelSize savedMap;
    CScriptIG script;
};

TEST_F(ProbeFunctionsTest, AScriptPlantsAProbeAndAsksItsDamageAndValue)
{
    scriptTestUnits().push_back(create(kFlyer, 1, 1000, 1600));
    ASSERT_TRUE(runScriptText(script, "probeobject p; record(p.create(13, 1, 1000, 1000, 0));"
                                      "record(p.getDmgReceiving(321, 0));"
                                      "array.object none; record(p.calcValue(unit(0), 0, 0.0, none, 0.0, 0.0, 0.0, 0));"
                                      "record(p.targetType); record(p.targetKey);"
                                      "record(mode::getSquadSuicideDps(348, 1, 3));"))
        << script.getError();
    const ScriptRecord& r = scriptRecord();
    ASSERT_EQ(r.ints.size(), 6u);
    _OBJECT* probe = objectFromHandle(uint32_t(r.ints[0]));
    ASSERT_NE(probe, nullptr);
    EXPECT_TRUE(isThreatProbe(probe));
    EXPECT_FLOAT_EQ(r.floats[1], 0.0f);
    // No threat, no target, the fixed travel time without involatility, a clear line: 500.
    EXPECT_EQ(r.ints[2], 500);
    EXPECT_EQ(r.ints[3], 0);
    EXPECT_EQ(r.ints[4], -1);
    EXPECT_FLOAT_EQ(r.floats[5], 21.0f);
}

TEST_F(ProbeFunctionsTest, ValuesACallCannotUseGiveNothingAndAnErrorNamingThem)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    CScriptVarProbeObject planted;
    ASSERT_TRUE(call("probeobject.create", &planted, {13, 1, 1000, 1000, 0}).goesOn);
    _OBJECT* unit = create(kFlyer, 1, 1000, 1600);
    const int32_t handle = objectToHandle(unit);
    const int32_t before = usedObjects();
    const struct {
        const char* name;
        std::initializer_list<Arg> args;
        const char* error;
    } cases[] = {
        {"probeobject.create", {999, 1, 10, 10, 0}, "type 999 is no row"},
        {"probeobject.create", {13, 9, 10, 10, 0}, "party 9 is outside 0..8"},
        {"probeobject.create", {13, -1, 10, 10, 0}, "party -1 is outside 0..8"},
        {"probeobject.create", {13, 1, 4096, 10, 0}, "point (4096, 10) is off the map"},
        {"probeobject.create", {13, 1, 10, -5, 0}, "point (10, -5) is off the map"},
        {"probeobject.getDmgReceiving", {999, 0}, "type 999 is no row"},
        {"probeobject.calcValue", {handle, 0, nan, 0, 0.0f, 0.0f, 0.0f, 0}, "fSpeed nan is no finite number"},
        {"probeobject.calcValue", {handle, 0, 1.0f, 0, inf, 0.0f, 0.0f, 0}, "fInvolatility inf is no finite"},
        {"probeobject.calcValue", {handle, 0, 1.0f, 0, 0.0f, nan, 0.0f, 0}, "fLastPushForwardDx nan"},
        {"probeobject.calcValue", {handle, 0, 1.0f, 0, 0.0f, 0.0f, -inf, 0}, "fLastPushForwardDy -inf"},
        {"pathobject.path_fastCheck", {packPoint2D(10, 10), packPoint2D(20, 20), 999}, "type 999 is no row"},
        {"pathobject.path_fastCheck", {packPoint2D(-3, 10), packPoint2D(20, 20), kFlyer}, "point (-3, 10) is off the map"},
        {"mode::getSquadSuicideDps", {-2, 1, 3}, "type -2 is no row"},
    };
    for (const auto& c : cases) {
        CScriptVarProbeObject receiver;
        receiver.assign(planted.live());
        const Answer answer = call(c.name, &receiver, c.args);
        EXPECT_FALSE(answer.goesOn) << c.name << " " << c.error;
        EXPECT_EQ(answer.result, 0) << c.name << " " << c.error;
        EXPECT_NE(answer.error.find(c.name), std::string::npos) << answer.error;
        EXPECT_NE(answer.error.find(c.error), std::string::npos) << answer.error;
        EXPECT_EQ(receiver.targetType, 0);
        EXPECT_EQ(receiver.targetKey, 0);
    }
    EXPECT_EQ(usedObjects(), before) << "nothing is made";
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
    // No path sectors are built: no type finds a way.
    const Answer path = call("pathobject.path_fastCheck", nullptr, {packPoint2D(10, 10), packPoint2D(20, 20), int32_t(kFlyer)});
    EXPECT_TRUE(path.goesOn);
    EXPECT_EQ(path.result, 0);
}

}  // namespace
}  // namespace zq
