// The process's sound device and the choice of its output.
#include "sound/directsound.h"

#include <atomic>

#include "zqgen_lib/system/lock.h"

namespace zq {

namespace {

// Deleted by releaseDirectSound only: at exit the audio device is closed by the exit sequence, never
// by a static destructor that could run while the audio thread still mixes.
CDirectSound* g_device = nullptr;
SoundOutputKind g_kind = SoundOutputKind::Sdl;
std::atomic<bool> g_headless{false};

}  // namespace

CDirectSound::CDirectSound(SoundOutputKind kind)
    : m_mixer(std::make_shared<CSoundMixer>())
{
    switch (kind) {
    case SoundOutputKind::Virtual:
        m_output = std::make_unique<CVirtualSoundOutput>(m_mixer);
        return;
    case SoundOutputKind::Silent:
        m_output = std::make_unique<CSilentSoundOutput>();
        return;
    case SoundOutputKind::Sdl:
        break;
    }
    auto sdl = std::make_unique<CSdlSoundOutput>(m_mixer);
    if (sdl->opened())
        m_output = std::move(sdl);
    else
        m_output = std::make_unique<CSilentSoundOutput>();
}

CVirtualSoundOutput* CDirectSound::virtualOutput() const
{
    return dynamic_cast<CVirtualSoundOutput*>(m_output.get());
}

void setSoundOutputKind(SoundOutputKind kind)
{
    g_kind = kind;
}

CDirectSound* getDirectSound()
{
    _lock device(kDeviceLock);
    if (!g_device)
        g_device = new CDirectSound(g_kind);
    return g_device;
}

void releaseDirectSound()
{
    std::unique_ptr<CDirectSound> old;
    {
        _lock device(kDeviceLock);
        old.reset(g_device);
        g_device = nullptr;
    }
    // Closed outside the device lock: closing SDL audio waits for a callback that takes it.
}

void setSoundHeadless(bool headless)
{
    g_headless = headless;
}

bool isSoundHeadless()
{
    return g_headless;
}

}  // namespace zq
