// The SDL2 audio output: the default device at 22,050 Hz, 16-bit, stereo.
#include <SDL.h>

#include "sound/soundmixer.h"
#include "sound/soundoutput.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/system/lock.h"

namespace zq {

// Opens the default SDL audio device and lets SDL pull mixed sound from the shared mixer. SDL
// calls callback() on its own thread, where mixing and the frame count run under kDeviceLock, the
// lock framesMixed() takes as well. If the subsystem or device can't be opened, the object stays
// usable but nothing pulls from the mixer.
CSdlSoundOutput::CSdlSoundOutput(std::shared_ptr<CSoundMixer> mixer)
    : m_mixer(std::move(mixer))
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        dbgLog("[sound] no audio device (%s): the game runs without sound\n", SDL_GetError());
        return;
    }
    m_subsystem = true;
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(CSoundMixer::kRate);
    wanted.format = AUDIO_S16LSB;
    wanted.channels = CSoundMixer::kChannels;
    wanted.samples = 1024;
    wanted.callback = &CSdlSoundOutput::callback;
    wanted.userdata = this;
    SDL_AudioSpec got{};
    // The final 0 allows no format changes: SDL converts if the hardware differs, so the callback
    // gets the layout asked for.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
    if (m_device == 0) {
        dbgLog("[sound] cannot open the audio device (%s): the game runs without sound\n", SDL_GetError());
        return;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver && SDL_strcmp(driver, "dummy") == 0)
        dbgLog("[sound] SDL audio driver \"dummy\": sounds are mixed but not heard\n");
    else
        dbgLog("[sound] audio device open: SDL driver \"%s\", %d Hz, %d channels\n", driver ? driver : "?", got.freq,
               int(got.channels));
    // SDL opens devices paused; callbacks start here.
    SDL_PauseAudioDevice(m_device, 0);
}

CSdlSoundOutput::~CSdlSoundOutput()
{
    // Closed without holding kDeviceLock: a running callback may be waiting for it, and the close
    // waits for that callback.
    if (m_device != 0)
        SDL_CloseAudioDevice(m_device);  // waits for a running callback
    if (m_subsystem)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int64_t CSdlSoundOutput::framesMixed() const
{
    _lock device(kDeviceLock);
    return m_framesMixed;
}

void CSdlSoundOutput::callback(void* self, uint8_t* stream, int bytes)
{
    auto* output = static_cast<CSdlSoundOutput*>(self);
    const int32_t frames = bytes / CSoundMixer::kBlockAlign;
    _lock device(kDeviceLock);
    output->m_mixer->mix(reinterpret_cast<int16_t*>(stream), frames);
    output->m_framesMixed += frames;
}

}  // namespace zq
