// The math script functions against the tables and the spiral they read, and the debug shapes'
// effect parameters, packed unsigned, with nothing made for a negative line end.
#include <gtest/gtest.h>

#include "commands/gameshell.h"
#include "commands/tests/fakeshell.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectptrs.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/tests/scriptrecorder.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/geometry/geometry.h"
#include "zqgen_lib/tests/capturelog.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace zq {
namespace {

class DebugDrawFunctions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sine and cosine functions read these tables, and the test takes an expected value
        // straight from dirX360, so they must be filled before a script runs.
        fillDirectionTables();
        scriptRecord().clear();
        test::CapturedLog::clear();
        // The hook is shared by the whole program. It is set after the old lines are cleared and
        // taken out again in TearDown, so a test reads just the calls made during its own run.
        setLogOutputHook(&test::CapturedLog::hook);
    }
    void TearDown() override { setLogOutputHook(nullptr); }

    void run(const char* text)
    {
        // Each run gets a new script, so no variable carries over, while the shared record keeps
        // growing until the next SetUp.
        CScriptIG script;
        ASSERT_TRUE(runScriptText(script, text)) << script.getError();
    }
    static const std::vector<float>& floats() { return scriptRecord().floats; }
    static const std::vector<int32_t>& ints() { return scriptRecord().ints; }
};

TEST_F(DebugDrawFunctions, MathReadsTheTablesAndTheSpiral)
{
    // Angles outside 0 to 359 wrap round: -90 reads entry 270 and 450 acts as 90. The angle
    // functions count against a y axis that points down, so (0, 1) gives 270 and (0, -1) gives 90,
    // while the null vector answers 269. With no arguments min and max answer 0, and a factor of
    // 0.5 between 10 and 20 gives 15.
    run("record(math::sin(-90)); record(math::sin(180)); record(math::cos(90)); record(math::cos(-360));"
        "record(math::sin(450));"
        "record(math::angle(0, 0)); record(math::angle(1, 0)); record(math::angle(0, 1)); record(math::angle(0, -1));"
        "record(min(3, 2.5, 7)); record(max(3, 2.5, 7)); record(max()); record(min());"
        "record(math::distance(3, 4)); record(sqrt(2.25)); record(math::sqrt(16));"
        "record(transfunc::get(10, 20, 0.5, 0));");
    // In the order of the calls above. The first value is the table's own entry instead of -1,
    // which ties the function to the table.
    const std::vector<float> expected = {dirX360[270], 0.0f, 0.0f, 1.0f, 1.0f, 269.0f, 0.0f, 270.0f, 90.0f,
                                         2.5f, 7.0f, 0.0f, 0.0f, 5.0f, 1.5f, 4.0f, 15.0f};
    ASSERT_EQ(floats().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(floats()[i], expected[i]) << "value " << i;
    // EXPECT_FLOAT_EQ accepts a few units in the last place; this asks for equality, which a sine
    // computed from a rounded pi would miss.
    EXPECT_EQ(floats()[1], 0.0f) << "sine 180 is exactly 0";
    // Whole results such as 4 for the root of 16, and the 0 of an empty max, must be floats too,
    // not integers that happen to compare equal.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(scriptRecord().isFloat[i]) << "value " << i;
}

TEST_F(DebugDrawFunctions, CircularXYPacksDxHighAndDyLowAndAnswersTheOriginOutsideTheSpiral)
{
    // Index 0 is the origin itself; 2048 and -1 lie outside the spiral and give the same 0, so a
    // caller cannot tell them apart by the result.
    run("record(circularXY(0)); record(circularXY(1)); record(circularXY(9)); record(circularXY(2048));"
        "record(circularXY(-1)); int r; r = rand(); record(r >= 0 && r <= 32767);");
    const int16_t* one = getSpiralOffsets(1);
    const int32_t oneDx = one[0], oneDy = one[1];
    const int16_t* nine = getSpiralOffsets(9);
    const int32_t nineDx = nine[0], nineDy = nine[1];
    // Each offset is cut to 16 bits before the halves are joined; otherwise the sign bits of a
    // negative dy would overwrite dx. For dx 1 and dy -1 the result is 0x0001FFFF, or 131071.
    const auto packed = [](int32_t dx, int32_t dy) { return int32_t(uint32_t(uint16_t(dx)) << 16 | uint16_t(dy)); };
    EXPECT_EQ(ints(), (std::vector<int32_t>{0, packed(oneDx, oneDy), packed(nineDx, nineDy), 0, 0, 1}));
}

// The effect calls as the spawner logs them: code, x, y and the parameter.
TEST_F(DebugDrawFunctions, ShapesPackTheirParametersUnsigned)
{
    // Seven calls but five effects: the lines with an end at -1 or -4 make nothing. The first
    // circle leaves out its last argument and gets 1 in the low bits, the second passes 0.
    run("dbgAddRectObject(10, 20, 5, 3);"
        "dbgAddFrameObject(10, 20, 5, 3);"
        "dbgAddLineObject(1, 2, 300, 400, 18);"
        "dbgAddLineObject(1, 2, -1, 400, 2);"
        "dbgAddLineObject(1, 2, 300, -4, 2);"
        "dbgAddCircleObject(5, 6, 40, 6);"
        "dbgAddCircleObject(5, 6, 8192, 6, 0);");
    // The parameter is built unsigned but printed signed, as in the log. The circle with 8192
    // needs this: 8192 << 18 sets bit 31, so its text shows a negative number.
    const auto line = [](uint32_t code, int32_t x, int32_t y, uint32_t param) {
        char text[96];
        std::snprintf(text, sizeof text, "addOtao 0x%04X %d %d %d\n", code, x, y, int32_t(param));
        return std::string(text);
    };
    // The rectangle's parameter works out as 5 + 256 * 192003 = 49152773. A line keeps its end's x
    // from bit 18 up, y in bits 4 to 17 and the last argument in the low four bits, so 18 (binary
    // 10010) arrives as 2.
    const std::string expected = line(0x8002, 10, 20, 5 + 256 * (3 + 192000)) +
                                 line(0x8004, 10, 20, 5 + 256 * (3 + 64000)) +
                                 line(0x8006, 1, 2, (300u << 18) | (400u << 4) | 2) +
                                 line(0x800D, 5, 6, (40u << 18) | (6u << 4) | 1) +
                                 line(0x800D, 5, 6, (8192u << 18) | (6u << 4) | 0);
    std::string calls;
    for (const std::string& call : test::CapturedLog::calls()) {
        // A match at position 0 means the line starts with "addOtao"; other logged calls are
        // skipped. Joining the rest also makes their order part of the check.
        if (call.rfind("addOtao", 0) == 0)
            calls += call;
    }
    EXPECT_EQ(calls, expected);
}

// The selection faces the mouse: straight toward +x is direction 8 of 32, toward +y 0, and the
// mouse on the object itself leaves direction 0.
class DebugDirections : public test::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        fillDirectionTables();
        installGameShell(&m_shell);
        test::TypeTable().set(1, 98, {3}).load();
    }
    void TearDown() override
    {
        installGameShell(nullptr);
        ObjectWorldTest::TearDown();
    }
    test::FakeShell m_shell;
};

TEST_F(DebugDirections, SetDirectionsTurnsTheSelectionTowardTheMouse)
{
    _OBJECT* unit = createMainObject(world(), 1, 1, 400, 300);
    _OBJECT* other = createMainObject(world(), 1, 1, 500, 200);
    ASSERT_TRUE(unit && other);
    // Joining the lock list is what selects the unit. The second object is left out on purpose, to
    // show that it does not turn.
    addToObjectPtrs(unit, &world().lockList);
    m_shell.gameView = {100, 50, 800, 600};
    // A screen point becomes a map point by adding the view's corner (100, 50), so each case
    // subtracts it. For a unit at map point 400, 300 the first mouse position is 500, 250, which
    // is map point 600, 300 and so straight toward +x. A quarter turn is 8 steps, and -x is
    // therefore 24.
    struct Case {
        int32_t mouseX, mouseY;
        int16_t direction;
    } cases[] = {{int32_t(objectMapX(*unit)) + 200 - 100, int32_t(objectMapY(*unit)) - 50, 8},
                 {int32_t(objectMapX(*unit)) - 100, int32_t(objectMapY(*unit)) + 300 - 50, 0},
                 {int32_t(objectMapX(*unit)) - 100 - 300, int32_t(objectMapY(*unit)) - 50, 24}};
    for (const Case& c : cases) {
        m_shell.mouseX = c.mouseX;
        m_shell.mouseY = c.mouseY;
        CScriptIG script;
        ASSERT_TRUE(runScriptText(script, "dbgSetDirections();")) << script.getError();
        EXPECT_EQ(unit->sDriveDirection, c.direction) << c.mouseX << "," << c.mouseY;
        EXPECT_EQ(unit->sAimDirection, c.direction);
    }
    // A newly made object supplies the starting direction to compare with, so the check does not
    // depend on what that value is.
    EXPECT_EQ(other->sDriveDirection, createMainObject(world(), 1, 1, 10, 10)->sDriveDirection)
        << "an object outside the selection keeps its direction";
}

}  // namespace
}  // namespace zq
