#pragma once
// Unit and party voices: lists of weighted recordings read from the miscellany text database,
// loaded as effects of their own categories (unit voices numbered from 2500 in category 6, party
// voice messages from 3000 in category 7) and picked by weight with the presentation generator.
//
// Text database rows: row 2, column i (0 … 59) holds the party voice message i as pairs of a file
// name and its weight; row 1 holds groups of ten columns: column d the unit's voice subfolder and
// the unit type's row, columns d+1 … d+4 the pairs of the events 293, 306, 536 and 295.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace zq {

class CItemDb;

class CSoundVoices {
public:
    static constexpr int32_t kPairs = 10;
    static constexpr int32_t kPartyMessages = 60;
    static constexpr int32_t kMessagesPerRace = 20;
    static constexpr int32_t kUnitEvents = 4;
    static constexpr int32_t kUnitGroupColumns = 10;
    static constexpr int32_t kFirstUnitVoice = 2500;
    static constexpr int32_t kUnitVoiceLimit = 500;
    static constexpr int32_t kFirstPartyMessage = 3000;
    static constexpr int32_t kCopies = 1;
    static constexpr int32_t kMinDelayMs = 500;
    static constexpr int16_t kUnitVoiceRow = 1;
    static constexpr int16_t kPartyMessageRow = 2;

    struct Pair {
        int16_t weight = 0;
        int16_t sound = 0;
    };
    using Choices = std::array<Pair, kPairs>;
    using UnitChoices = std::array<Choices, kUnitEvents>;

    // texts: where the lists are read (null: the miscellany text database).
    explicit CSoundVoices(const CItemDb* texts = nullptr) : m_texts(texts) {}

    void loadPartyVoiceMessages(const char* language);
    void loadUnitVoices(int32_t rowCount, const char* language);
    void releasePartyVoiceMessages();
    void releaseUnitVoices();

    // Race 1, 2 or 3 and message 0 … 19; whether a message was played.
    bool playPartyVoiceMessage(int16_t race, int16_t message);
    bool isPartyVoiceMessagePlaying();
    // Event 293, 306, 536 or 295 of the unit type for the speaking object; true when a recording
    // was chosen, also when the object is off the map and says nothing.
    bool playUnitVoice(int16_t type, int16_t event, int16_t objectNumber);

    // The table entry of a race's message; -1 for races other than 1, 2 and 3.
    static int32_t partyMessageEntry(int16_t race, int16_t message);
    // The list index of a unit event; -1 for other events.
    static int32_t unitEventIndex(int16_t event);
    // The chosen pair for r (0 … sum of weights - 1); -1 when the weights add up to 0.
    static int32_t pickPair(const Choices& choices, int32_t r);

    const Choices* partyMessage(int32_t entry) const;
    const UnitChoices* unitVoices(int32_t type) const;
    int16_t lastPartyMessage() const { return m_lastPartyMessage; }

private:
    const CItemDb& texts() const;
    // Fills the list from the column's pairs, loading each named file with the next number.
    void loadColumn(Choices& choices, int16_t row, int16_t column, const char* directory, bool unitVoice,
                    int32_t& nextNumber);
    // Draws a pair; -1 when the weights add up to 0.
    static int32_t draw(const Choices& choices);

    const CItemDb* m_texts;
    std::array<std::unique_ptr<Choices>, kPartyMessages> m_party;
    std::vector<std::unique_ptr<UnitChoices>> m_unit;
    int16_t m_lastPartyMessage = -1;
};

extern CSoundVoices g_soundVoices;

// A weight text: a decimal number; what does not parse, and a negative number, counts as 0.
int16_t parseVoiceWeight(const char* text);

}  // namespace zq
