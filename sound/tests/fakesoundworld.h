/*
 * Takes the place of the game while a test runs: constructing the world makes it the one
 * soundWorld() returns, and destroying it brings back the empty world, so only one should live at
 * a time. Tests add objects through add() and may edit the object map and fog grid directly.
 * Queries look the number up afresh on each call, so erasing an entry is enough to make an object
 * cease to exist for references already handed out.
 */
#pragma once
// A game world for the sound tests: objects with positions, visibility and hearing distances, a
// fog grid of 128-unit cells, and the looped-sound counts the engine keeps.

#include <algorithm>
#include <map>
#include <vector>

#include "sound/soundworld.h"

namespace zq::test {

class FakeSoundWorld : public ISoundWorld {
public:
    struct Object {
        int32_t uniqueId = 1;
        int32_t x = 0;
        int32_t y = 0;
        bool seen = true;     // the local party's seen counter is not 0
        bool visible = true;  // its visibility byte is not 0
        int32_t nearDistance = 640;
        int32_t farDistance = 1280;
        int32_t loopedSounds = 0;
    };

    FakeSoundWorld() { setSoundWorld(this); }
    ~FakeSoundWorld() override { setSoundWorld(nullptr); }
    FakeSoundWorld(const FakeSoundWorld&) = delete;
    FakeSoundWorld& operator=(const FakeSoundWorld&) = delete;

    // Adding a number again reuses its entry but gives it a new unique id, so older references
    // stop existing: if 7 first got id 100 and now gets 101, exists({7, 100}) is false.
    // Visibility, distances and loop count keep their values.
    SoundObjectRef add(int16_t number, int32_t x, int32_t y)
    {
        Object& o = objects[number];
        o.uniqueId = nextId++;
        o.x = x;
        o.y = y;
        return {number, o.uniqueId};
    }

    SoundObjectRef objectRef(int16_t number) const override
    {
        const auto it = objects.find(number);
        return it == objects.end() ? SoundObjectRef{} : SoundObjectRef{number, it->second.uniqueId};
    }
    bool exists(const SoundObjectRef& ref) const override
    {
        const auto it = objects.find(ref.number);
        return it != objects.end() && it->second.uniqueId == ref.uniqueId;
    }
    bool position(int16_t number, int32_t& x, int32_t& y) const override
    {
        const auto it = objects.find(number);
        if (it == objects.end())
            return false;
        x = it->second.x;
        y = it->second.y;
        return true;
    }
    bool isSeenByLocalParty(int16_t number) const override
    {
        const auto it = objects.find(number);
        return it != objects.end() && it->second.seen;
    }
    bool isVisibleToLocalParty(int16_t number) const override
    {
        const auto it = objects.find(number);
        // Either flag is enough, so hiding an object means clearing both seen and visible.
        return it != objects.end() && (it->second.seen || it->second.visible);
    }
    void hearingDistances(int16_t number, int32_t& nearDistance, int32_t& farDistance) const override
    {
        const auto it = objects.find(number);
        nearDistance = it == objects.end() ? 640 : it->second.nearDistance;
        farDistance = it == objects.end() ? 1280 : it->second.farDistance;
    }
    void changeLoopedSoundCount(int16_t number, int32_t delta) override
    {
        const auto it = objects.find(number);
        if (it != objects.end())
            it->second.loopedSounds = std::max(0, it->second.loopedSounds + delta);
    }
    int32_t loopedSoundCount(int16_t number) const override
    {
        const auto it = objects.find(number);
        return it == objects.end() ? 0 : it->second.loopedSounds;
    }
    // Cells of 128 units with a border of one cell, as the game's fog maps; outside: 255.
    bool isDarkAt(int32_t x, int32_t y) const override
    {
        // No grid means no fog map, which must not count as dark; fogAt() would answer 255 for all
        // four cells.
        if (fog.empty())
            return false;
        // The added 1 steps over the border cell. The point (300, 100) gives column 3 and row 1,
        // and the loops then read columns 3 and 4 in rows 1 and 2.
        const int32_t col = x / 128 + 1;
        const int32_t row = y / 128 + 1;
        int32_t dark = 0;
        for (int32_t dy = 0; dy < 2; ++dy) {
            for (int32_t dx = 0; dx < 2; ++dx)
                dark += fogAt(col + dx, row + dy) >= 126 ? 1 : 0;
        }
        return dark >= 3;
    }
    int32_t fogAt(int32_t col, int32_t row) const
    {
        // The row is checked before it is used as an index, and the width is taken from that row,
        // so rows may differ in length.
        if (row < 0 || col < 0 || row >= static_cast<int32_t>(fog.size()) ||
            col >= static_cast<int32_t>(fog[static_cast<size_t>(row)].size()))
            return 255;
        // Only the low byte is the fog value: 0x017F reads as 127.
        return fog[static_cast<size_t>(row)][static_cast<size_t>(col)] & 0xFF;
    }

    std::map<int16_t, Object> objects;
    std::vector<std::vector<uint16_t>> fog;  // [row][col], fog value in bits 0-7
    // Starts well above the default ids 0 of SoundObjectRef and 1 of Object, so ids from add()
    // cannot be mistaken for those.
    int32_t nextId = 100;
};

}  // namespace zq::test
