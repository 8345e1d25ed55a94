#pragma once
// Where the mixer's output goes: SDL2 audio for a player's game, a virtual clock for tests, or
// nowhere (no device).

#include <cstdint>
#include <memory>
#include <vector>

namespace zq {

class CSoundMixer;

class ISoundOutput {
public:
    virtual ~ISoundOutput() = default;
};

// Takes no frames: buffers play but their cursors never move.
class CSilentSoundOutput : public ISoundOutput {};

// Mixes exactly the frames a test asks for and keeps them; cursors move only then.
class CVirtualSoundOutput : public ISoundOutput {
public:
    explicit CVirtualSoundOutput(std::shared_ptr<CSoundMixer> mixer) : m_mixer(std::move(mixer)) {}

    // Mixes `frames` stereo frames and appends them to what was kept.
    void render(int32_t frames);
    // Interleaved left, right samples of every frame rendered since the last clear.
    const std::vector<int16_t>& samples() const { return m_samples; }
    void clear() { m_samples.clear(); }

private:
    std::shared_ptr<CSoundMixer> m_mixer;
    std::vector<int16_t> m_samples;
};

// The default SDL2 audio device at the primary format; its callback mixes under the device lock.
class CSdlSoundOutput : public ISoundOutput {
public:
    // Opens the device; opened() tells whether it worked.
    explicit CSdlSoundOutput(std::shared_ptr<CSoundMixer> mixer);
    ~CSdlSoundOutput() override;
    CSdlSoundOutput(const CSdlSoundOutput&) = delete;
    CSdlSoundOutput& operator=(const CSdlSoundOutput&) = delete;

    bool opened() const { return m_device != 0; }
    // Frames the callback has mixed so far.
    int64_t framesMixed() const;

private:
    static void callback(void* self, uint8_t* stream, int bytes);

    std::shared_ptr<CSoundMixer> m_mixer;
    uint32_t m_device = 0;
    int64_t m_framesMixed = 0;
    bool m_subsystem = false;
};

}  // namespace zq
