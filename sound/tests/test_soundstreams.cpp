// Stream controls of the sound engine: start levels, fades on the streaming pass, cross-fades.
#include <gtest/gtest.h>

#include "sound/soundbufferds.h"
#include "sound/soundcalls.h"
#include "sound/soundengine.h"
#include "sound/soundnet.h"
#include "sound/soundstream.h"
#include "sound/tests/soundfixture.h"

namespace zq {
namespace {

class SoundStreams : public test::SoundFixture {
protected:
    // Slots 1 and 2 hold the same music file. The returned ramp is kept so that tests can compare
    // rendered output with the source samples.
    SoundStreams()
    {
        ramp = writeRamp("music.wav", 30000);
        for (int32_t n : {1, 2})
            EXPECT_TRUE(engine.load(n, "music.wav", SBA_CAT_MUSIC, 1, 0, 0));
    }

    // The slot must hold a CSoundBufferDS, because the result of the cast is dereferenced
    // directly.
    CSoundBufferDS& stream(int32_t n) { return *dynamic_cast<CSoundBufferDS*>(engine.getBuffer(n)); }

    PcmSamples ramp;
    CSoundEngine engine;
};

TEST_F(SoundStreams, StartAtZeroStopsAndAtHalfRestartsFromTheBeginning)
{
    engine.startStream(1, 1.0f);
    EXPECT_TRUE(engine.isPlaying(1));
    EXPECT_TRUE(stream(1).attributes & SBA_FADEDIN);
    render(5000);
    // Level 0 stops the stream and marks it faded out; it does not keep running silently.
    engine.startStream(1, 0.0f);
    EXPECT_FALSE(engine.isPlaying(1));
    EXPECT_TRUE(stream(1).attributes & SBA_FADEDOUT);

    render(100);
    engine.startStream(1, 0.5f);
    EXPECT_TRUE(engine.isPlaying(1));
    // The start level is multiplied by the music volume of 0.9, so 0.5 gives 0.45, then converted
    // to hundredths of a decibel.
    EXPECT_EQ(stream(1).volume(), volumeToHundredthsDb(0.5f * 0.9f));
    // The output interleaves two channels, so frame i is at 2 * i. Matching the ramp from sample 0
    // proves the restart, since 5000 frames had been rendered before the stop. The tolerance of 1
    // allows for rounding.
    const std::vector<int16_t> out = render(100);
    const int32_t db = volumeToHundredthsDb(0.45f);
    for (size_t i = 0; i < 100; i += 9)
        EXPECT_NEAR(out[2 * i], scaled(ramp.samples[i], db), 1) << i;
    // Calls on slots that hold no stream change nothing.
    engine.startStream(7, 1.0f);
    engine.fadeIn(-1, 100);
    EXPECT_FALSE(engine.isPlaying(7));
}

TEST_F(SoundStreams, FadeInRisesOnTheStreamingPass)
{
    engine.startStream(1, 1.0f);
    engine.fadeOut(1, 300);
    // Half of the 300 ms brings the level from 1.0 to 0.5. The next 150 ms reach 0, which also
    // stops the stream.
    engine.updateStreams(150);
    EXPECT_FLOAT_EQ(stream(1).fadeLevel, 0.5f);
    engine.updateStreams(150);
    EXPECT_FALSE(engine.isPlaying(1));
    EXPECT_TRUE(stream(1).attributes & SBA_FADEDOUT);

    // Fading in starts a stopped stream by itself, from level 0.
    engine.fadeIn(1, 2000);
    EXPECT_TRUE(engine.isPlaying(1));
    EXPECT_FLOAT_EQ(stream(1).fadeLevel, 0.0f);
    int32_t steps = 0;
    // Each pass adds 150 / 2000 = 0.075. Thirteen passes reach 0.975 and the fourteenth is capped
    // at 1.0, where the flag clears and ends the loop. The assertion on the step count keeps a
    // fade that never ends from hanging the test.
    while (stream(1).attributes & SBA_FADEIN) {
        engine.updateStreams(150);
        ++steps;
        ASSERT_LT(steps, 100);
        EXPECT_NEAR(stream(1).fadeLevel, std::min(1.0f, steps * 0.075f), 1e-5f);
    }
    EXPECT_EQ(steps, 14);  // 2,000 ms in steps of 150
    EXPECT_TRUE(stream(1).attributes & SBA_FADEDIN);
    EXPECT_EQ(stream(1).volume(), volumeToHundredthsDb(0.9f));
}

TEST_F(SoundStreams, FadeOutOfAStoppedStreamWaitsUntilItPlays)
{
    engine.startStream(1, 0.8f);
    engine.stopStream(1);
    engine.fadeOut(1, 1000);
    engine.updateStreams(500);
    EXPECT_FLOAT_EQ(stream(1).fadeLevel, 0.8f);
    EXPECT_FALSE(engine.isPlaying(1));
    // Plays the buffer directly, because startStream() would set a new level. The pending fade
    // then takes off 500 / 1000 = 0.5, from 0.8 to 0.3: the step depends on the fade time, not on
    // the starting level.
    stream(1).play();
    engine.updateStreams(500);
    EXPECT_FLOAT_EQ(stream(1).fadeLevel, 0.3f);
}

// The shell's stream calls (leaving a level fades and stops the game's streams) act on the
// program's sound engine.
TEST_F(SoundStreams, TheShellsStreamCallsReachTheSoundEngine)
{
    // This is the global engine, not the fixture's, so its slots have to be loaded here and
    // released at the end.
    CSoundEngine& program = g_soundEngine;
    for (int32_t n : {0, 1, 4})
        ASSERT_TRUE(program.load(n, "music.wav", SBA_CAT_MUSIC, 1, 0, 0));
    for (int32_t n : {0, 1, 4})
        program.startStream(n, 1.0f);
    CSoundEngineCalls& calls = g_soundCalls;
    EXPECT_TRUE(calls.streamExists(1));
    EXPECT_FALSE(calls.streamExists(2));
    EXPECT_TRUE(calls.isStreamPlaying(4));
    calls.stopStream(1);
    EXPECT_FALSE(program.isPlaying(1));
    calls.fadeOut(0, 1000);
    calls.setStreamStopping(4, 100);
    // Stream 0 is halfway through its 1000 ms. Stream 4 had only 100 ms, so its level must stop at
    // 0 and not go below.
    program.updateStreams(500);
    EXPECT_FLOAT_EQ(program.getBuffer(0)->fadeLevel, 0.5f);
    EXPECT_FLOAT_EQ(program.getBuffer(4)->fadeLevel, 0.0f) << "a stopping stream fades out over 100 ms";
    auto* music = dynamic_cast<CSoundBufferDS*>(program.getBuffer(0));
    ASSERT_NE(music, nullptr);
    const int32_t before = music->volume();
    calls.setFadeMusic(0.25f);
    EXPECT_LT(music->volume(), before) << "the music fader scales the music streams";
    // The fader belongs to a global object that outlives the test, so it is put back to full.
    calls.setFadeMusic(1.0f);
    program.release();
}

TEST_F(SoundStreams, CrossFades)
{
    // Slot 3 is empty and nothing is playing, so no stream may start or take on a fade flag.
    crossFadeStreams(engine, 3);
    EXPECT_FALSE(engine.isPlaying(1));
    EXPECT_FALSE(engine.isPlaying(2));
    EXPECT_EQ(engine.getBufferFlags(1) & (SBA_FADEIN | SBA_FADEOUT), 0u);

    engine.startStream(2, 1.0f);
    // Stream 2 is playing, so stream 1 starts with a fade-in while 2 fades out, both over 10000
    // ms.
    crossFadeStreams(engine, 1);
    EXPECT_TRUE(engine.isPlaying(1));
    EXPECT_EQ(stream(1).fadeTime, 10000);
    EXPECT_TRUE(stream(1).attributes & SBA_FADEIN);
    EXPECT_TRUE(stream(2).attributes & SBA_FADEOUT);
    EXPECT_EQ(stream(2).fadeTime, 10000);

    render(3000);
    // Turns back while that cross-fade is still running: stream 1 now leaves in 1500 ms, and
    // stream 2, which was on its way out, restarts at full level with no fade-in.
    crossFadeStreams(engine, 2);
    EXPECT_TRUE(stream(1).attributes & SBA_FADEOUT);
    EXPECT_EQ(stream(1).fadeTime, 1500);
    EXPECT_TRUE(engine.isPlaying(2));
    EXPECT_FLOAT_EQ(stream(2).fadeLevel, 1.0f);
    render(10);
    // Positions count bytes, so 10 mono frames of 2 bytes give 20.
    EXPECT_EQ(stream(2).getPosition(), 20);  // restarted from the beginning
}

TEST_F(SoundStreams, VolumeSettersReachTheirCategories)
{
    ASSERT_TRUE(engine.load(3, "music.wav", SBA_CAT_VOICE, 1, 0, 0));
    engine.startStream(1, 1.0f);
    engine.startStream(3, 1.0f);
    // Only the music stream may follow this setter; the voice stream in slot 3 keeps its 0.9.
    engine.setVolMusic(0.5f);
    EXPECT_EQ(stream(1).volume(), volumeToHundredthsDb(0.5f));
    EXPECT_EQ(stream(3).volume(), volumeToHundredthsDb(0.9f));
    engine.setFadeVoice(0.5f);
    // The voice volume and its fader multiply: 0.9 * 0.5 = 0.45. In the same way stream 1 ends at
    // 0.5 * 0.5 = 0.25.
    EXPECT_EQ(stream(3).volume(), volumeToHundredthsDb(0.45f));
    engine.setStreamVolume(1, 0.5f);
    EXPECT_EQ(stream(1).volume(), volumeToHundredthsDb(0.25f));
}

}  // namespace
}  // namespace zq
