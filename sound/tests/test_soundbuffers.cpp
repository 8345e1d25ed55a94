// Buffers on the virtual-clock output: volume and pan, resampling, streams and their refills,
// play-once ends, effects with copies, delays and objects.
#include <gtest/gtest.h>

#include <climits>

#include "sound/mixerbuffer.h"
#include "sound/oggfile.h"
#include "sound/soundbufferds.h"
#include "sound/soundbuffersfx.h"
#include "sound/tests/fakesoundworld.h"
#include "sound/tests/soundfixture.h"

namespace zq {
namespace {

using test::SoundFixture;

// Renders sound buffers into memory on a virtual-clock output and compares the samples with the
// source data. A typical test writes a small file, loads it, plays it and pulls frames with
// render; playback moves on by the frames rendered, so results are exact and need no waiting.
// Streams also need an update after rendering, which renderStream does in 100 ms steps; the
// constant here is one such step at 22,050 Hz. Effects hold several buffers as copies, and their
// minimum delay runs on a fake clock that the tests advance by hand. Output is interleaved stereo:
// frame i has its left sample at 2 * i and its right one at 2 * i + 1.
constexpr int32_t kFramesPer100Ms = 2205;

class SoundBuffers : public SoundFixture {};

// A plain TEST without the fixture, because the conversion needs no sound output.
TEST(SoundVolume, FactorsBecomeHundredthsOfADecibel)
{
    // The values follow 2000 * log10(factor) with the fraction dropped: 0.9 gives about -91.5 and
    // is expected as -91. The result is held between -10000 and 0, so 0.000001, which would give
    // -12000, ends at -10000 like 0 does, and 1.5 can not amplify.
    const std::pair<float, int32_t> table[] = {{0.9f, -91},     {0.5f, -602},      {0.01f, -4000}, {0.0001f, -8000},
                                               {0.000001f, -10000}, {0.0f, -10000}, {1.5f, 0},       {1.0f, 0}};
    for (const auto& [factor, expected] : table)
        EXPECT_EQ(volumeToHundredthsDb(factor), expected) << factor;
}

TEST_F(SoundBuffers, OutputIsPcmTimesGainAndPan)
{
    const PcmSamples ramp = writeRamp("ramp.wav", 4000, 7);
    CSoundBufferDS buffer;
    ASSERT_TRUE(buffer.load(path("ramp.wav").c_str(), 0, 0));
    // For a fully loaded buffer the length counts frames; for a stream it is the size of the ring
    // buffer in bytes, 88200 in the tests below.
    EXPECT_EQ(buffer.length, 4000);
    struct Case {
        float volume;
        float pan;
        int32_t left;  // attenuation of each channel in hundredths of a decibel
        int32_t right;
    };
    // Pan weakens the opposite channel by 10000 per unit, on top of the volume, and leaves the
    // near one alone: volume 0.5 with pan -0.5 gives -602 on the left and -602 - 5000 = -5602 on
    // the right.
    const Case cases[] = {
        {1.0f, 0.0f, 0, 0},          {0.9f, 0.0f, -91, -91},         {0.5f, 0.0f, -602, -602},
        {0.01f, 0.0f, -4000, -4000}, {0.0001f, 0.0f, -8000, -8000}, {0.0f, 0.0f, -10000, -10000},
        {1.0f, 0.25f, -2500, 0},     {0.5f, -0.5f, -602, -5602},    {1.0f, 1.0f, -10000, 0},
    };
    for (const Case& c : cases) {
        buffer.setVolumePan(c.volume, c.pan);
        // The previous case leaves the buffer playing at frame 1000 of 4000, yet the comparison
        // starts at sample 0 again, so play() has to rewind a buffer that is still running.
        ASSERT_TRUE(buffer.play());
        const std::vector<int16_t> out = render(1000);
        for (size_t i = 0; i < 1000; i += 37) {
            // The tolerance of 1 allows for different rounding in the mixer and in scaled().
            EXPECT_NEAR(out[2 * i], scaled(ramp.samples[i], c.left), 1) << c.volume << " " << c.pan << " @" << i;
            EXPECT_NEAR(out[2 * i + 1], scaled(ramp.samples[i], c.right), 1) << c.volume << " " << c.pan << " @" << i;
        }
    }
}

TEST_F(SoundBuffers, StaticAndNoPanBuffersKeepTheirControls)
{
    const PcmSamples ramp = writeRamp("ramp.wav", 1000, 5);
    struct Case {
        uint32_t attributes;
        int32_t left;
        int32_t right;
    };
    // Volume 0.5 (-602) and pan 1 (left -10000 more): a static buffer has neither control, a
    // buffer without pan only the volume.
    for (const Case& c : {Case{0, -10000, -602}, Case{SBA_STATIC, 0, 0}, Case{SBA_NOPAN, -602, -602}}) {
        CSoundBufferDS buffer;
        ASSERT_TRUE(buffer.load(path("ramp.wav").c_str(), c.attributes, 0));
        // A buffer without a control ignores the value rather than failing. With both controls the
        // left channel would come to -602 - 10000 = -10602, which is below the floor and therefore
        // expected as -10000.
        buffer.setVolumePan(0.5f, 1.0f);
        ASSERT_TRUE(buffer.play());
        const std::vector<int16_t> out = render(100);
        for (size_t i = 0; i < 100; i += 11) {
            EXPECT_NEAR(out[2 * i], scaled(ramp.samples[i], c.left), 1) << c.attributes << " @" << i;
            EXPECT_NEAR(out[2 * i + 1], scaled(ramp.samples[i], c.right), 1) << c.attributes << " @" << i;
        }
    }
}

TEST_F(SoundBuffers, StreamsStartAtTheirStartSample)
{
    const PcmSamples ramp = writeRamp("ramp.wav", 30000, 5);
    struct Case {
        int32_t startSample;
        size_t first;  // the sample the stream starts with
    };
    // A start inside the file is used as given; a negative one and one past the 30,000 samples
    // both fall back to sample 0 and do not fail the load.
    for (const Case& c : {Case{1000, 1000}, Case{-5, 0}, Case{INT32_MAX, 0}}) {
        CSoundBufferDS stream;
        ASSERT_TRUE(stream.load(path("ramp.wav").c_str(), SBA_STREAM, c.startSample));
        ASSERT_TRUE(stream.play());
        const std::vector<int16_t> out = render(4);
        EXPECT_EQ(out[0], ramp.samples[c.first]) << c.startSample;
        // Index 6 is the left channel of frame 3, which shows that the stream also advances one
        // sample per frame from its start.
        EXPECT_EQ(out[6], ramp.samples[c.first + 3]) << c.startSample;
    }
}

TEST_F(SoundBuffers, SlowerRatesAreInterpolatedAndBuffersSum)
{
    // At 11,025 Hz each source sample spans two output frames, so every odd frame lies halfway
    // between two samples: frame 7 is (3000 + 4000) / 2 = 3500. Eight frames stop short of the
    // last sample, which has no successor to interpolate with.
    PcmSamples slow{1, 11025, {0, 1000, 2000, 3000, 4000}};
    ASSERT_TRUE(writeWaveFile(path("slow.wav"), slow));
    CSoundBufferDS a;
    CSoundBufferDS b;
    ASSERT_TRUE(a.load(path("slow.wav").c_str(), 0, 0));
    ASSERT_TRUE(b.load(path("slow.wav").c_str(), 0, 0));
    a.play();
    std::vector<int16_t> out = render(8);
    const int16_t expected[] = {0, 500, 1000, 1500, 2000, 2500, 3000, 3500};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(out[2 * i], expected[i]) << i;
    // Two loud buffers saturate instead of wrapping.
    PcmSamples loud{1, 22050, std::vector<int16_t>(100, 30000)};
    ASSERT_TRUE(writeWaveFile(path("loud.wav"), loud));
    // Loading into a buffer that already holds a sound replaces it, including its sample rate.
    ASSERT_TRUE(a.load(path("loud.wav").c_str(), 0, 0));
    ASSERT_TRUE(b.load(path("loud.wav").c_str(), 0, 0));
    a.play();
    b.play();
    out = render(10);
    // 30000 + 30000 = 60000 is above the 16-bit maximum; wrapping would give -5536. Index 19 is
    // the right channel of the last of the ten frames.
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[19], 32767);
}

TEST_F(SoundBuffers, FormatRules)
{
    CSoundBufferDS buffer;
    ASSERT_TRUE(writeWaveFile(path("stereo.wav"), rampSamples(2, 22050, 100, 1)));
    // The mono rule holds for wave files; the stereo Ogg file below loads. The same buffer object
    // is reused throughout, so a failed load must leave it fit for the next one.
    EXPECT_FALSE(buffer.load(path("stereo.wav").c_str(), 0, 0));
    EXPECT_EQ(buffer.failure(), "a wave file must be mono");
    ASSERT_TRUE(writeOggFile(path("stereo.ogg"), synthMusicLoop(22050, 1)));
    EXPECT_TRUE(buffer.load(path("stereo.ogg").c_str(), 0, 0));
    EXPECT_FALSE(buffer.load(path("missing.wav").c_str(), 0, 0));
    EXPECT_EQ(buffer.failure(), "cannot open the file");
}

// Plays a stream and renders it in steps of 100 ms with an update after each, as the streaming
// thread would.
std::vector<int16_t> renderStream(CSoundBufferDS& stream, int32_t steps, std::vector<bool>* playing = nullptr)
{
    std::vector<int16_t> left;
    for (int32_t k = 0; k < steps; ++k) {
        CVirtualSoundOutput& out = *getDirectSound()->virtualOutput();
        // Without the clear, samples() would still hold the earlier steps and the loop below would
        // append them again.
        out.clear();
        out.render(kFramesPer100Ms);
        for (size_t i = 0; i < out.samples().size(); i += 2)
            left.push_back(out.samples()[i]);
        // The update follows the rendering, so playing[k] tells the state after (k + 1) * 2205
        // frames.
        stream.update(100);
        if (playing)
            playing->push_back(stream.isPlaying());
    }
    return left;
}

TEST_F(SoundBuffers, StaticAndStreamedBuffersPlayEveryChainedOggStreamInOrder)
{
    const std::vector<PcmSamples> links = {synthTone(22050, 440, 1200, 0.5f), synthNoise(22050, 1300, 0.5f, 3)};
    ASSERT_TRUE(writeChainedOggFile(path("chain.ogg"), links));
    OggFile reader;
    SoundFormat format;
    int32_t size = 0;
    ASSERT_TRUE(reader.open(path("chain.ogg").c_str(), &format, &size));
    // The size is in bytes and the samples are 16 bits wide, hence the half. Reading the file
    // directly gives the reference: Ogg Vorbis is lossy, so the output can not be compared with
    // the synthesized input.
    std::vector<int16_t> decoded(static_cast<size_t>(size / 2));
    ASSERT_EQ(reader.read(size, decoded.data()), size);
    ASSERT_EQ(decoded.size(), links[0].frames() + links[1].frames());

    CSoundBufferDS still;
    ASSERT_TRUE(still.load(path("chain.ogg").c_str(), 0, 0));
    EXPECT_EQ(still.length, size / format.blockAlign);
    ASSERT_TRUE(still.play());
    const std::vector<int16_t> out = render(static_cast<int32_t>(decoded.size()));
    for (size_t i = 0; i < decoded.size(); ++i)
        ASSERT_EQ(out[2 * i], decoded[i]) << "frame " << i;

    CSoundBufferDS stream;
    ASSERT_TRUE(stream.load(path("chain.ogg").c_str(), SBA_STREAM, 0));
    ASSERT_TRUE(stream.play());
    // 25 steps give 55,125 frames. The loop below indexes by decoded.size(), so longer links would
    // need more steps.
    const std::vector<int16_t> left = renderStream(stream, 25);  // 2.5 s: both streams
    for (size_t i = 0; i < decoded.size(); ++i)
        ASSERT_EQ(left[i], decoded[i]) << "frame " << i;
}

TEST_F(SoundBuffers, LoopedOggStreamDeliversItsSamplesInOrderAcrossRefills)
{
    PcmSamples music = synthMusicLoop(22050, 1);
    PcmSamples mono{1, 22050, {}};
    // Takes the left channel of the stereo loop, and the modulo starts it over for the additional
    // 30 percent.
    for (size_t i = 0; i < music.frames() * 13 / 10; ++i)
        mono.samples.push_back(music.samples[(2 * i) % music.samples.size()]);
    ASSERT_TRUE(writeOggFile(path("loop.ogg"), mono));
    OggFile reader;
    SoundFormat format;
    int32_t size = 0;
    ASSERT_TRUE(reader.open(path("loop.ogg").c_str(), &format, &size));
    std::vector<int16_t> decoded(static_cast<size_t>(size / 2));
    ASSERT_EQ(reader.read(size, decoded.data()), size);

    CSoundBufferDS stream;
    ASSERT_TRUE(stream.load(path("loop.ogg").c_str(), SBA_STREAM, 0));
    // 88,200 bytes are 44,100 mono frames, or two seconds; each half holds 22,050 frames.
    EXPECT_EQ(stream.length, 88200);
    ASSERT_TRUE(stream.play());
    // 220,500 frames cross many refills and also the file's own end, where reading must go on at
    // its first sample without a gap.
    const std::vector<int16_t> left = renderStream(stream, 100);  // 10 s: five turns of the buffer
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ(left[i], decoded[i % decoded.size()]) << "frame " << i;
}

TEST_F(SoundBuffers, StreamShorterThanAHalfLoopsInsideOneRefill)
{
    const PcmSamples ramp = writeRamp("short.wav", 1000);
    CSoundBufferDS stream;
    ASSERT_TRUE(stream.load(path("short.wav").c_str(), SBA_STREAM, 0));
    ASSERT_TRUE(stream.play());
    // The first half must be complete before any update: the 1000-frame file goes into it 22
    // times, followed by its first 50 samples.
    const std::vector<int16_t> out = render(22050);  // exactly the first half, no update
    for (size_t i = 0; i < 22050; ++i)
        ASSERT_EQ(out[2 * i], ramp.samples[i % 1000]) << i;
}

TEST_F(SoundBuffers, EmptyLoopedStreamFillsSilenceInsteadOfSpinning)
{
    PcmSamples empty{1, 22050, {}};
    ASSERT_TRUE(writeWaveFile(path("empty.wav"), empty));
    CSoundBufferDS stream;
    // A refill that rewinds at the end of the file and reads on until the half is full would never
    // finish here, as each read yields nothing.
    ASSERT_TRUE(stream.load(path("empty.wav").c_str(), SBA_STREAM, 0));
    ASSERT_TRUE(stream.play());
    const std::vector<int16_t> out = render(1000);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), 2000);
    stream.update(100);
    // Without SBA_ONCE the stream has no end, so it keeps playing even though it is silent.
    EXPECT_TRUE(stream.isPlaying());
}

TEST_F(SoundBuffers, PlayOnceStreamStopsWithinOneUpdateAfterItsEnd)
{
    struct Case {
        int32_t bytes;     // of the file's data
        int32_t stopStep;  // the 100 ms update at which the cursor has passed the end
    };
    // 60,000: the end lies in the second half; 88,000: the cursor wraps before the update sees it.
    for (const Case& c : {Case{60000, 14}, Case{88000, 20}}) {
        const PcmSamples ramp = writeRamp("once.wav", static_cast<size_t>(c.bytes / 2), 1);
        CSoundBufferDS stream;
        ASSERT_TRUE(stream.load(path("once.wav").c_str(), SBA_STREAM | SBA_ONCE, 0));
        ASSERT_TRUE(stream.play());
        std::vector<bool> playing;
        const std::vector<int16_t> left = renderStream(stream, 25, &playing);
        // The end marker is a byte position in the ring buffer; it equals the file's size because
        // both files fit into one turn.
        EXPECT_EQ(stream.endMarker(), c.bytes) << c.bytes;
        EXPECT_FALSE(stream.hasOpenFile());
        const auto firstStop = std::find(playing.begin(), playing.end(), false) - playing.begin();
        EXPECT_EQ(firstStop + 1, c.stopStep) << c.bytes;
        for (size_t i = 0; i < static_cast<size_t>(c.bytes / 2); i += 101)
            ASSERT_EQ(left[i], ramp.samples[i]) << c.bytes << " @" << i;
        // After 60,000 bytes the buffer still plays from frame 30,000 to the update at 30,870, so
        // the rest of the half must have been filled with silence.
        for (size_t i = static_cast<size_t>(c.bytes / 2); i < 44100 && i < left.size(); ++i)
            ASSERT_EQ(left[i], 0) << c.bytes << " @" << i;
    }
}

TEST_F(SoundBuffers, EffectCopiesAndMinimumDelay)
{
    writeRamp("shot.wav", 200);
    CSoundBufferSFX effect(5, 100);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(effect.load(path("shot.wav").c_str(), SBA_CAT_SFX, 0));
    // All copies of one effect must share their attributes; the refused load adds no copy.
    EXPECT_FALSE(effect.load(path("shot.wav").c_str(), SBA_CAT_SFX | SBA_LOOP, 0));  // other attributes
    ASSERT_EQ(effect.copyCount(), 3);

    // The calls come at 0, 20, 40 and 60 ms, all within the effect's 100 ms delay, so the first
    // one alone starts a copy.
    int plays = 0;
    for (int i = 0; i < 4; ++i, test::g_fakeClockMs += 20)
        plays += effect.play() ? 1 : 0;
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(effect.lastCopy(), 0);

    effect.stop();
    std::vector<int16_t> copies;
    // Steps of 150 ms exceed the delay. No frames are rendered in between, so after three plays
    // every copy is in use and the fourth has to take copy 0 again.
    for (int i = 0; i < 4; ++i) {
        test::g_fakeClockMs += 150;
        ASSERT_TRUE(effect.play());
        copies.push_back(effect.lastCopy());
    }
    EXPECT_EQ(copies, (std::vector<int16_t>{0, 1, 2, 0}));
}

TEST_F(SoundBuffers, OnlyASingleLoopedCopyReportsPlaying)
{
    writeRamp("hum.wav", 5000);
    CSoundBufferSFX two(1, 0);
    CSoundBufferSFX one(2, 0);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(two.load(path("hum.wav").c_str(), SBA_CAT_SFX | SBA_LOOP, 0));
    ASSERT_TRUE(one.load(path("hum.wav").c_str(), SBA_CAT_SFX | SBA_LOOP, 0));
    ASSERT_TRUE(two.play());
    ASSERT_TRUE(one.play());
    EXPECT_TRUE(two.copy(0)->isPlaying());
    // With two copies the effect reports false although its first copy is running; callers that
    // need the truth must ask the copy.
    EXPECT_FALSE(two.isPlaying());
    EXPECT_TRUE(one.isPlaying());
    EXPECT_FALSE(one.play());  // a looped effect that plays does not start again
}

TEST_F(SoundBuffers, ObjectsOfALoopedEffect)
{
    test::FakeSoundWorld world;
    const SoundObjectRef tank = world.add(7, 100, 100);
    const SoundObjectRef jeep = world.add(8, 300, 100);
    writeRamp("hum.wav", 5000);
    CSoundBufferSFX effect(3, 0);
    ASSERT_TRUE(effect.load(path("hum.wav").c_str(), SBA_CAT_SFX | SBA_LOOP, 0));

    EXPECT_TRUE(effect.addObject(tank));
    // Adding an object twice succeeds but is counted once, so a single removal is enough to take
    // it out.
    EXPECT_TRUE(effect.addObject(tank));
    EXPECT_EQ(world.objects[7].loopedSounds, 1);
    EXPECT_TRUE(effect.isPlaying());
    EXPECT_TRUE(effect.attributes & SBA_SFX_FADEIN);
    EXPECT_TRUE(effect.addObject(jeep));
    EXPECT_FALSE(effect.removeObject(world.add(9, 0, 0)));

    EXPECT_TRUE(effect.removeObject(tank));
    EXPECT_EQ(world.objects[7].loopedSounds, 0);
    EXPECT_NE(effect.objects(), nullptr);
    // The last object leaves: the effect fades out where it was heard last.
    world.objects[8].nearDistance = 320;
    world.objects[8].farDistance = 640;
    EXPECT_TRUE(effect.removeObject(jeep));
    EXPECT_EQ(effect.objects(), nullptr);
    EXPECT_TRUE(effect.attributes & SBA_SFX_FADEOUT);
    EXPECT_FALSE(effect.attributes & SBA_SFX_FADEIN);
    EXPECT_EQ(effect.fixedX, 300);
    EXPECT_EQ(effect.nearDistance, 320);
    EXPECT_EQ(effect.farDistance, 640);

    // Each update lowers the level by elapsed time over fade time: 1 - 200 / 400 = 0.5. The second
    // one reaches 0, which stops the effect and clears the flag.
    effect.fadeLevel = 1.0f;
    effect.fadeTime = 400;
    effect.update(200);
    EXPECT_FLOAT_EQ(effect.fadeLevel, 0.5f);
    effect.update(200);
    EXPECT_FALSE(effect.isPlaying());
    EXPECT_FALSE(effect.attributes & SBA_SFX_FADEOUT);
}

TEST_F(SoundBuffers, PausedEffectIgnoresVolumeChanges)
{
    writeRamp("hum.wav", 100);
    CSoundBufferSFX effect(3, 0);
    ASSERT_TRUE(effect.load(path("hum.wav").c_str(), SBA_CAT_SFX, 0));
    effect.setVolumePan(0.5f, 0.0f);
    effect.pause();
    effect.setVolumePan(1.0f, 0.0f);
    // volume() returns hundredths of a decibel, not the factor passed in.
    EXPECT_FLOAT_EQ(effect.copy(0)->volume(), -602.0f);
    effect.resume();
    effect.resume();  // never below 0
    effect.setVolumePan(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(effect.copy(0)->volume(), 0.0f);
    // Had the second resume taken the pause count to -1, this pause would bring it to 0 and the
    // effect would not count as paused.
    effect.pause();
    EXPECT_TRUE(effect.isPaused());
}

TEST_F(SoundBuffers, HeadlessLoadsOpenNothing)
{
    // The setting is not tied to the buffer, so it is switched back at the end. The checks are
    // EXPECTs because a failing ASSERT would return early and leave later tests headless.
    setSoundHeadless(true);
    CSoundBufferDS stream;
    // The load succeeds without looking for the file and still reports the usual stream length, so
    // callers need no special case; play() is what returns false.
    EXPECT_TRUE(stream.load(path("missing.ogg").c_str(), SBA_STREAM, 0));
    EXPECT_EQ(stream.length, 88200);
    EXPECT_FALSE(stream.hasDeviceBuffer());
    EXPECT_FALSE(stream.play());
    setSoundHeadless(false);
}

}  // namespace
}  // namespace zq
