// The sound engine: loading by category, fall-off, the fog rule, delayed sounds, looped effects,
// faders and releasing.
#include <gtest/gtest.h>

#include <fstream>

#include "sound/soundbufferds.h"
#include "sound/soundbuffersfx.h"
#include "sound/soundengine.h"
#include "sound/tests/fakesoundworld.h"
#include "sound/tests/soundfixture.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/tests/capturelog.h"

namespace zq {
namespace {

using test::CapturedLog;

// Drives the sound engine through its public calls and reads the results from the first copy of an
// effect. The constructor captures the log and writes two wave files; a test then loads them into
// numbered slots, places objects in the fake world and starts sounds. Two clocks matter: the time
// passed to update moves delays and faders, while the fake clock decides whether an effect may
// start again, so tests push it ahead before replaying one. Volumes are compared in hundredths of
// a decibel, usually as the distance factor times the effects volume of 0.9.
class SoundEngineTest : public test::SoundFixture {
protected:
    // The old log is dropped before the hook is set, so that a test finds its own messages alone.
    // The destructor must take the hook off again, as it outlives the fixture object.
    SoundEngineTest()
    {
        CapturedLog::clear();
        setLogOutputHook(&CapturedLog::hook);
        writeRamp("sfx/shot.wav", 4000);
        writeRamp("sfx/hum.wav", 20000);
    }
    ~SoundEngineTest() override { setLogOutputHook(nullptr); }

    // Slot n must hold a loaded effect: for an empty slot or a stream the cast gives null, and it
    // is not checked.
    CSoundBufferDS* firstCopy(int32_t n) { return dynamic_cast<CSoundBufferSFX*>(engine.getBuffer(n))->copy(0); }

    // Declared before the engine so that it is destroyed after it; the engine can then still reach
    // the world's objects while it shuts down.
    test::FakeSoundWorld world;
    CSoundEngine engine;
};

TEST_F(SoundEngineTest, FallOffWithDistance)
{
    // The file was written as sfx/shot.wav; the loader has to accept the backslash and the
    // different case.
    ASSERT_TRUE(engine.load(1, "SFX\\shot.wav", SBA_CAT_SFX, 1, 0, 0));
    engine.setListener(1000, 1000);
    struct Case {
        int32_t x;
        bool plays;
        float factor;
    };
    // The factor is 1 up to a distance of 640 and falls linearly to 0 at 1280: x = 1960 is 960
    // away, which gives (1280 - 960) / 640 = 0.5.
    for (const Case& c : {Case{1640, true, 1.0f}, Case{1960, true, 0.5f}, Case{2280, false, 0.0f}, Case{5000, false, 0.0f}}) {
        firstCopy(1)->stop();
        // An odd volume is set first so that the check below can not pass on a value left by the
        // previous case.
        firstCopy(1)->setVolumePan(0.123f, 0);
        test::g_fakeClockMs += 1000;
        // A sound out of range is skipped but still returns true; false is for a slot without a
        // buffer or a negative number.
        EXPECT_TRUE(engine.playSound(1, c.x, 1000, -1)) << c.x;
        EXPECT_EQ(firstCopy(1)->playState() == SBA_STATE_PLAYING, c.plays) << c.x;
        if (c.plays) {
            EXPECT_EQ(firstCopy(1)->volume(), volumeToHundredthsDb(c.factor * 0.9f)) << c.x;
        }
    }
    EXPECT_FALSE(engine.playSound(2, 0, 0, -1));
    EXPECT_FALSE(engine.playSound(-1, 0, 0, -1));
}

TEST_F(SoundEngineTest, FogRuleSkipsUnseenSoundsInTheDark)
{
    ASSERT_TRUE(engine.load(1, "SFX\\shot.wav", SBA_CAT_SFX, 1, 0, 0));
    // 4 × 4 cells: the left two columns visible (0) or seen before (127), the rest never seen.
    world.fog = {{0, 127, 255, 255}, {0, 127, 255, 255}, {0, 127, 255, 255}, {0, 127, 255, 255}};
    const SoundObjectRef hidden = world.add(3, 0, 0);
    world.objects[3].seen = false;
    const SoundObjectRef seen = world.add(4, 0, 0);
    struct Case {
        int32_t x;
        int16_t object;
        bool plays;
    };
    // x = 10: columns 1 and 2 (127 and 255, dark); x = -200: columns 0 and 1 (0 and 127, only two
    // of the four cells dark).
    const Case cases[] = {{10, hidden.number, false}, {10, seen.number, true}, {-200, hidden.number, true}};
    for (const Case& c : cases) {
        engine.getBuffer(1)->stop();
        test::g_fakeClockMs += 1000;
        EXPECT_TRUE(engine.playSound(1, c.x, 10, c.object));
        EXPECT_EQ(firstCopy(1)->playState() == SBA_STATE_PLAYING, c.plays) << c.x << " " << c.object;
    }
}

TEST_F(SoundEngineTest, DelayedSoundsComeDueOrAreDropped)
{
    ASSERT_TRUE(engine.load(1, "SFX\\shot.wav", SBA_CAT_SFX, 1, 0, 0));
    const SoundObjectRef tank = world.add(5, 10, 10);
    engine.addDelayedSound(&tank, 300, false, 1);
    engine.update(100);
    // After 200 of the 300 ms the sound must still wait; the third update brings the rest to 0 and
    // starts it.
    engine.update(100);
    EXPECT_NE(firstCopy(1)->playState(), SBA_STATE_PLAYING);
    engine.update(100);
    EXPECT_EQ(firstCopy(1)->playState(), SBA_STATE_PLAYING);
    EXPECT_TRUE(engine.delayedSounds().empty());

    engine.getBuffer(1)->stop();
    test::g_fakeClockMs += 1000;
    engine.addDelayedSound(&tank, 300, false, 1);
    engine.update(100);
    // The object vanishes while its sound is waiting, so the entry has to be dropped without
    // playing and without touching the object.
    world.objects.erase(5);
    engine.update(100);
    engine.update(100);
    EXPECT_NE(firstCopy(1)->playState(), SBA_STATE_PLAYING);
    EXPECT_TRUE(engine.delayedSounds().empty());

    // A sound without an object has nothing that could vanish; with a delay of 0 it is due at the
    // next update.
    engine.addDelayedSound(nullptr, 0, true, 1);
    test::g_fakeClockMs += 1000;
    engine.update(10);
    EXPECT_EQ(firstCopy(1)->playState(), SBA_STATE_PLAYING);
}

TEST_F(SoundEngineTest, TableGrowsAndReleasesByCategory)
{
    ASSERT_TRUE(engine.load(5000, "SFX\\shot.wav", SBA_CAT_SFX, 1, 0, 0));
    // The table grows to the highest number plus one, and the slots below it stay empty.
    EXPECT_EQ(engine.bufferCount(), 5001u);
    for (int32_t n = 0; n < 5000; ++n)
        ASSERT_FALSE(engine.isLoaded(n));
    ASSERT_TRUE(engine.load(2600, "SFX\\shot.wav", SBA_CAT_UNITVOICE, 1, 0, 0));
    ASSERT_TRUE(engine.load(3000, "SFX\\shot.wav", SBA_CAT_WARNING, 1, 0, 0));
    engine.releaseBuffers(SBA_CAT_UNITVOICE);
    EXPECT_FALSE(engine.isLoaded(2600));
    EXPECT_TRUE(engine.isLoaded(3000));
    EXPECT_TRUE(engine.isLoaded(5000));
    // Category 0 releases everything and empties the table too, so the lookup after it is out of
    // range and must answer false.
    engine.releaseBuffers(0);
    EXPECT_EQ(engine.bufferCount(), 0u);
    EXPECT_FALSE(engine.isLoaded(5000));
}

TEST_F(SoundEngineTest, StreamsLoadByCategoryAndExtension)
{
    ASSERT_TRUE(writeOggFile(path("music.ogg"), synthMusicLoop(22050, 1)));
    struct Case {
        const char* file;
        uint32_t category;
        bool loads;
        bool keepsSlot;
        uint32_t added;
    };
    // All cases use slot 2, so a failed load must also remove what the previous case left there. A
    // missing voice file is the exception: the load returns false but the slot stays, with its
    // flags set.
    const Case cases[] = {
        {"MUSIC.OGG", SBA_CAT_MUSIC, true, true, SBA_STREAM},
        {"music.mp3", SBA_CAT_MUSIC, false, false, 0},
        {"missing.ogg", SBA_CAT_MUSIC, false, false, 0},
        {"missing.ogg", SBA_CAT_VOICE, false, true, SBA_STREAM | SBA_ONCE},
        {"music.ogg", SBA_CAT_STREAM_ONCE, true, true, SBA_STREAM | SBA_ONCE},
        {"music.ogg", SBA_CAT_STREAM_LOOP, true, true, SBA_STREAM},
        {"music.ogg", 0, false, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine.load(2, c.file, c.category, 1, 0, 0), c.loads) << c.file << c.category;
        EXPECT_EQ(engine.isLoaded(2), c.keepsSlot) << c.file << c.category;
        if (c.keepsSlot) {
            // The state bits change with playback, so they are masked out and the category and
            // added attributes remain.
            EXPECT_EQ(engine.getBufferFlags(2) & ~SBA_STATE_MASK, c.category | c.added) << c.file;
        }
    }
    const std::string log = CapturedLog::joined();
    // No music.mp3 exists, yet the reason given is the extension: it is checked before the file is
    // opened.
    EXPECT_NE(log.find("[sound] can not load 'music.mp3': not a .wav or .ogg file\n"), std::string::npos);
    EXPECT_NE(log.find("[sound] can not load 'missing.ogg': cannot open the file\n"), std::string::npos);
}

TEST_F(SoundEngineTest, BrokenEffectsLogEveryCopyAndTheReason)
{
    std::ofstream(path("sfx/broken.wav"), std::ios::binary) << "RIFF\x10\x00\x00\x00WAVEjunk";
    // An effect load returns true even if no copy could be read; the slot then holds an effect
    // with 0 copies. Two copies were asked for, so the message must appear twice.
    EXPECT_TRUE(engine.load(9, "sfx\\broken.wav", SBA_CAT_SFX, 2, 0, 0));
    EXPECT_EQ(dynamic_cast<CSoundBufferSFX*>(engine.getBuffer(9))->copyCount(), 0);
    const std::string log = CapturedLog::joined();
    const std::string line = "SFX: can not load 'sfx\\broken.wav'...\n";
    EXPECT_NE(log.find("[sound] can not load 'sfx\\broken.wav': "), std::string::npos);
    size_t count = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
        ++count;
    EXPECT_EQ(count, 2u);
}

TEST_F(SoundEngineTest, NoSoundLoadsNothing)
{
    engine.disable();
    EXPECT_FALSE(engine.load(1, "SFX\\shot.wav", SBA_CAT_SFX, 1, 0, 0));
    EXPECT_FALSE(engine.isLoaded(1));
    EXPECT_FALSE(engine.play(1));
    // Clearing the flag is enough to undo disable(); the same load then works.
    engine.clearFlags(CSoundEngine::kNoSound);
    EXPECT_TRUE(engine.load(1, "SFX\\shot.wav", SBA_CAT_SFX, 1, 0, 0));
}

TEST_F(SoundEngineTest, EffectsFaderMovesTowardTheScaledTarget)
{
    engine.setGameVolSFX(0.8f);
    // The target is scaled by the game volume: 0.5 * 0.8 = 0.4. The fade time is for the full
    // range from 0 to 1, so the volume moves 0.1 per 100 ms: from 0.9 to 0.5 after four updates
    // and to 0.4 after the fifth, where it stays.
    engine.sfx_fadeTo(0.5f, 1000);
    EXPECT_FLOAT_EQ(engine.getVolSFX(), 0.9f);
    for (int i = 0; i < 4; ++i)
        engine.update(100);
    EXPECT_NEAR(engine.getVolSFX(), 0.5f, 1e-5f);
    engine.update(100);
    EXPECT_NEAR(engine.getVolSFX(), 0.4f, 1e-6f);
    engine.update(100);
    EXPECT_NEAR(engine.getVolSFX(), 0.4f, 1e-6f);

    engine.setGameVolMusic(1.0f);
    // A fade time of 0 must not be divided by; the target is reached at the next update.
    engine.music_fadeTo(1.0f, 0);
    engine.update(1);
    EXPECT_FLOAT_EQ(engine.getVolMusic(), 1.0f);
}

TEST_F(SoundEngineTest, LoopedEffectFollowsItsObjects)
{
    ASSERT_TRUE(engine.load(4, "SFX\\hum.wav", SBA_CAT_SFX | SBA_LOOP, 1, 0, 0));
    engine.setListener(0, 0);
    const SoundObjectRef near = world.add(10, 100, 0);
    const SoundObjectRef far = world.add(11, 960, 0);
    EXPECT_TRUE(engine.playSoundLooped(4, far));
    // The engine refuses an object that is already attached, whereas addObject on the effect
    // itself returns true for it.
    EXPECT_FALSE(engine.playSoundLooped(4, far));
    EXPECT_FALSE(engine.playSoundLooped(5, far));  // empty slot
    auto* effect = dynamic_cast<CSoundBufferSFX*>(engine.getBuffer(4));
    // Starting the loop begins a fade-in that would scale the volume, so the level is set to full
    // to leave the distance factor alone.
    effect->fadeLevel = 1.0f;
    engine.applyVolume(4);
    EXPECT_EQ(firstCopy(4)->volume(), volumeToHundredthsDb(0.5f * 0.9f));
    // A second object adds its factor, never above 1.
    EXPECT_TRUE(engine.playSoundLooped(4, near));
    effect->fadeLevel = 1.0f;
    engine.applyVolume(4);
    // The near object gives 1 and the far one 0.5; the sum of 1.5 is held at 1.
    EXPECT_EQ(firstCopy(4)->volume(), volumeToHundredthsDb(0.9f));
    // Objects the local party does not see add nothing.
    world.objects[10].seen = world.objects[10].visible = false;
    engine.applyVolume(4);
    EXPECT_EQ(firstCopy(4)->volume(), volumeToHundredthsDb(0.5f * 0.9f));

    // The last object leaves: a fade-out from its last position, turned into a fade-in when an
    // object comes back.
    EXPECT_TRUE(engine.stopLoopedSound(4, near));
    EXPECT_TRUE(engine.stopLoopedSound(4, far));
    EXPECT_FALSE(engine.stopLoopedSound(4, far));
    EXPECT_TRUE(effect->attributes & SBA_SFX_FADEOUT);
    EXPECT_EQ(effect->fixedX, 960);
    // No update has run, so the fade level is still 1 and the volume comes from the stored
    // position at x = 960, again a factor of 0.5.
    engine.applyVolume(4);
    EXPECT_EQ(firstCopy(4)->volume(), volumeToHundredthsDb(0.5f * 0.9f));
    EXPECT_TRUE(engine.playSoundLooped(4, near));
    EXPECT_TRUE(effect->attributes & SBA_SFX_FADEIN);
    EXPECT_FALSE(effect->attributes & SBA_SFX_FADEOUT);
    EXPECT_EQ(world.objects[10].loopedSounds, 1);
    EXPECT_EQ(world.objects[11].loopedSounds, 0);

    // Stopping cancels a delayed start of the same object.
    engine.addDelayedSound(&far, 500, false, 4);
    // The object is no longer attached to the effect, so the return value of true comes from the
    // cancelled delayed start.
    EXPECT_TRUE(engine.stopLoopedSound(4, far));
    EXPECT_TRUE(engine.delayedSounds().empty());
}

TEST_F(SoundEngineTest, PauseAndStopEffects)
{
    ASSERT_TRUE(engine.load(4, "SFX\\hum.wav", SBA_CAT_SFX | SBA_LOOP, 1, 0, 0));
    const SoundObjectRef tank = world.add(10, 0, 0);
    ASSERT_TRUE(engine.playSoundLooped(4, tank));
    auto* effect = dynamic_cast<CSoundBufferSFX*>(engine.getBuffer(4));
    engine.pauseSFX();
    EXPECT_TRUE(effect->isPaused());
    // The effect is muted rather than stopped. Pausing a single effect directly keeps its volume
    // as it was, so the silence is set by the engine.
    EXPECT_EQ(firstCopy(4)->volume(), -10000.0f);
    engine.resumeSFX();
    EXPECT_FALSE(effect->isPaused());
    // Stopping by object detaches it from the loop; being the last one, it leaves the effect
    // fading out instead of cutting it off.
    engine.stopSFX(&tank);
    EXPECT_EQ(effect->objects(), nullptr);
    EXPECT_TRUE(effect->attributes & SBA_SFX_FADEOUT);
    EXPECT_EQ(world.objects[10].loopedSounds, 0);
}

}  // namespace
}  // namespace zq
