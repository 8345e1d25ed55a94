#include "platform/testsupport/fakekeystate.h"

#include <gtest/gtest.h>

using namespace zq::platform;

TEST(KeyState, IdleDefaultAndFakeInstalledForAScope)
{
    EXPECT_FALSE(keyState().isKeyDown(0x41));
    EXPECT_FALSE(keyState().isNumLockOn());
    {
        ScopedFakeKeyState scoped;
        scoped.fake.setKeyDown(0x41, true);
        scoped.fake.setNumLock(true);
        scoped.fake.setCursorPos(-5, 700);
        EXPECT_TRUE(keyState().isKeyDown(0x41));
        EXPECT_FALSE(keyState().isKeyDown(0x42));
        EXPECT_TRUE(keyState().isNumLockOn());
        EXPECT_EQ(keyState().cursorPos().x, -5);
        EXPECT_EQ(keyState().cursorPos().y, 700);
        scoped.fake.setKeyDown(0x41, false);
        EXPECT_FALSE(keyState().isKeyDown(0x41));
    }
    EXPECT_FALSE(keyState().isNumLockOn());
    EXPECT_EQ(keyState().cursorPos().x, 0);
}
