// Sound messages between a host and a client: the host engine writes 800 to 808 through the real
// writers, the client's dispatcher applies them to the engine object without writing them again.
#include "commands/replication/soundmessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/protocol/netmsgcodec.h"
#include "commands/tests/netmsgpeers.h"
#include "objects/world/mainpool.h"
#include "platform/tests/tempfolder.h"
#include "sound/directsound.h"
#include "sound/soundbuffersfx.h"
#include "sound/soundnet.h"
#include "zqgen_lib/io/littleendian.h"

namespace zq {
namespace {

using test::Peers;

// A mono 16-bit wave file of `frames` silent frames.
void writeWave(const std::string& path, uint32_t frames)
{
    // The 44 bytes are the header, followed by 2 bytes for each mono frame. The vector starts out
    // zeroed, so the samples are silent without being written.
    std::vector<uint8_t> bytes(44 + frames * 2, 0);
    const auto tag = [&](size_t at, const char* t) { std::copy(t, t + 4, bytes.begin() + long(at)); };
    tag(0, "RIFF");
    // The RIFF size leaves out the tag and the size field itself: 5000 frames make 10044 bytes,
    // and 10036 is stored.
    putLE32(&bytes[4], uint32_t(bytes.size() - 8));
    tag(8, "WAVE");
    tag(12, "fmt ");
    putLE32(&bytes[16], 16);
    putLE16(&bytes[20], 1);
    putLE16(&bytes[22], 1);
    putLE32(&bytes[24], 22050);
    // The byte rate must agree with its neighbours: 22050 frames a second times 2 bytes a frame is
    // 44100.
    putLE32(&bytes[28], 44100);
    putLE16(&bytes[32], 2);
    putLE16(&bytes[34], 16);
    tag(36, "data");
    putLE32(&bytes[40], frames * 2);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // A failure returns from this helper only, before the null file is written to; the calling
    // constructor runs on.
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// The opcodes of the messages in the packages a side flushed.
std::vector<uint16_t> opcodesOf(const std::vector<std::vector<uint8_t>>& packages)
{
    std::vector<uint16_t> opcodes;
    for (const auto& p : packages) {
        for (int32_t pos = kNetMsgHeaderSize; pos < int32_t(p.size());) {
            const int32_t length = netmsgMessageLength(p.data() + pos, int32_t(p.size()) - pos);
            const uint16_t opcode = getLE16(p.data() + pos);
            // The break leaves only this package's loop, so the next package is still read. Object
            // prefixes are not filtered out and show up in the result like other opcodes.
            if (length < 0 || opcode == NETMSG_PACKAGEEND)
                break;
            opcodes.push_back(opcode);
            pos += length;
        }
    }
    return opcodes;
}

// Fixture with both sides in one process: the member `host` is the host's engine and the global
// g_soundEngine the client's. The sound world is global too, so it has to be switched to the side
// that is about to act.
class SoundMessages : public ::testing::Test {
protected:
    SoundMessages() : folder(true), hostWorld(&p.host), clientWorld(&p.client)
    {
        releaseDirectSound();
        setSoundOutputKind(SoundOutputKind::Virtual);
        std::filesystem::create_directories(folder.path() + "/sfx");
        writeWave(folder.path() + "/sfx/hum.wav", 5000);
        writeWave(folder.path() + "/sfx/music.wav", 30000);
        // The pool is the client's, as the client is the side that applies messages to objects.
        setMainPool(p.clientWorld.objects.data(), int32_t(p.clientWorld.objects.size()));
        for (int16_t n : {7, 8})
            p.client.dispatcher().mapObject(n, int16_t(n + 2));  // host 7 is client 9, host 8 is client 10
        RegisterSoundMessageActions(p.client.dispatcher());
        g_soundEngine.release();
        // Both engines load the same effects under the same numbers, because a play message names
        // its sound by number alone. Effects 4 and 5 loop, 6 plays once.
        for (CSoundEngine* engine : {static_cast<CSoundEngine*>(&host), static_cast<CSoundEngine*>(&g_soundEngine)}) {
            EXPECT_TRUE(engine->load(4, "sfx\\hum.wav", SBA_CAT_SFX | SBA_LOOP, 1, 0, 0));
            EXPECT_TRUE(engine->load(5, "sfx\\hum.wav", SBA_CAT_SFX | SBA_LOOP, 1, 0, 0));
            EXPECT_TRUE(engine->load(6, "sfx\\hum.wav", SBA_CAT_SFX, 1, 0, 0));
        }
        g_soundEngine.setGameVolVoice(1.0f);
    }
    ~SoundMessages() override
    {
        // This body runs before the members are destroyed, so the globals let go of the client's
        // world and object pool while these still exist.
        g_soundEngine.release();
        setSoundWorld(nullptr);
        setMainPool(nullptr, 0);
        releaseDirectSound();
        setSoundOutputKind(SoundOutputKind::Sdl);
    }

    // The host's messages reach the client, which applies them.
    void deliver()
    {
        // The flush has to come first, or the client's queue would lack the latest messages. The
        // client's world is current only while the queue is processed; afterwards the host's is
        // back, so a test can go on with host calls.
        p.host.flush(NetStream::Scheduled);
        setSoundWorld(&clientWorld);
        p.client.processQueue(false);
        setSoundWorld(&hostWorld);
    }
    // Gives null when the buffer is not an effect buffer; the tests use it only for effects 4 and
    // 5, loaded in the constructor.
    CSoundBufferSFX* clientEffect(int32_t n) { return dynamic_cast<CSoundBufferSFX*>(g_soundEngine.getBuffer(n)); }

    platform::test::TempFolder folder;
    Peers p;
    // Both worlds keep a pointer into `p`, so they must stay declared after it: they are then
    // built later and destroyed earlier.
    CGameSoundWorld hostWorld;
    CGameSoundWorld clientWorld;
    CSoundEngine_net host;
};

TEST_F(SoundMessages, HostWritesAndClientApplies)
{
    setSoundWorld(&hostWorld);
    const SoundObjectRef tank{7, 1007};
    const SoundObjectRef jeep{8, 1008};
    EXPECT_TRUE(host.playSound(6, 0, 0, 7));
    EXPECT_TRUE(host.playSoundLooped(4, tank));
    EXPECT_TRUE(host.playSoundLooped(5, tank));
    EXPECT_TRUE(host.playSoundLooped(4, jeep));
    EXPECT_FALSE(host.playSoundLooped(4, jeep));  // already sounding for it: nothing written
    EXPECT_TRUE(host.stopLoopedSound(5, tank));
    host.setGameVolVoice(1.0f);
    host.voice_fadeTo(0.5f, 1000);
    // The script functions write the stream messages themselves.
    netmsgWrite(p.host, NetStream::Scheduled, NetMsg<NETMSG_SNDLOADSTREAM>{2, int32_t(SBA_CAT_MUSIC), 0, {"sfx\\music.wav"}});
    netmsgWrite(p.host, NetStream::Scheduled, NetMsg<NETMSG_SNDSTART>{2, 1.0f});
    netmsgWrite(p.host, NetStream::Scheduled, NetMsg<NETMSG_SNDFADEOUT>{2, 3000});
    netmsgWrite(p.host, NetStream::Scheduled, NetMsg<NETMSG_VOLFADER_FADETO>{3, 0.1f, 10});
    deliver();

    // An object prefix is the host's object number with the top bit set, so 7 becomes 0x8007. One
    // prefix serves the messages after it until the object changes: the tank's two loops share
    // one, and the tank needs a new one after the jeep.
    const uint16_t prefixTank = 0x8000 | 7;
    const uint16_t prefixJeep = 0x8000 | 8;
    // Neither the refused second loop for the jeep nor setGameVolVoice appears here; of the two
    // voice volume calls only the fade is sent.
    EXPECT_EQ(opcodesOf(p.hostOut.sent),
              (std::vector<uint16_t>{NETMSG_PLAYSOUND, prefixTank, NETMSG_PLAYSOUNDLOOPED, NETMSG_PLAYSOUNDLOOPED,
                                     prefixJeep, NETMSG_PLAYSOUNDLOOPED, prefixTank, NETMSG_STOPLOOPEDSOUND,
                                     NETMSG_VOLFADER_FADETO, NETMSG_SNDLOADSTREAM, NETMSG_SNDSTART,
                                     NETMSG_SNDFADEOUT, NETMSG_VOLFADER_FADETO}));

    EXPECT_EQ(g_soundEngine.getBuffer(6)->playState(), SBA_STATE_PLAYING);
    ASSERT_NE(clientEffect(4)->objects(), nullptr);
    // The client holds its own numbers: 7 and 8 arrived and were mapped to 9 and 10.
    EXPECT_TRUE(clientEffect(4)->objects()->contains(9));
    EXPECT_TRUE(clientEffect(4)->objects()->contains(10));
    EXPECT_EQ(clientEffect(5)->objects(), nullptr);  // started and stopped again
    EXPECT_TRUE(clientEffect(5)->attributes & SBA_SFX_FADEOUT);
    // The constructor loads no stream 2, so this holds only if the load and the start both
    // arrived, in that order.
    EXPECT_TRUE(g_soundEngine.isPlaying(2));
    EXPECT_TRUE(g_soundEngine.getBufferFlags(2) & SBA_FADEOUT);
    g_soundEngine.update(500);
    EXPECT_FLOAT_EQ(g_soundEngine.getVolVoice(), 0.5f);  // fader 2; fader 3 is ignored
    EXPECT_FLOAT_EQ(g_soundEngine.getVolSFX(), 0.9f);

    // The client is networked too, yet applying wrote nothing into its own stream.
    EXPECT_EQ(p.client.buffer(NetStream::Scheduled).length, kNetMsgHeaderSize);
}

TEST_F(SoundMessages, SinglePlayerWritesNothing)
{
    p.host.session().host = false;
    setSoundWorld(&hostWorld);
    host.playSound(6, 0, 0, 7);
    host.playSoundLooped(4, SoundObjectRef{7, 1007});
    host.sfx_fadeTo(0.5f, 100);
    // An empty buffer already holds its package header, so a length equal to the header size means
    // no message was written.
    EXPECT_EQ(p.host.buffer(NetStream::Scheduled).length, kNetMsgHeaderSize);
}

TEST_F(SoundMessages, BadStreamsAndObjectsFromPeersAreDropped)
{
    setSoundWorld(&hostWorld);
    netmsgWrite(p.host, NetStream::Scheduled, NetMsg<NETMSG_PLAYSOUND>{6, 0, 0, 99});  // host 99 is not mapped
    netmsgWrite(p.host, NetStream::Scheduled, NetMsg<NETMSG_PLAYSOUNDLOOPED>{4});     // no object selected
    netmsgWrite(p.host, NetStream::Scheduled,
                NetMsg<NETMSG_SNDLOADSTREAM>{2, int32_t(SBA_CAT_MUSIC), 0, {"sfx\\..\\..\\x.wav"}});
    // The file exists and its path is plain; unlike the stream accepted in the first test, this
    // one has the effects category and number 3.
    netmsgWrite(p.host, NetStream::Scheduled, NetMsg<NETMSG_SNDLOADSTREAM>{3, int32_t(SBA_CAT_SFX), 0, {"sfx\\hum.wav"}});
    deliver();
    // Effects 4 and 6 are loaded on the client, so their silence comes from the dropped messages
    // and not from a lack of sounds.
    EXPECT_EQ(g_soundEngine.getBuffer(6)->playState(), 0u);
    EXPECT_EQ(clientEffect(4)->objects(), nullptr);
    EXPECT_FALSE(g_soundEngine.isLoaded(2));
    EXPECT_FALSE(g_soundEngine.isLoaded(3));
}

}  // namespace
}  // namespace zq
