#pragma once
// Object sounds: the sound-event cells of the item database (groups of eight values per weighted
// choice: weight, play-without-position flag, then up to three pairs of sound number and delay in
// ms, a sound number 0 ending the choice) played, tested and stopped for an object by number, and
// the same description held in memory (`CSoundEvent`). Choices draw from the presentation
// generator, never the game's.

#include <cstdint>
#include <vector>

namespace zq {

class CIDbCell;
class CRandom;

inline constexpr int32_t kSoundEventGroup = 8;
inline constexpr uint32_t kSoundChoiceNoPosition = 0x80000000u;

// The generator sound and voice choices draw from; null restores the presentation generator.
void setSoundRandom(CRandom* generator);
CRandom& soundRandom();

// A weight as a choice counts it: negative weights count as 0.
inline int32_t soundWeight(int32_t weight)
{
    return weight > 0 ? weight : 0;
}

// Plays the sound-event cell of the object's type in `column` for the object.
void playObjectSound(int32_t column, int16_t objectNumber);
// Whether a looped sound of the column sounds for the object.
bool isObjectLoopedSoundPlaying(int32_t column, int16_t objectNumber);
// Fades out the looped sounds of the column for the object (mirrored to peers).
void stopObjectSound(int32_t column, int16_t objectNumber);
// Plays the cell (as playObjectSound does with the cell of the object's type).
void playSoundEventCell(const CIDbCell& cell, int16_t objectNumber);

class CSoundEvent {
public:
    struct Entry {
        uint16_t sound = 0;
        int16_t delayMs = 0;
    };
    struct Choice {
        uint32_t header = 0;  // weight in the low 8 bits, bit 31: play without position
        std::vector<Entry> entries;
    };

    virtual ~CSoundEvent() = default;

    // Appends a choice and answers its index.
    int32_t addChoice(uint32_t header);
    void addSound(int32_t choice, uint16_t sound, int16_t delayMs);
    void clear();
    void play(int16_t objectNumber) const;
    // Fades out every looped sound of every choice for the object; whether any was stopped.
    bool stopLooped(int16_t objectNumber) const;

    const std::vector<Choice>& choices() const { return m_choices; }
    int16_t totalWeight() const { return m_totalWeight; }

private:
    std::vector<Choice> m_choices;
    int16_t m_totalWeight = 0;
};

}  // namespace zq
