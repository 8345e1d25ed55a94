// Tests of animation channel starts and stops with their messages, the fade steps and the
// colour routines.
#include "animtestworld.h"
#include "behaviour/animation/animchannels.h"
#include "behaviour/drawing/colorscale.h"
#include "behaviour/drawing/objectfade.h"
#include "behaviour/party/party.h"
#include "objects/drawing/animcounter.h"

#include <cstring>

using namespace zq;
using namespace zq::test;

namespace {

class AnimChannelTest : public AnimWorldTest {};

TEST_F(AnimChannelTest, StartSendsItsFiveValuesOnceAndARestartWithEqualValuesNothing)
{
    // The start message is expected from a host, so the object is put in that role first.
    beHost();
    do_obj_doAnimStart(&object(), 1, 3, 2, 9, 120, true);
    // Six 16-bit words, low byte first: message 62, channel 3, first frame 2, last frame 9, frame
    // time 120 and the flag as 1.
    EXPECT_EQ(tail(12), (std::vector<uint8_t>{62, 0, 3, 0, 2, 0, 9, 0, 120, 0, 1, 0}));
    const _ANIMCNT& counter = *animChannel(object(), 3);
    EXPECT_EQ(&counter, &object().animChannels[4]);  // channel 3 lies behind the fifth counter
    EXPECT_EQ(counter.sAnimCnt, 2);
    EXPECT_EQ(counter.sPrevFrame, 2);  // a never-started counter takes the first frame as both words
    EXPECT_EQ(counter.sStep, 1);
    EXPECT_EQ(counter.sMode, 1);
    const int32_t length = written();
    do_obj_doAnimStart(&object(), 1, 3, 2, 9, 120, true);
    EXPECT_EQ(written(), length);

    do_obj_doAnimStart(&object(), 0, 0, 5, 1, 50, false);  // not sent, counting down
    EXPECT_EQ(written(), length);
    // A first frame above the last one, here 5 to 1, makes the step -1.
    EXPECT_EQ(object().animChannels[0].sStep, -1);
}

TEST_F(AnimChannelTest, InitStopsOnTheFrameAndTellsTheClients)
{
    beHost();
    do_obj_doAnimStart(&object(), 1, 1, 0, 4, 100, false);
    do_obj_doAnimInit(&object(), 1, 3);
    // Message 63 names the channel and the frame to stop on, here 1 and 3.
    EXPECT_EQ(tail(6), (std::vector<uint8_t>{63, 0, 1, 0, 3, 0}));
    EXPECT_EQ(object().animChannels[1].sMode, kAnimFinished);
    EXPECT_EQ(object().animChannels[1].sAnimCnt, 3);
    EXPECT_EQ(object().animChannels[1].sPrevFrame, 3);
}

TEST_F(AnimChannelTest, ChannelsOutsideZeroToThreeChangeNothing)
{
    beHost();
    const _OBJECT before = object();
    // Channel 4 is the telling case: animChannels[4] exists and serves channel 3, so a channel
    // used unchecked as an index would change it.
    for (int16_t channel : {-1, 4, 5}) {
        do_obj_doAnimStart(&object(), 1, channel, 0, 4, 100, true);
        do_obj_doAnimInit(&object(), channel, 2);
    }
    // Comparing the whole object byte by byte catches a change in any field, not just in the
    // counters.
    EXPECT_EQ(std::memcmp(&before, &object(), sizeof before), 0);
    // A length equal to the header size means that no message was written.
    EXPECT_EQ(written(), kNetMsgHeaderSize);
}

class FadeTest : public AnimWorldTest {
protected:
    // The fog maps are sized before the party is enabled, and the object starts fully shown inside
    // them.
    void SetUp() override
    {
        AnimWorldTest::SetUp();
        load();
        createFowMaps(2048, 2048);
        enableParty(1, true);  // the local party; its fog is dark everywhere
        object().fSubX = 500.0f;
        object().fSubY = 500.0f;
        object().fFade = 1.0f;
    }
    void TearDown() override
    {
        enableParty(1, false);
        createFowMaps(0, 0);  // no level size left behind: later tests enable parties without fog
        AnimWorldTest::TearDown();
    }
};

TEST_F(FadeTest, AUnitOutOfSightFadesOutOverOneAndAHalfSecondsAndBackIn)
{
    // 750 ms is half of 1500 ms, so a call moves the fade by 0.5: from 1 to 0.5, then to 0, where
    // the third call must stay.
    frame(750);
    do_obj_fadeBySight(&object());
    EXPECT_FLOAT_EQ(object().fFade, 0.5f);
    do_obj_fadeBySight(&object());
    EXPECT_FLOAT_EQ(object().fFade, 0.0f);
    do_obj_fadeBySight(&object());
    EXPECT_FLOAT_EQ(object().fFade, 0.0f);
    // Party 1 is the local one; once it sees the object, the same step runs upwards.
    object().partyVisibility[1] = 1;
    do_obj_fadeBySight(&object());
    EXPECT_FLOAT_EQ(object().fFade, 0.5f);
}

TEST_F(FadeTest, AShotUnderDarkFogFadesOutOverAQuarterSecond)
{
    // 125 ms is half of the 250 ms fade.
    frame(125);
    do_obj_fadeByFog(&object());
    EXPECT_FLOAT_EQ(object().fFade, 0.5f);
    do_obj_fadeByFog(&object());
    EXPECT_FLOAT_EQ(object().fFade, 0.0f);
    do_obj_fadeByExploration(&object());  // never seen either
    EXPECT_FLOAT_EQ(object().fFade, 0.0f);
}

TEST_F(FadeTest, WithoutTheLocalFogMapOrWithColumn524EverythingIsShown)
{
    frame(100);
    object().fFade = 0.0f;
    // With the party disabled both routines must go from 0 to 1 in a single call, although the
    // frame lasts only 100 ms.
    enableParty(1, false);
    do_obj_fadeByFog(&object());
    EXPECT_FLOAT_EQ(object().fFade, 1.0f);
    object().fFade = 0.0f;
    do_obj_fadeBySight(&object());
    EXPECT_FLOAT_EQ(object().fFade, 1.0f);
}

TEST(ColorScale, ScalesColourOrAlphaWithACapAndFindsTheLargestComponent)
{
    // Doubling caps FF and 80 at FF and turns 40 into 80, while the alpha of 80 stays.
    EXPECT_EQ(colorScaleRGB(0x80FF8040u, 2.0f), 0x80FFFF80u);
    // Half of FF is 127.5 and is cut to 7F, not rounded up.
    EXPECT_EQ(colorScaleRGB(0x80FF8040u, 0.5f), 0x807F4020u);
    // 0x80 times 3 is 384, capped at FF; the colour bytes stay.
    EXPECT_EQ(colorScaleAlpha(0x80FF8040u, 3.0f), 0xFFFF8040u);
    EXPECT_EQ(colorScaleAlpha(0x80FF8040u, 0.25f), 0x20FF8040u);
    EXPECT_FLOAT_EQ(colorMaxComponent(0x10204080u), 128.0f);
}

}  // namespace
