// Tests of the order path overlay: a lone NOP draws nothing, the dots between two destinations,
// the highlight from the hovered command on, and the dotted line itself.
#include "hud/commandpath.h"
#include "behaviour/tests/cmdlisttestworld.h"
#include "behaviour/tests/minimaptestworld.h"
#include "commands/orders/groupcmdutils.h"
#include "objects/orders/commandlists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zq;

namespace {

class CommandPathTest : public test::CmdListWorldTest {
protected:
    void SetUp() override
    {
        CmdListWorldTest::SetUp();
        pipe.install();
        forgetCommandPathSprites();
        pipe.addNamedList("GUI_DestinationDots", 4);
        pipe.addNamedList("GUI_Cursors", 4);
    }
    void TearDown() override
    {
        setMouseMapPositionSource(nullptr);
        forgetCommandPathSprites();
        pipe.uninstall();
        CmdListWorldTest::TearDown();
    }
    // A destination command to (x, y), its patrol point there as well.
    _GROUPCMD* destination(_OBJECT* object, int32_t x, int32_t y)
    {
        _GROUPCMD* cmd = add(object, GROUPCMD_GO, {0, 0, 0, 90}, kCmdHasDestination | kCmdMovesThere);
        cmd->lDestX = x;
        cmd->lDestY = y;
        cmd->lPatrolX = x;
        cmd->lPatrolY = y;
        return cmd;
    }
    std::vector<std::string> drawn(_OBJECT* object)
    {
        return pipe.record([&] { drawCommandPath(object); });
    }
    static int32_t count(const std::vector<std::string>& lines, const std::string& prefix)
    {
        return int32_t(std::count_if(lines.begin(), lines.end(),
                                     [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }

    test::PipeWorld pipe;
};

TEST_F(CommandPathTest, ALoneNopDrawsNothing)
{
    _OBJECT* unit = create(test::kSoldier, 1, 300, 400);
    _GROUPCMD* nop = add(unit, GROUPCMD_NOP);
    unit->hCurrentCmd = cmdListOf(unit)->hFirst;
    ASSERT_EQ(groupCmdOf(unit->hCurrentCmd), nop);
    EXPECT_TRUE(drawn(unit).empty());
}

TEST_F(CommandPathTest, TwoDestinationsAHundredApartAreJoinedBySixDots)
{
    // The view is at the origin: a point is drawn 20 up and left of itself.
    _OBJECT* unit = create(test::kSoldier, 1, 300, 400);
    const float ux = objectMapX(*unit), uy = objectMapY(*unit);
    destination(unit, int32_t(ux), int32_t(uy));
    destination(unit, int32_t(ux) + 100, int32_t(uy));
    const std::vector<std::string> lines = drawn(unit);
    // The first destination is where the unit stands: one dot of each kind; then six.
    EXPECT_EQ(count(lines, "sprite GUI_DestinationDots.0"), 1 + 6);
    EXPECT_EQ(count(lines, "sprite GUI_DestinationDots.1"), 1 + 6);
    EXPECT_EQ(count(lines, "sprite GUI_DestinationDots.2"), 2);
    const std::string first = "sprite GUI_DestinationDots.0 at " + std::to_string(int32_t(ux) + 100 - 20) + "," +
                              std::to_string(int32_t(uy) - 20);
    EXPECT_EQ(count(lines, first), 1);
}

TEST_F(CommandPathTest, HoveringTheThirdOfFiveHighlightsTheThirdToTheFifth)
{
    _OBJECT* unit = create(test::kSoldier, 1, 300, 400);
    unit->lObjAttribs2 |= 1u << 8;
    const int32_t x = int32_t(objectMapX(*unit)), y = int32_t(objectMapY(*unit));
    for (int32_t i = 1; i <= 5; ++i)
        destination(unit, x + 200 * i, y);
    static int32_t hoverX = 0, hoverY = 0;
    hoverX = x + 600;
    hoverY = y;
    setMouseMapPositionSource([](int32_t& mx, int32_t& my) { return mx = hoverX, my = hoverY, true; });
    const std::vector<std::string> lines = drawn(unit);
    // The second pass of each path: the grey of a highlighted path, else the party colour blended.
    int32_t highlighted = 0, plain = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != "blend 4")
            continue;
        (lines[i + 1] == "colour FF808080" ? highlighted : plain) += 1;
    }
    // Three highlighted paths, two plain ones, and the closing line back to the hovered point.
    EXPECT_EQ(plain, 2);
    EXPECT_EQ(highlighted, 3 + 1);
}

}  // namespace
