#pragma once
// What the sound engine needs to know of the game: the local party's view of objects and of the
// fog of war, object positions and hearing distances, the looped-sound count it keeps on
// objects, and the writers of the sound messages of a network game. The game installs its implementation at start-up; until then (and in the menus) a
// world without objects or fog stands in.

#include <cstdint>

namespace zq {

// An object reference as the sound engine keeps it: valid while the object with that number
// still has that unique id.
struct SoundObjectRef {
    int16_t number = -1;
    int32_t uniqueId = 0;

    bool operator==(const SoundObjectRef&) const = default;
};

class ISoundWorld {
public:
    virtual ~ISoundWorld() = default;

    // The object of that number now (number -1 when the slot holds none).
    virtual SoundObjectRef objectRef(int16_t number) const = 0;
    // Whether the referenced object still exists (same number and unique id).
    virtual bool exists(const SoundObjectRef& object) const = 0;
    // The map position, x and y each truncated to an integer.
    virtual bool position(int16_t number, int32_t& x, int32_t& y) const = 0;
    // The local party's seen counter of the object is not 0.
    virtual bool isSeenByLocalParty(int16_t number) const = 0;
    // The local party's visibility byte or seen counter of the object is not 0.
    virtual bool isVisibleToLocalParty(int16_t number) const = 0;
    // Near and far hearing distances in map units.
    virtual void hearingDistances(int16_t number, int32_t& nearDistance, int32_t& farDistance) const = 0;
    // Changes the object's looped-sound count by delta (never below 0) and keeps its looped-sound
    // flag set while the count is above 0.
    virtual void changeLoopedSoundCount(int16_t number, int32_t delta) = 0;
    virtual int32_t loopedSoundCount(int16_t number) const = 0;
    // The object's type (its item-database row); -1 when there is no such object.
    virtual int16_t objectType(int16_t /*number*/) const { return -1; }
    // The object stands on the map (not carried, not taken off it).
    virtual bool isOnMap(int16_t /*number*/) const { return false; }
    // Where the object's voice comes from: x, and y less its height / 1.176, truncated.
    virtual bool voicePosition(int16_t /*number*/, int32_t& /*x*/, int32_t& /*y*/) const { return false; }
    // The fog map shown to the local player is dark at the map point (fog value 126 or more in
    // three of the four cells around it); false without a fog map.
    virtual bool isDarkAt(int32_t x, int32_t y) const = 0;

    // Network games: whether this machine hosts a session or joined one, and the writers of the
    // sound messages that peers must hear (a single-player world has none).
    virtual bool isNetworked() const { return false; }
    virtual void writePlaySound(uint16_t /*n*/, uint16_t /*x*/, uint16_t /*y*/, uint16_t /*objectNumber*/) {}
    // A looped sound started (or stopped) for an object; the message layer writes the object
    // prefix first when the last prefix named another object.
    virtual void writeLoopedSound(bool /*start*/, int16_t /*objectNumber*/, uint16_t /*n*/) {}
    virtual void writeFaderFadeTo(int16_t /*fader*/, float /*factor*/, int32_t /*ms*/) {}
};

// A world without objects and without fog.
class CEmptySoundWorld : public ISoundWorld {
public:
    SoundObjectRef objectRef(int16_t) const override { return {}; }
    bool exists(const SoundObjectRef&) const override { return false; }
    bool position(int16_t, int32_t&, int32_t&) const override { return false; }
    bool isSeenByLocalParty(int16_t) const override { return false; }
    bool isVisibleToLocalParty(int16_t) const override { return false; }
    void hearingDistances(int16_t, int32_t& nearDistance, int32_t& farDistance) const override
    {
        nearDistance = 640;
        farDistance = 1280;
    }
    void changeLoopedSoundCount(int16_t, int32_t) override {}
    int32_t loopedSoundCount(int16_t) const override { return 0; }
    bool isDarkAt(int32_t, int32_t) const override { return false; }
};

// Installs the game's world (null restores the empty one); the world must outlive its use.
void setSoundWorld(ISoundWorld* world);
ISoundWorld& soundWorld();

}  // namespace zq
