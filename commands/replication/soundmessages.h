#pragma once
// The game's side of the sound engine: the world it installs in the engine (objects of the main
// pool, the session roles and the writers of the sound messages 800 to 808 into a message layer),
// and the dispatcher actions that apply received sound messages to the engine object.

#include <array>
#include <cstdint>

#include "sound/soundworld.h"

namespace zq {

class CNetMsgDispatcher;
class CNetMsgLayer;

class CGameSoundWorld : public ISoundWorld {
public:
    // layer: where the sound messages are written; null: the program's layer.
    explicit CGameSoundWorld(CNetMsgLayer* layer = nullptr) : m_layer(layer) {}

    SoundObjectRef objectRef(int16_t number) const override;
    bool exists(const SoundObjectRef& object) const override;
    // The object record holds no visibility fields and the parties no fog maps yet: every object
    // counts as seen and nothing is dark (as for a party without a fog map).
    bool position(int16_t number, int32_t& x, int32_t& y) const override;
    bool isSeenByLocalParty(int16_t) const override { return true; }
    bool isVisibleToLocalParty(int16_t) const override { return true; }
    void hearingDistances(int16_t number, int32_t& nearDistance, int32_t& farDistance) const override;
    void changeLoopedSoundCount(int16_t number, int32_t delta) override;
    int32_t loopedSoundCount(int16_t number) const override;
    bool isDarkAt(int32_t, int32_t) const override { return false; }

    bool isNetworked() const override;
    void writePlaySound(uint16_t n, uint16_t x, uint16_t y, uint16_t objectNumber) override;
    void writeLoopedSound(bool start, int16_t objectNumber, uint16_t n) override;
    void writeFaderFadeTo(int16_t fader, float factor, int32_t ms) override;

private:
    CNetMsgLayer& layer() const;

    CNetMsgLayer* m_layer;
    // Kept here until the object record has its looped-sound count.
    std::array<int16_t, 8192> m_loopedSounds{};
};

// Registers the client actions of the sound messages 800 to 808 (applied to g_soundEngine with its
// local operations).
void RegisterSoundMessageActions(CNetMsgDispatcher& dispatcher);

// Installs the game's sound world in the engine and the sound actions in the program's layer.
void InstallGameSoundWorld();

}  // namespace zq
