// The network-mirrored engine: what it writes in a network game, and how received messages are
// checked and applied without being written again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/soundbuffersfx.h"
#include "sound/soundnet.h"
#include "sound/tests/fakesoundworld.h"
#include "sound/tests/soundfixture.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/tests/capturelog.h"

namespace zq {
namespace {

using test::CapturedLog;

// Records the messages the engine writes, as text.
class RecordingWorld : public test::FakeSoundWorld {
public:
    // Tests switch this flag to run the same engine calls as a network game or as a single-player
    // one.
    bool isNetworked() const override { return networked; }
    void writePlaySound(uint16_t n, uint16_t x, uint16_t y, uint16_t object) override
    {
        written.push_back("800 " + std::to_string(n) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                          std::to_string(object));
    }
    // The object comes before the sound number here, the reverse of the engine's own calls:
    // playSoundLooped(4, tank) for object 7 is recorded as "801 7 4".
    void writeLoopedSound(bool start, int16_t object, uint16_t n) override
    {
        written.push_back(std::string(start ? "801 " : "802 ") + std::to_string(object) + " " + std::to_string(n));
    }
    void writeFaderFadeTo(int16_t fader, float factor, int32_t ms) override
    {
        // std::to_string prints a float with six decimals, so a factor of 0.5 appears as
        // "0.500000" in the expected text.
        written.push_back("808 " + std::to_string(fader) + " " + std::to_string(factor) + " " + std::to_string(ms));
    }

    bool networked = true;
    std::vector<std::string> written;
};

class SoundNet : public test::SoundFixture {
protected:
    // The captured log is static and shared between tests, so it is emptied before the hook is
    // set. World and engine are members and already exist when this body runs, which lets it load
    // sound 4, the looping effect the tests below use.
    SoundNet()
    {
        CapturedLog::clear();
        setLogOutputHook(&CapturedLog::hook);
        writeRamp("sfx/hum.wav", 5000);
        writeRamp("sfx/music.wav", 30000);
        EXPECT_TRUE(engine.load(4, "sfx\\hum.wav", SBA_CAT_SFX | SBA_LOOP, 1, 0, 0));
    }
    // The hook is program-wide and would otherwise stay set for whichever test runs next.
    ~SoundNet() override { setLogOutputHook(nullptr); }

    RecordingWorld world;
    CSoundEngine_net engine;
};

TEST_F(SoundNet, NetworkedCallsWriteTheirMessages)
{
    const SoundObjectRef tank = world.add(7, 100, 200);
    const SoundObjectRef jeep = world.add(8, 300, 200);
    EXPECT_TRUE(engine.playSound(4, 100, 200, 7));
    EXPECT_FALSE(engine.playSound(99, 1, 2, 7));  // written even when the sound is not loaded here
    EXPECT_TRUE(engine.playSoundLooped(4, tank));
    EXPECT_FALSE(engine.playSoundLooped(4, tank));  // already sounding for it: nothing written
    EXPECT_TRUE(engine.stopLoopedSound(4, tank));
    // Object 8 never started the loop, so there is nothing to stop and nothing to tell the peers.
    EXPECT_FALSE(engine.stopLoopedSound(4, jeep));
    engine.setGameVolVoice(1.0f);
    engine.voice_fadeTo(0.5f, 250);
    // Five messages come from the calls above, in call order. The repeated loop start, the stop
    // for the jeep and the plain volume setting add none. Fader 2 stands for the voices, fader 0
    // below for the effects.
    EXPECT_EQ(world.written, (std::vector<std::string>{"800 4 100 200 7", "800 99 1 2 7", "801 7 4", "802 7 4",
                                                       "808 2 0.500000 250"}));
    // Calls through the engine object reach the mirrored operations.
    CSoundEngine& base = engine;
    world.written.clear();
    // Calling through a base reference shows that the fade is dispatched to the mirrored version;
    // a call bound to CSoundEngine would leave the list empty.
    base.sfx_fadeTo(1.0f, 10);
    EXPECT_EQ(world.written, (std::vector<std::string>{"808 0 1.000000 10"}));
}

TEST_F(SoundNet, SinglePlayerWritesNothing)
{
    // The engine asks the world at run time, so clearing the flag after construction is enough to
    // silence every call below.
    world.networked = false;
    const SoundObjectRef tank = world.add(7, 100, 200);
    engine.playSound(4, 1, 2, 7);
    engine.playSoundLooped(4, tank);
    engine.stopLoopedSound(4, tank);
    engine.sfx_fadeTo(0.5f, 100);
    engine.music_fadeTo(0.5f, 100);
    engine.voice_fadeTo(0.5f, 100);
    EXPECT_TRUE(world.written.empty());
}

// The world stays networked throughout, so the empty list at the end shows that the apply
// functions skip the writing and not that writing was switched off. An echo would send each
// message back to the peers it came from.
TEST_F(SoundNet, ReceivedMessagesApplyLocallyWithoutBeingWrittenAgain)
{
    const SoundObjectRef tank = world.add(7, 0, 0);
    engine.applyPlaySound(4, 0, 0, 7);
    EXPECT_EQ(engine.getBuffer(4)->playState(), SBA_STATE_PLAYING);
    engine.applyLoopedSound(true, 4, 7);
    // The message carries only the number 7; the engine has to find the object by it and list it
    // among those the loop sounds for.
    EXPECT_TRUE(dynamic_cast<CSoundBufferSFX*>(engine.getBuffer(4))->objects()->contains(tank.number));
    engine.applyLoopedSound(false, 4, 7);
    engine.setGameVolVoice(1.0f);
    engine.applyFaderFadeTo(2, 0.5f, 1000);
    engine.applyFaderFadeTo(3, 0.1f, 1000);  // no such fader
    engine.update(400);
    EXPECT_FLOAT_EQ(engine.getVolVoice(), 0.5f);
    engine.update(400);
    EXPECT_FLOAT_EQ(engine.getVolVoice(), 0.5f);
    // No effects fade was received, so this level must be unmoved by the voice fade and by the
    // unknown fader 3.
    EXPECT_FLOAT_EQ(engine.getVolSFX(), 0.9f);
    EXPECT_TRUE(world.written.empty());
}

// Each call has one bad value and otherwise valid ones. A single accepted call would leave sound 4
// playing, so one look at its state covers all five.
TEST_F(SoundNet, ReceivedValuesOutOfRangeAreIgnored)
{
    world.add(7, 0, 0);
    engine.applyPlaySound(4, 0, 0, 8192);
    engine.applyPlaySound(4, 0, 0, -1);
    engine.applyPlaySound(-4, 0, 0, 7);
    engine.applyLoopedSound(true, 4, 9000);
    engine.applyLoopedSound(true, 4, 12);  // no such object here
    EXPECT_EQ(engine.getBuffer(4)->playState(), 0u);
    // NaN compares false with every number, so a range check written the wrong way round would let
    // it pass, and it would then spread through all later volume arithmetic.
    engine.applyFaderFadeTo(0, std::nanf(""), 10);
    engine.update(100);
    EXPECT_FLOAT_EQ(engine.getVolSFX(), 0.9f);
}

TEST_F(SoundNet, ReceivedStreamsAreChecked)
{
    std::filesystem::create_directories(path("music"));
    writeRamp("music/theme.wav", 30000);
    // A length of 0 means the honest one, which counts the terminating zero: name.size() + 1.
    // Every call targets slot 2.
    auto load = [&](const std::string& name, uint32_t attributes, size_t length = 0) {
        return engine.applyLoadStream(2, attributes, 0, name.c_str(), length ? length : name.size() + 1);
    };
    // The folder on disk is named in lower case; the received name may differ from it in case and
    // uses backslashes.
    EXPECT_TRUE(load("MUSIC\\theme.wav", SBA_CAT_MUSIC));
    EXPECT_TRUE(engine.isLoaded(2));
    EXPECT_TRUE(load("sfx\\music.wav", SBA_CAT_STREAM_LOOP));
    struct Case {
        std::string name;
        uint32_t attributes;
        size_t length;
        const char* reason;
    };
    // Each case breaks one rule. The name with length 13 has exactly 13 characters, so its
    // terminator falls outside the claimed length. The long name has 4 + 260 + 4 = 268 characters.
    // The one with the dots starts in a permitted folder and only then climbs out, so testing its
    // first part is not enough.
    const Case cases[] = {
        {"sfx\\music.wav", SBA_CAT_SFX, 0, "category 1 is not 2 to 5"},
        {"sfx\\music.wav", SBA_CAT_UNITVOICE, 0, "category 6 is not 2 to 5"},
        {"sfx\\music.wav", SBA_CAT_MUSIC, 13, "the name does not end within its length"},
        {"sfx\\" + std::string(260, 'a') + ".wav", SBA_CAT_MUSIC, 0, "the name is longer than 255 characters"},
        {"sfx\\..\\..\\etc\\passwd.wav", SBA_CAT_MUSIC, 0, "outside the sound folder"},
        {"scripts\\menu.ogg", SBA_CAT_MUSIC, 0, "not in a sound folder"},
        {"\\sfx\\music.wav", SBA_CAT_MUSIC, 0, "not in a sound folder"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that a reason logged earlier cannot satisfy the search.
        CapturedLog::clear();
        EXPECT_FALSE(load(c.name, c.attributes, c.length)) << c.name;
        EXPECT_NE(CapturedLog::joined().find(c.reason), std::string::npos) << c.name << ": " << CapturedLog::joined();
    }
    // A received stream is loaded with one copy; the start plays it.
    engine.applyStartStream(2, 1.0f);
    // The refused messages left the last accepted stream in slot 2, which is why it can still be
    // started.
    EXPECT_TRUE(engine.isPlaying(2));
    engine.applyFade(false, 2, 300);
    EXPECT_TRUE(engine.getBufferFlags(2) & SBA_FADEOUT);
    EXPECT_TRUE(world.written.empty());
}

}  // namespace
}  // namespace zq
