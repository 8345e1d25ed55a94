#pragma once
// The network-mirrored sound engine: in a network game its six mirrored operations write the
// sound messages that peers must hear, besides acting locally. Received messages are applied with
// the local operations only, so a receiver never writes them back.
//
// The one engine object of the process, g_soundEngine, is a CSoundEngine_net.

#include <cstddef>
#include <cstdint>
#include <string>

#include "sound/soundengine.h"

namespace zq {

class CSoundEngine_net : public CSoundEngine {
public:
    static constexpr int16_t kFaderEffects = 0;
    static constexpr int16_t kFaderMusic = 1;
    static constexpr int16_t kFaderVoice = 2;
    static constexpr int32_t kReceivedCopies = 1;
    static constexpr int32_t kReceivedMinDelay = 50;
    static constexpr size_t kMaxStreamNameLength = 255;

    void sfx_fadeTo(float factor, int32_t ms) override;
    void music_fadeTo(float factor, int32_t ms) override;
    void voice_fadeTo(float factor, int32_t ms) override;
    bool playSoundLooped(int32_t n, const SoundObjectRef& object) override;
    bool playSound(int32_t n, int32_t x, int32_t y, int16_t objectNumber) override;
    bool stopLoopedSound(int32_t n, const SoundObjectRef& object) override;

    // Received messages, their fields as decoded by the message layer (object numbers already
    // translated to local ones; -1 when the sender's object has no local one). Each checks what a
    // peer sent and logs what it drops.
    void applyPlaySound(int32_t n, uint16_t x, uint16_t y, int32_t objectNumber);
    void applyLoopedSound(bool start, int32_t n, int32_t objectNumber);
    void applyFade(bool in, int32_t n, int32_t ms);
    // `name` holds `length` bytes that must end with the name's terminating zero.
    bool applyLoadStream(int32_t n, uint32_t attributes, int32_t startSample, const char* name, size_t length);
    void applyStartStream(int32_t n, float level);
    void applyFaderFadeTo(int32_t fader, float factor, int32_t ms);
};

// Whether a stream name sent by a peer may be loaded: it resolves inside one of the game folder's
// sound folders ("sfx", "music"). On failure `reason` says why.
bool isPeerSoundName(const std::string& name, std::string& reason);

extern CSoundEngine_net g_soundEngine;

}  // namespace zq
