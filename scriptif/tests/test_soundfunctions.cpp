// The sound script functions: the base and channel volumes, buffer and stream loading (a host
// records the stream for its clients), the faders and the argument checks.
#include <gtest/gtest.h>

#include "commands/netmsg.h"
#include "commands/protocol/netmsgids.h"
#include "platform/tests/tempfolder.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/tests/scriptrecorder.h"
#include "sound/directsound.h"
#include "sound/soundbuffersfx.h"
#include "sound/soundnet.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zq {
namespace {

// Appends the low bytes of the value, lowest first, whatever the byte order of the machine. For
// example 44100 is 0xAC44 and becomes 44 AC 00 00 in four bytes.
void putLE(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

// A mono 16-bit wave file of a short ramp at 22,050 Hz.
void writeWave(const std::string& path, int32_t frames)
{
    std::string data;
    // The cast to 16 bits lets long ramps wrap: frame 10922 holds 32766, and frame 10923 would be
    // 32769 and becomes -32767. The 30,000 frames of theme.wav reach this, the 2,000 of click.wav
    // do not.
    for (int32_t i = 0; i < frames; ++i)
        putLE(data, uint32_t(int16_t(i * 3)), 2);
    std::string file = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36. With 2,000 frames the data is 4,000 bytes and the field
    // holds 4036.
    putLE(file, uint32_t(36 + data.size()), 4);
    file += "WAVEfmt ";
    putLE(file, 16, 4);
    // The format fields must agree with each other: PCM, one channel, 22,050 frames a second,
    // 22,050 x 2 = 44,100 bytes a second, 2 bytes a frame and 16 bits a sample.
    putLE(file, 1, 2);
    putLE(file, 1, 2);
    putLE(file, 22050, 4);
    putLE(file, 44100, 4);
    putLE(file, 2, 2);
    putLE(file, 16, 2);
    file += "data";
    putLE(file, uint32_t(data.size()), 4);
    file += data;
    // Binary mode keeps sample bytes that look like line ends unchanged on Windows. The temporary
    // stream closes at the end of the statement, so the file is complete when the function
    // returns.
    std::ofstream(path, std::ios::binary) << file;
}

class SoundFunctions : public ::testing::Test {
protected:
    SoundFunctions() : folder(true)
    {
        // The device is released before the output kind is switched, so that none opened under the
        // former kind stays in use.
        releaseDirectSound();
        setSoundOutputKind(SoundOutputKind::Virtual);
        std::filesystem::create_directories(folder.path() + "/sfx");
        writeWave(folder.path() + "/sfx/click.wav", 2000);
        writeWave(folder.path() + "/sfx/theme.wav", 30000);
        scriptRecord().clear();
    }
    ~SoundFunctions() override
    {
        // The engine is global, so the buffers a test loaded are released here, ahead of the
        // device. The session flags are reset too, because a failed ASSERT can leave a test while
        // one is still set.
        g_soundEngine.release();
        netmsgLayer().session().host = false;
        netmsgLayer().session().client = false;
        releaseDirectSound();
        setSoundOutputKind(SoundOutputKind::Sdl);
    }

    bool run(const char* text)
    {
        CScriptIG script;
        const bool ran = runScriptText(script, text);
        // The message is copied because the script engine ends with this function. A null message
        // becomes an empty string, and each run replaces the error of the one before.
        error = script.getError() ? script.getError() : "";
        return ran;
    }

    // The messages written to the scheduled package from `from` on.
    std::vector<uint8_t> scheduledFrom(int32_t from)
    {
        // The caller reads the buffer's length before the script runs and passes it as from. The
        // end is taken from length, not from the size of the vector.
        const NetMsgWriteBuffer& b = netmsgLayer().buffer(NetStream::Scheduled);
        return {b.bytes.begin() + from, b.bytes.begin() + b.length};
    }

    platform::test::TempFolder folder;
    std::string error;
};

TEST_F(SoundFunctions, BaseVolumesStartAtZeroAndChannelVolumesAtNineTenths)
{
    ASSERT_TRUE(run("record(game::getVolMusic()); record(game::getVolSFX()); record(game::getVolVoice());"
                    "record(sound::getVolMusic()); record(sound::getVolSFX()); record(sound::getVolVoice());"
                    "record(sound::getVolWarnings());"))
        << error;
    EXPECT_EQ(scriptRecord().floats, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.9f, 0.9f, 0.9f, 0.9f}));
    // The getters must hand back floats even for the value 0, so the type of each of the seven
    // records is checked as well.
    EXPECT_EQ(scriptRecord().isFloat, std::vector<bool>(7, true));
}

TEST_F(SoundFunctions, SettersWriteTheirOwnVolumeAndTheFadersScaleByTheBaseVolume)
{
    // The script makes ten records: two setter answers, seven volumes and the fader's answer. The
    // volumes are set in a different order than they are read, so a setter that wrote a
    // neighbour's volume would show.
    ASSERT_TRUE(run("record(game::setVolMusic(0.5)); game::setVolSFX(0.25); game::setVolVoice(1);"
                    "sound::setVolSFX(0.75); sound::setVolVoice(0.5); sound::setVolMusic(0.25);"
                    "record(sound::setVolWarnings(0.125));"
                    "record(game::getVolMusic()); record(game::getVolSFX()); record(game::getVolVoice());"
                    "record(sound::getVolSFX()); record(sound::getVolVoice()); record(sound::getVolMusic());"
                    "record(sound::getVolWarnings());"
                    "record(soundfader::music_fadeTo(0.5, 0));"))
        << error;
    EXPECT_EQ(scriptRecord().ints[0], 1);
    EXPECT_EQ(scriptRecord().ints[1], 1);
    // The recorder's float list has an entry for the integer answers too, so the two at the front
    // and the one at the end are cut off to leave the seven volumes.
    EXPECT_EQ(std::vector<float>(scriptRecord().floats.begin() + 2, scriptRecord().floats.end() - 1),
              (std::vector<float>{0.5f, 0.25f, 1.0f, 0.75f, 0.5f, 0.25f, 0.125f}));
    EXPECT_EQ(scriptRecord().ints.back(), 1);
    // The music fader goes to 0.5 of the base volume 0.5 at the next update.
    g_soundEngine.update(10);
    EXPECT_FLOAT_EQ(g_soundEngine.getVolMusic(), 0.25f);
}

TEST_F(SoundFunctions, LoadWithSixArgumentsTakesCopiesDelayAndVolume)
{
    // In the script the volume stands before the copies and the delay: 0.5, 3, 120. Sounds 8 and 9
    // stop after the flags and rely on the defaults, which are checked on 8 as one copy, delay 50
    // and volume 1.
    ASSERT_TRUE(run("record(snd::load(7, \"sfx\\\\click.wav\", 268435456, 0.5, 3, 120));"
                    "record(snd::load(8, \"sfx\\\\click.wav\", 268435456));"
                    "record(snd::load(9, \"sfx\\\\missing.wav\", 268435456));"))
        << error;
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 1, 1})) << "the load's own answer is not used";
    // The cast gives null both for a missing buffer and for one of another kind, so the assertions
    // below cover both before the pointers are used.
    auto* seven = dynamic_cast<CSoundBufferSFX*>(g_soundEngine.getBuffer(7));
    auto* eight = dynamic_cast<CSoundBufferSFX*>(g_soundEngine.getBuffer(8));
    ASSERT_NE(seven, nullptr);
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(seven->copyCount(), 3);
    EXPECT_EQ(seven->minDelay(), 120);
    EXPECT_FLOAT_EQ(seven->baseVolume, 0.5f);
    EXPECT_EQ(eight->copyCount(), 1);
    EXPECT_EQ(eight->minDelay(), 50);
    EXPECT_FLOAT_EQ(eight->baseVolume, 1.0f);
}

TEST_F(SoundFunctions, LoadStreamAnswersTheLoadAndOnlyAHostRecordsIt)
{
    // The value is 536870916 in decimal, which is how the last script of this test writes it.
    const int32_t music = 0x20000000 | 0x4;  // a music stream
    const std::string text = "record(snd::loadstream(5, \"sfx\\\\theme.wav\", " + std::to_string(music) + "));";

    // A client (and a single-player game) records nothing.
    netmsgLayer().session().client = true;
    const int32_t before = netmsgLayer().buffer(NetStream::Scheduled).length;
    ASSERT_TRUE(run(text.c_str())) << error;
    EXPECT_EQ(netmsgLayer().buffer(NetStream::Scheduled).length, before);
    netmsgLayer().session().client = false;

    // The host carries the starting sample 0 when none is given; the message is the name's
    // length plus 15 bytes.
    netmsgLayer().session().host = true;
    // Measured again right before the host's run, so that the bytes taken afterwards belong to
    // this one call.
    const int32_t start = netmsgLayer().buffer(NetStream::Scheduled).length;
    ASSERT_TRUE(run(text.c_str())) << error;
    const std::vector<uint8_t> written = scheduledFrom(start);
    const std::string name = "sfx\\theme.wav";
    // The 15 bytes are 2 for the message id, 2 for the stream number, 4 for the flags, 4 for the
    // starting sample, 2 for the length and 1 for the closing zero. The name has 13 characters, so
    // the message has 28 bytes.
    ASSERT_EQ(written.size(), name.size() + 15);
    std::vector<uint8_t> expected;
    expected.reserve(name.size() + 15);
    // Numbers go low byte first, so the flags 0x20000004 appear as 4, 0, 0, 0x20. The length field
    // counts the closing zero and is therefore 14 for the 13 characters.
    expected.assign({uint8_t(NETMSG_SNDLOADSTREAM & 0xFF), uint8_t(NETMSG_SNDLOADSTREAM >> 8), 5, 0, 4, 0, 0, 0x20,
                     0, 0, 0, 0, uint8_t(name.size() + 1), 0});
    expected.insert(expected.end(), name.begin(), name.end());
    expected.push_back(0);
    EXPECT_EQ(written, expected);

    // A missing file answers 0 (and is still told to the clients, who fail alike).
    ASSERT_TRUE(run("record(snd::loadstream(6, \"sfx\\\\none.wav\", 536870916, 100));")) << error;
    // The record is not emptied between the runs: the client's load, the host's load and the
    // missing file follow one another.
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 1, 0}));
}

TEST_F(SoundFunctions, SetEventReadsItsArgumentsAndNeedsSix)
{
    // The first call has the minimum of six arguments and the second twelve; both are accepted.
    ASSERT_TRUE(run("record(snd::setEvent(10, 20, 268435456, 7, 100, -1));"
                    "record(snd::setEvent(10, 20, 1, 7, 100, 8, 50, -1, 2, 9, 0, -1));"))
        << error;
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 1}));
    // One argument fewer than the first call above, so the script must fail with the message
    // checked next.
    EXPECT_FALSE(run("snd::setEvent(10, 20, 1, 7, 100);"));
    EXPECT_NE(error.find("invalid number of parameters..."), std::string::npos) << error;
}

TEST_F(SoundFunctions, WrongArgumentCountsFailTheCall)
{
    // The counts lie just outside accepted ones: snd::load works with three and six arguments
    // above and is refused here with two and seven. A missing file alone does not fail a script,
    // so the file name "a" is not the reason for the failure.
    for (const char* text : {"snd::load(1, \"sfx\\\\click.wav\");", "snd::load(1, \"a\", 1, 1, 1, 1, 1);",
                             "snd::loadstream(1, \"a\");", "game::setVolMusic();", "soundfader::sfx_fadeTo(1);",
                             "sound::getVolMusic(1);"})
        EXPECT_FALSE(run(text)) << text;
}

}  // namespace
}  // namespace zq
