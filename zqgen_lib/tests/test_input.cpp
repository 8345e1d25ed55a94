/*
 * Drives the key and cursor queries through a fake keyboard and mouse state that is in place for
 * the length of each test.
 */
#include "zqgen_lib/input/input.h"

#include "platform/testsupport/fakekeystate.h"

#include <gtest/gtest.h>

using namespace zq;

TEST(Input, KeyDownAnswers0x8001)
{
    platform::ScopedFakeKeyState keys;
    keys.fake.setKeyDown(0x20, true);
    EXPECT_EQ(isKeyDown(0x20), 0x8001);
    EXPECT_EQ(isKeyDown(0x21), 0);
    keys.fake.setKeyDown(0x20, false);
    EXPECT_EQ(isKeyDown(0x20), 0);
    EXPECT_FALSE(isNumLockOn());
    keys.fake.setNumLock(true);
    EXPECT_TRUE(isNumLockOn());
}

TEST(Input, CursorPositionAndDelta)
{
    platform::ScopedFakeKeyState keys;
    keys.fake.setCursorPos(100, 50);
    getCursorDelta();  // take the current position as the reference

    keys.fake.setCursorPos(90, 75);
    const CursorPoint pos = getCursorPosPacked();
    EXPECT_EQ(pos.x, 90);
    EXPECT_EQ(pos.y, 75);
    // y fills the high 16 bits and x the low ones: 75 is 0x4B and 90 is 0x5A.
    EXPECT_EQ(pos.packed(), 0x004B005Au);

    CursorPoint delta = getCursorDelta();
    EXPECT_EQ(delta.x, -10);
    EXPECT_EQ(delta.y, 25);
    // The previous call moved the reference to the current position, so an unmoved cursor gives
    // zero.
    delta = getCursorDelta();
    EXPECT_EQ(delta.x, 0);
    EXPECT_EQ(delta.y, 0);

    keys.fake.setCursorPos(-3, -4);
    // −3 is 0xFFFD and −4 is 0xFFFC; the sign of x must not spill into the half that holds y.
    EXPECT_EQ(getCursorPosPacked().packed(), 0xFFFCFFFDu);
}
