#pragma once
// The one sound device of the process: the mixer and the output it plays through.
//
// getDirectSound() creates it on first use with the output kind chosen beforehand (SDL2 audio
// unless a test chose the virtual clock); releaseDirectSound() deletes it and the next
// getDirectSound() creates a new one. Buffers keep the mixer alive while they exist.

#include <memory>

#include "sound/soundmixer.h"
#include "sound/soundoutput.h"

namespace zq {

enum class SoundOutputKind { Sdl, Virtual, Silent };

class CDirectSound {
public:
    explicit CDirectSound(SoundOutputKind kind);
    CDirectSound(const CDirectSound&) = delete;
    CDirectSound& operator=(const CDirectSound&) = delete;

    const std::shared_ptr<CSoundMixer>& mixer() const { return m_mixer; }
    ISoundOutput* output() const { return m_output.get(); }
    // The virtual-clock output, or null for any other kind.
    CVirtualSoundOutput* virtualOutput() const;

private:
    std::shared_ptr<CSoundMixer> m_mixer;
    std::unique_ptr<ISoundOutput> m_output;
};

// The kind of output the next device is created with.
void setSoundOutputKind(SoundOutputKind kind);

CDirectSound* getDirectSound();
void releaseDirectSound();

// A dedicated server loads buffers without opening files or making device buffers.
void setSoundHeadless(bool headless);
bool isSoundHeadless();

}  // namespace zq
