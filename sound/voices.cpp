// Unit and party voices: loading the weighted lists and playing a chosen recording.
#include "sound/voices.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sound/objectsound.h"
#include "sound/soundbufferds.h"
#include "sound/soundbuffersfx.h"
#include "sound/soundnet.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/itemdb/textitemdb.h"
#include "zqgen_lib/random/random.h"

namespace zq {

// Turns two rows of a text database into weighted lists of effect numbers and plays one entry of a
// list by a weighted random draw. Loading releases the earlier recordings, then gives each named
// file the next effect number and keeps it beside its weight. Playing maps a race and message, or
// a unit type and event, to a list, draws a pair and hands its number to the sound engine. Both
// halves share the lists in the object, so playing before a load or after a release finds no list
// and answers false.
CSoundVoices g_soundVoices;

namespace {

// The position here is both the list index in a UnitChoices block and the column offset within a
// group: 536 at index 2 is read from column d + 3. Reordering the numbers would attach recordings
// to other events.
constexpr int16_t kUnitEventNumbers[CSoundVoices::kUnitEvents] = {293, 306, 536, 295};
constexpr int16_t kMirroredEvent = 295;

bool soundSwitchedOff()
{
    return (g_soundEngine.getFlags() & CSoundEngine::kNoSound) != 0;
}

bool loadedWell(int32_t number)
{
    // A load is judged by what it leaves behind: the number must hold an effect buffer with at
    // least one copy.
    const auto* effect = dynamic_cast<const CSoundBufferSFX*>(g_soundEngine.getBuffer(number));
    return effect && effect->copyCount() > 0;
}

std::string formatDirectory(const char* format, const char* a, const char* b = "")
{
    // Null arguments print as empty text, a format with a single %s ignores b, and longer results
    // are cut to 255 characters.
    char text[256];
    std::snprintf(text, sizeof text, format, a ? a : "", b ? b : "");
    return text;
}

}  // namespace

int16_t parseVoiceWeight(const char* text)
{
    if (!text || !*text)
        return 0;
    // strtol reports overflow through errno and never clears it, so an old error would reject a
    // good number. "40000" is capped to 32767, while "12x", "-5" and a number too large for a long
    // give 0.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value <= 0)
        return 0;
    return static_cast<int16_t>(value > 0x7FFF ? 0x7FFF : value);
}

const CItemDb& CSoundVoices::texts() const
{
    // The fallback is resolved at each call, so constructing the global object does not touch the
    // other global database.
    return m_texts ? *m_texts : g_tdbMisc;
}

int32_t CSoundVoices::partyMessageEntry(int16_t race, int16_t message)
{
    // The table blocks do not follow the race order: message 5 of race 2 is entry 45, and message
    // 5 of race 3 is entry 25. Slot 0 is only a filler, since race 0 is refused below.
    static constexpr int32_t kRaceBase[4] = {-1, 0, 40, 20};
    if (race < 1 || race > 3 || message < 0 || message >= kMessagesPerRace)
        return -1;
    return kRaceBase[race] + message;
}

int32_t CSoundVoices::unitEventIndex(int16_t event)
{
    for (int32_t i = 0; i < kUnitEvents; ++i) {
        if (kUnitEventNumbers[i] == event)
            return i;
    }
    return -1;
}

int32_t CSoundVoices::pickPair(const Choices& choices, int32_t r)
{
    // Walks the running sum until it passes r. If soundWeight gives 3, 0 and 2, r from 0 to 2
    // picks pair 0 and r of 3 or 4 picks pair 2; an r at or above the total falls through to -1.
    int32_t sum = 0;
    for (int32_t i = 0; i < kPairs; ++i) {
        const int32_t weight = soundWeight(choices[static_cast<size_t>(i)].weight);
        if (weight == 0)
            continue;
        sum += weight;
        if (sum > r)
            return i;
    }
    return -1;
}

int32_t CSoundVoices::draw(const Choices& choices)
{
    int32_t sum = 0;
    for (const Pair& pair : choices)
        sum += soundWeight(pair.weight);
    // Answered before the remainder below, which would divide by zero for a list without weight.
    if (sum <= 0)
        return -1;
    return pickPair(choices, soundRandom().next() % sum);
}

void CSoundVoices::loadColumn(Choices& choices, int16_t row, int16_t column, const char* directory, bool unitVoice,
                              int32_t& nextNumber)
{
    const int32_t values = texts().getCount(row, column);
    // A last file name without a weight is dropped and pairs past the tenth are ignored: 7 values
    // give 3 pairs, 24 values give 10.
    const int32_t pairs = std::min(values / 2, kPairs);
    const uint32_t category = unitVoice ? SBA_CAT_UNITVOICE : SBA_CAT_WARNING;
    const char* failure = unitVoice ? "[E] could not load unit voice: '%s'\n"
                                    : "[E] could not load party voice message: '%s'\n";
    for (int32_t k = 0; k < pairs; ++k) {
        const char* name = texts().getString(row, column, static_cast<int16_t>(2 * k));
        // An empty name leaves the pair at its default weight of 0 and uses up no number.
        if (!name || !*name)
            continue;
        const std::string file = std::string(directory) + name;
        // The number is used up even when the load fails, so the numbering depends on the named
        // files alone and not on which of them exist.
        const int32_t number = nextNumber++;
        // Unit voices past their 500 numbers would take over the party voice messages' numbers.
        const bool inRange = !unitVoice || number < kFirstUnitVoice + kUnitVoiceLimit;
        bool loaded = false;
        if (inRange) {
            g_soundEngine.load(number, file.c_str(), category, kCopies, kMinDelayMs, 0);
            loaded = loadedWell(number);
        }
        if (!loaded)
            dbgLog(failure, file.c_str());
        Pair& pair = choices[static_cast<size_t>(k)];
        // The weight is kept also for a file that did not load, so a missing recording keeps its
        // share of the draws instead of passing it to the others.
        pair.weight = parseVoiceWeight(texts().getString(row, column, static_cast<int16_t>(2 * k + 1)));
        pair.sound = inRange ? static_cast<int16_t>(number) : int16_t(-1);
    }
}

void CSoundVoices::releasePartyVoiceMessages()
{
    for (auto& entry : m_party)
        entry.reset();
    g_soundEngine.releaseBuffers(SBA_CAT_WARNING);
}

void CSoundVoices::releaseUnitVoices()
{
    m_unit.clear();
    g_soundEngine.releaseBuffers(SBA_CAT_UNITVOICE);
}

void CSoundVoices::loadPartyVoiceMessages(const char* language)
{
    // Released before the switch is checked, so with sound off the lists stay empty and playing
    // answers false.
    releasePartyVoiceMessages();
    if (soundSwitchedOff())
        return;
    const std::string directory = formatDirectory("sfx\\lng\\%s\\", language);
    // Passed on by reference, so numbering runs through all columns: if the first column names
    // three files, the next one starts at 3003.
    int32_t number = kFirstPartyMessage;
    for (int16_t i = 0; i < kPartyMessages; ++i) {
        if (texts().getCount(kPartyMessageRow, i) <= 0)
            continue;
        auto choices = std::make_unique<Choices>();
        loadColumn(*choices, kPartyMessageRow, i, directory.c_str(), false, number);
        m_party[static_cast<size_t>(i)] = std::move(choices);
    }
}

void CSoundVoices::loadUnitVoices(int32_t rowCount, const char* language)
{
    releaseUnitVoices();
    if (soundSwitchedOff())
        return;
    m_unit.resize(static_cast<size_t>(std::max(0, rowCount)));
    int32_t number = kFirstUnitVoice;
    const int32_t columns = texts().propertyCount;
    for (int32_t d = 0; d < columns; d += kUnitGroupColumns) {
        const auto column = static_cast<int16_t>(d);
        const char* folder = texts().getString(kUnitVoiceRow, column, 0);
        if (!folder || !*folder)
            continue;
        const std::string directory = formatDirectory("sfx\\lng\\%s\\%s", language, folder);
        auto block = std::make_unique<UnitChoices>();
        for (int32_t e = 0; e < kUnitEvents; ++e) {
            // The last group may be cut short by the end of the row; its lists without a column
            // stay at weight 0.
            if (d + 1 + e < columns)
                loadColumn((*block)[static_cast<size_t>(e)], kUnitVoiceRow, static_cast<int16_t>(d + 1 + e),
                           directory.c_str(), true, number);
        }
        const char* typeText = texts().getString(kUnitVoiceRow, column, 1);
        char* end = nullptr;
        const long type = typeText ? std::strtol(typeText, &end, 10) : -1;
        // Tested after the group's files are loaded: a type that is no number or lies outside the
        // table drops the block, but its effect numbers stay used. If two groups name the same
        // type, the later block replaces the earlier one.
        if (!typeText || end == typeText || *end != '\0' || type < 0 || type >= rowCount)
            continue;
        m_unit[static_cast<size_t>(type)] = std::move(block);
    }
}

const CSoundVoices::Choices* CSoundVoices::partyMessage(int32_t entry) const
{
    return entry >= 0 && entry < kPartyMessages ? m_party[static_cast<size_t>(entry)].get() : nullptr;
}

const CSoundVoices::UnitChoices* CSoundVoices::unitVoices(int32_t type) const
{
    return type >= 0 && type < static_cast<int32_t>(m_unit.size()) ? m_unit[static_cast<size_t>(type)].get() : nullptr;
}

bool CSoundVoices::playPartyVoiceMessage(int16_t race, int16_t message)
{
    const Choices* choices = partyMessage(partyMessageEntry(race, message));
    if (!choices)
        return false;
    const int32_t pair = draw(*choices);
    if (pair < 0)
        return false;
    const int16_t sound = (*choices)[static_cast<size_t>(pair)].sound;
    g_soundEngine.play(sound);
    // Remembered so that isPartyVoiceMessagePlaying can ask for this recording later.
    m_lastPartyMessage = sound;
    return true;
}

bool CSoundVoices::isPartyVoiceMessagePlaying()
{
    // An effect answers isPlaying for single looped copies only: ask its copies.
    auto* effect = dynamic_cast<CSoundBufferSFX*>(g_soundEngine.getBuffer(m_lastPartyMessage));
    if (!effect)
        return false;
    for (int16_t i = 0; i < effect->copyCount(); ++i) {
        if (effect->copy(i)->isPlaying())
            return true;
    }
    return false;
}

bool CSoundVoices::playUnitVoice(int16_t type, int16_t event, int16_t objectNumber)
{
    const int32_t index = unitEventIndex(event);
    const UnitChoices* block = unitVoices(type);
    if (index < 0 || !block)
        return false;
    const Choices& choices = (*block)[static_cast<size_t>(index)];
    const int32_t pair = draw(choices);
    if (pair < 0)
        return false;
    const ISoundWorld& world = soundWorld();
    // The check follows the draw, so the random generator advances whether or not the object is on
    // the map.
    if (!world.isOnMap(objectNumber))
        return true;
    const int16_t sound = choices[static_cast<size_t>(pair)].sound;
    // Only event 295 is played at the speaker's map position; the others play without one. If no
    // position is found, nothing sounds, yet the answer stays true because a recording was chosen.
    if (event != kMirroredEvent) {
        g_soundEngine.play(sound);
        return true;
    }
    int32_t x = 0;
    int32_t y = 0;
    if (world.voicePosition(objectNumber, x, y))
        g_soundEngine.playSound(sound, x, y, objectNumber);
    return true;
}

}  // namespace zq
