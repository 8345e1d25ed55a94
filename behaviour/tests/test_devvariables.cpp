// The developer variables by number: each at its width, flags as 0 or 1, numbers outside the table
// ignored; path smoothing is the move orders' own switch.
#include "behaviour/developer/devvariables.h"
#include "behaviour/events/eventservice.h"
#include "objects/records/object.h"
#include "objects/motion/moverequest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zq {
namespace {

// Writes developer variables by number and reads them back, covering narrowing, unknown numbers,
// side effects and the reset. The values live in the global g_devVars, except that path smoothing
// is kept in the move orders' settings and the event list switch also reaches the event service.
// Since this state outlives a test, the tests end with or include ResetDevVariables; assigning a
// fresh DevVariables does not stand in for it, as it leaves the smoothing switch alone.
TEST(DevVariables, SetAndGetByNumberAtTheirWidths)
{
    g_devVars = DevVariables{};
    EXPECT_EQ(GetDevVariable(0x226), 4) << "the draw flags start at 4";
    struct Case {
        int32_t number;
        int32_t set;
        int32_t get;
    };
    // Flags test the whole value before narrowing, so 256 reads as 1 although its low byte is 0.
    // Numbers are cut to their field: 0x18000 becomes -32768 in a signed 16-bit one, 0x102 becomes
    // 2 in a byte. Rows run in order, and the checks after the loop rely on the last value set.
    const Case cases[] = {
        {0x100, 0x12345678, 0x12345678}, {0x102, 0x1FF, 1},  {0x105, 1, 1},         {0x201, 256, 1},
        {0x204, 7, 1},                   {0x208, 1, 1},         {0x209, 1, 1},         {0x210, 1, 1},
        {0x212, 0x18000, -32768},        {0x213, 1, 1},         {0x215, 1, 1},         {0x21D, -1, -1},
        {0x221, 2, 2},                   {0x224, 1, 1},         {0x226, 0x1FFFF, 0xFFFF}, {0x227, -8, -8},
        {0x300, 4, 4},
        {kDbgNoDamage, 7, 1}, {kDbgNoDamage, 0, 0}, {kDbgDamageText, 3, 3}, {kDbgDamageText, -2, -2},
        {kDbgPathOverlay, 0x105, 1}, {kDbgPathSmoothing, 9, 1}, {kDbgPathSmoothing, 0, 0},
        {kDbgShapeTest, 0x10002, 2}, {kDbgHideShapes, 5, 1},
        {kDbgReferenceLines, 0x101, 1}, {kDbgObjectText, 1, 1}, {kDbgWeaponPoints, 2, 1},
        {kDbgThreadLocks, 1, 1}, {kDbgGfxPoints, 0x1FF, 1}, {kDbgCommandListLog, 0x101, 1}, {kDbgComputerPlayer, 0x102, 2},
        {0, 0x18001, -32767}, {1, 3, 3}, {2, -5, -5}, {4, 0x12345678, 0x12345678}, {5, 9, 1},
        {0x103, 2, 1}, {0x104, -1, 1}, {0x216, 4, 1}, {kDbgReloadMeshes, 2, 2}, {0x223, 7, 7},
        {kDbgGraphZoomX, 100, 100}, {kDbgGraphZoomY, 0, 0},
    };
    for (const Case& c : cases) {
        SetDevVariable(c.number, c.set);
        EXPECT_EQ(GetDevVariable(c.number), c.get) << std::hex << c.number;
    }
    EXPECT_EQ(g_devVars.statisticsOverlay, 2);
    EXPECT_EQ(g_devVars.sectorDump, 4);
    EXPECT_EQ(g_devVars.layerHideMask, -8);
    EXPECT_FALSE(moveOrderSettings().smoothing) << "the move orders' own switch";

    // Numbers outside the table: set changes nothing, get answers 0.
    const DevVariables before = g_devVars;
    for (const int32_t number : {6, 0x106, 0x225, 0x22A, 0x301, -1}) {
        SetDevVariable(number, 99);
        EXPECT_EQ(GetDevVariable(number), 0) << number;
    }
    // Comparing the whole structure catches a stray write to any field, not only to those with a
    // number.
    EXPECT_EQ(std::memcmp(&before, &g_devVars, sizeof before), 0);
    ResetDevVariables();
}

TEST(DevVariables, TheParticleDensitySetsItsFactorAndTheEventListSwitchReachesTheEventService)
{
    EXPECT_FALSE(IsDevVariable(999));
    EXPECT_TRUE(IsDevVariable(0));
    EXPECT_EQ(GetDevVariable(kDbgGraphZoomX), 50) << "the graphs' zoom starts neutral";
    // The density is a percentage and the factor is derived from it when it is set: 250 gives 2.5.
    SetDevVariable(kDbgParticleDensity, 250);
    EXPECT_FLOAT_EQ(g_devVars.particleDensityFactor, 2.5f);
    SetDevVariable(kDbgParticleDensity, 0);
    EXPECT_FLOAT_EQ(g_devVars.particleDensityFactor, 0.0f);

    _OBJECT selected{};
    // Selected, so that the answers below depend on the switch alone.
    selected.bSelected = 1;
    SetDevVariable(kDbgEventListLog, 1);
    EXPECT_TRUE(eventService().logFor(selected));
    SetDevVariable(kDbgEventListLog, 0);
    EXPECT_FALSE(eventService().logFor(selected));
    // Switched on again so that the reset has something to turn off.
    SetDevVariable(kDbgEventListLog, 1);
    ResetDevVariables();
    EXPECT_FALSE(eventService().logFor(selected)) << "a reset turns the switch off too";
    EXPECT_FLOAT_EQ(g_devVars.particleDensityFactor, 1.0f);
}

// Each variable is first moved away from its start value; otherwise a reset that did nothing would
// pass.
TEST(DevVariables, ResetRestoresTheStartValues)
{
    SetDevVariable(0x226, 0);
    SetDevVariable(kDbgDamageText, 2);
    SetDevVariable(kDbgPathSmoothing, 0);
    ResetDevVariables();
    EXPECT_EQ(GetDevVariable(0x226), 4);
    EXPECT_EQ(GetDevVariable(kDbgDamageText), 0);
    EXPECT_EQ(GetDevVariable(kDbgPathSmoothing), 1) << "paths are smoothed at start";
    EXPECT_TRUE(moveOrderSettings().smoothing);
}

}  // namespace
}  // namespace zq
