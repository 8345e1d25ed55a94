#pragma once
// The game's side of the sound engine: the world it installs in the engine (objects of the main
// pool, the session roles and the writers of the sound messages 800 to 808 into a message layer),
// and the dispatcher actions that apply received sound messages to the engine object.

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
    bool position(int16_t number, int32_t& x, int32_t& y) const override;
    // The local party's visibility byte (seen) and its alert counter beside it (visible); without
    // a local party (a dedicated server) every object counts as seen.
    bool isSeenByLocalParty(int16_t number) const override;
    bool isVisibleToLocalParty(int16_t number) const override;
    void hearingDistances(int16_t number, int32_t& nearDistance, int32_t& farDistance) const override;
    // The count lives in the record's looped-sound word; bit 10 of the second attribute word is
    // set while it is above 0.
    void changeLoopedSoundCount(int16_t number, int32_t delta) override;
    int32_t loopedSoundCount(int16_t number) const override;
    // The local party's fog map; nothing is dark without one.
    bool isDarkAt(int32_t x, int32_t y) const override;
    int16_t objectType(int16_t number) const override;
    bool isOnMap(int16_t number) const override;
    bool voicePosition(int16_t number, int32_t& x, int32_t& y) const override;

    bool isNetworked() const override;
    void writePlaySound(uint16_t n, uint16_t x, uint16_t y, uint16_t objectNumber) override;
    void writeLoopedSound(bool start, int16_t objectNumber, uint16_t n) override;
    void writeFaderFadeTo(int16_t fader, float factor, int32_t ms) override;

private:
    CNetMsgLayer& layer() const;

    CNetMsgLayer* m_layer;
};

// Registers the client actions of the sound messages 800 to 808 (applied to g_soundEngine with its
// local operations).
void RegisterSoundMessageActions(CNetMsgDispatcher& dispatcher);

// Installs the game's sound world in the engine and the sound actions in the program's layer.
void InstallGameSoundWorld();

}  // namespace zq
