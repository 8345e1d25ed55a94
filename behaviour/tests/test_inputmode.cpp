// The player input mode and its time-out.
#include "behaviour/input/inputmode.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/tests/fakeshell.h"

#include <gtest/gtest.h>

namespace zq {
namespace {

// Checks how a player's input mode is set, timed out and sent to the host, using a message layer
// over a fake shell. The player is a reference into slot 3 of the layer's session, so changes made
// through the layer show up in it directly.
class InputModeTest : public ::testing::Test {
protected:
    test::FakeShell shell;
    CNetMsgLayer layer{&shell};
    _NETPLAYER& player = layer.session().players[3];
};

TEST_F(InputModeTest, ModeOneRestartsTheTimerAndFallsBackAfterThePeriod)
{
    setPartyInputMode(layer, player, 1);
    tickPartyInputMode(layer, player, 20000);
    setPartyInputMode(layer, player, 1);  // again: the timer restarts
    EXPECT_EQ(player.lInputModeTimer, 0);
    // One short of the period of 30000, so the mode still holds.
    tickPartyInputMode(layer, player, 29999);
    EXPECT_EQ(getPartyInputMode(player), 1);
    tickPartyInputMode(layer, player, 5000);
    // 29999 + 5000 would be 34999; the timer is capped at the period, which keeps the progress at
    // exactly 1.
    EXPECT_EQ(player.lInputModeTimer, 30000);
    EXPECT_EQ(getPartyInputMode(player), 0);
    EXPECT_FLOAT_EQ(getInputModeProgress(player), 1.0f);
    EXPECT_EQ(getInputModePeriod(), 30000);
    EXPECT_EQ(getPlayerSlot(layer, player), 3);
}

TEST_F(InputModeTest, ATimerAboveThePeriodNeverAdvances)
{
    player.sInputMode = 1;
    // One past the period, a value that ticking itself does not reach.
    player.lInputModeTimer = 30001;
    tickPartyInputMode(layer, player, 100);
    EXPECT_EQ(player.lInputModeTimer, 30001);
    EXPECT_EQ(player.sInputMode, 1);
}

TEST_F(InputModeTest, AClientMirrorsItsModeToTheHost)
{
    setPartyInputMode(layer, player, 1);
    EXPECT_EQ(layer.buffer(NetStream::Immediate).length, kNetMsgHeaderSize);  // alone: nothing sent
    layer.session().client = true;
    setPartyInputMode(layer, player, 1);
    const NetMsgWriteBuffer& b = layer.buffer(NetStream::Immediate);
    NetMsg<NETMSG_SETINPUTMODE> sent;
    // The message starts after the buffer's header, so the header is skipped and its size taken
    // off the length.
    ASSERT_TRUE(netmsgRead(b.bytes.data() + kNetMsgHeaderSize, b.length - kNetMsgHeaderSize, sent));
    EXPECT_EQ(sent.slot, 3);
    EXPECT_EQ(sent.mode, 1);
}

}  // namespace
}  // namespace zq
