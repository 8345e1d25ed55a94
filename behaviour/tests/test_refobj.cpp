// Object references against a small main pool; the player input mode and its time-out.
#include "behaviour/inputmode.h"
#include "behaviour/refobj.h"
#include "commands/netmsgcodec.h"
#include "commands/tests/fakeshell.h"
#include "objects/mainpool.h"

#include <gtest/gtest.h>

#include <array>

namespace zq {
namespace {

// Fixture with a pool of eight objects whose unique ids are 100 plus their number, so slot 2 has
// id 102. The pool is installed globally and must be taken out in TearDown, because the array dies
// with the fixture.
class RefObjTest : public ::testing::Test {
protected:
    std::array<_OBJECT, 8> pool{};

    void SetUp() override
    {
        for (size_t i = 0; i < pool.size(); ++i) {
            pool[i].sObjNr = int16_t(i);
            pool[i].lUniqueId = int32_t(100 + i);
        }
        setMainPool(pool.data(), int32_t(pool.size()));
    }
    void TearDown() override { setMainPool(nullptr, 0); }
};

TEST_F(RefObjTest, AReusedSlotNoLongerResolves)
{
    _REFOBJ ref;
    // The reference stores number 3 together with id 103. Both must match the slot, so the new id
    // 999 makes it stale although the number is still valid.
    setRefFromObject(&pool[3], ref);
    EXPECT_EQ(getRefObject(ref), &pool[3]);
    pool[3].lUniqueId = 999;  // a new object in the slot
    EXPECT_EQ(getRefObject(ref), nullptr);
    EXPECT_EQ(getRefObjectLive(ref), nullptr);
    EXPECT_FALSE(ref.isLiveActive());
}

TEST_F(RefObjTest, FlaggedForDeletionResolvesOnlyWithoutTheLiveTests)
{
    _REFOBJ ref;
    setRefFromObjNr(4, ref);
    // The tests differ in strictness: deletion stops getRefObjectLive and isLiveActive, while
    // hiding stops isLiveActive alone. isRefObjectGoing returns the object in both states, and
    // null for one that is neither deleted nor hidden.
    pool[4].lDeleted = 1;
    EXPECT_EQ(getRefObject(ref), &pool[4]);
    EXPECT_EQ(getRefObjectLive(ref), nullptr);
    EXPECT_FALSE(ref.isLiveActive());
    EXPECT_EQ(isRefObjectGoing(ref), &pool[4]);

    setRefFromObjNr(5, ref);
    pool[5].lHidden = 1;
    EXPECT_EQ(getRefObjectLive(ref), &pool[5]);
    EXPECT_FALSE(ref.isLiveActive());
    EXPECT_EQ(isRefObjectGoing(ref), &pool[5]);
    setRefFromObjNr(6, ref);
    EXPECT_EQ(isRefObjectGoing(ref), nullptr);
    EXPECT_TRUE(ref.isLiveActive());
}

TEST_F(RefObjTest, TheDefaultReferenceResolvesToNothing)
{
    _REFOBJ ref;
    EXPECT_FALSE(ref.isSet());
    EXPECT_EQ(getRefObject(ref), nullptr);
    EXPECT_EQ(getRefObjectLive(ref), nullptr);
    EXPECT_EQ(isRefObjectGoing(ref), nullptr);
    EXPECT_FALSE(ref.isLiveActive());
    // Without an object number there is nothing to look up, so the id stays 0.
    ref.fillUniqueId();
    EXPECT_EQ(ref.lUniqueId, 0);

    ref.sObjNr = 2;  // a bare object number
    ref.fillUniqueId();
    EXPECT_EQ(ref.lUniqueId, 102);
    // Setting from null clears the number but leaves the old id 102 behind. Judge a reference by
    // isSet, not by its id.
    setRefFromObject(nullptr, ref);
    EXPECT_FALSE(ref.isSet());
    EXPECT_EQ(ref.lUniqueId, 102);
    // The pool has numbers 0 to 7, so 8 is out of range and leaves the reference unset.
    setRefFromObjNr(int16_t(pool.size()), ref);  // outside the pool
    EXPECT_FALSE(ref.isSet());
}

// The order of the members matters: the layer is built on the shell, and player refers into the
// session of the layer, so each must be declared after the one it uses.
class InputModeTest : public ::testing::Test {
protected:
    test::FakeShell shell;
    CNetMsgLayer layer{&shell};
    _NETPLAYER& player = layer.session().players[3];
};

TEST_F(InputModeTest, ModeOneRestartsTheTimerAndFallsBackAfterThePeriod)
{
    setPartyInputMode(layer, player, 1);
    // After 20000 the second call sets the timer back to 0. The next 29999 then stay just below
    // the period of 30000; without the restart the sum would be 49999 and the mode would already
    // have ended.
    tickPartyInputMode(layer, player, 20000);
    setPartyInputMode(layer, player, 1);  // again: the timer restarts
    EXPECT_EQ(player.lInputModeTimer, 0);
    tickPartyInputMode(layer, player, 29999);
    EXPECT_EQ(getPartyInputMode(player), 1);
    // 29999 + 5000 = 34999 is cut to 30000. Reaching the period returns the mode to 0, while the
    // timer stays full and the progress reads 1.
    tickPartyInputMode(layer, player, 5000);
    EXPECT_EQ(player.lInputModeTimer, 30000);
    EXPECT_EQ(getPartyInputMode(player), 0);
    EXPECT_FLOAT_EQ(getInputModeProgress(player), 1.0f);
    EXPECT_EQ(getInputModePeriod(), 30000);
    EXPECT_EQ(getPlayerSlot(layer, player), 3);
}

TEST_F(InputModeTest, ATimerAboveThePeriodNeverAdvances)
{
    // The fields are written directly because setPartyInputMode would reset the timer. From 30001
    // the tick neither counts on nor falls back to mode 0.
    player.sInputMode = 1;
    player.lInputModeTimer = 30001;
    tickPartyInputMode(layer, player, 100);
    EXPECT_EQ(player.lInputModeTimer, 30001);
    EXPECT_EQ(player.sInputMode, 1);
}

TEST_F(InputModeTest, AClientMirrorsItsModeToTheHost)
{
    setPartyInputMode(layer, player, 1);
    // A buffer as long as its header holds no message.
    EXPECT_EQ(layer.buffer(NetStream::Immediate).length, kNetMsgHeaderSize);  // alone: nothing sent
    layer.session().client = true;
    // The mode is 1 already, yet a client sends it again: the message follows from the call, not
    // from a change.
    setPartyInputMode(layer, player, 1);
    const NetMsgWriteBuffer& b = layer.buffer(NetStream::Immediate);
    NetMsg<NETMSG_SETINPUTMODE> sent;
    ASSERT_TRUE(netmsgRead(b.bytes.data() + kNetMsgHeaderSize, b.length - kNetMsgHeaderSize, sent));
    EXPECT_EQ(sent.slot, 3);
    EXPECT_EQ(sent.mode, 1);
}

}  // namespace
}  // namespace zq
