// The SDL2 output under SDL's dummy audio driver: the device opens at the primary format and its
// callback mixes the playing buffers.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/threads/thread.h"
#include "sound/soundbufferds.h"
#include "sound/soundengine.h"
#include "sound/tests/soundfixture.h"

namespace zq {
namespace {

class SdlSoundOutput : public test::SoundFixture {
protected:
    SdlSoundOutput()
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        releaseDirectSound();
        setSoundOutputKind(SoundOutputKind::Sdl);
    }
};

TEST_F(SdlSoundOutput, CallbackMixesThePlayingBuffers)
{
    auto* sdl = dynamic_cast<CSdlSoundOutput*>(getDirectSound()->output());
    ASSERT_NE(sdl, nullptr) << "the dummy driver did not open";
    writeRamp("sfx/click.wav", 2205);  // 100 ms
    CSoundEngine engine;
    ASSERT_TRUE(engine.load(1273, "sfx\\click.wav", SBA_CAT_SFX, 1, 0, 0));
    const int64_t before = sdl->framesMixed();
    ASSERT_TRUE(engine.play(1273));
    auto* click = dynamic_cast<CSoundBufferSFX*>(engine.getBuffer(1273))->copy(0);
    EXPECT_TRUE(click->playState() == SBA_STATE_PLAYING);
    // The callback runs on SDL's audio thread; wait (bounded) until it has mixed the whole click.
    for (int i = 0; i < 2000 && sdl->framesMixed() < before + 2 * 2205; ++i)
        platform::sleepMs(10);
    EXPECT_GE(sdl->framesMixed(), before + 2 * 2205);
    EXPECT_FALSE(click->isPlaying());
}

TEST_F(SdlSoundOutput, NoDeviceMeansSilenceAndTheGameGoesOn)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    releaseDirectSound();
    ASSERT_NE(dynamic_cast<CSilentSoundOutput*>(getDirectSound()->output()), nullptr);
    writeRamp("sfx/click.wav", 100);
    CSoundEngine engine;
    ASSERT_TRUE(engine.load(1, "sfx\\click.wav", SBA_CAT_SFX, 1, 0, 0));
    EXPECT_TRUE(engine.play(1));
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace zq
