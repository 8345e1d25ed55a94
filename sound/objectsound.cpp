// Object sounds from the item database's sound-event cells, and sound events held in memory.
#include "sound/objectsound.h"

#include "sound/soundbuffersfx.h"
#include "sound/soundnet.h"
#include "sound/soundobjectset.h"
#include "zqgen_lib/itemdb/idbcell.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/random/random.h"

namespace zq {

namespace {

// Turns sound events into calls on the sound engine, either from database cells found by an
// object's type and a column, or from CSoundEvent lists built in memory. An event holds weighted
// choices; playing draws one of them and starts its sounds, at the object or without a position.
// The choice drawn is not remembered, so the functions that stop or look for looped sounds go
// through every choice. Both kinds of event share the random generator and the play helpers.
CRandom* g_injectedRandom = nullptr;

constexpr int32_t kSoundsPerChoice = 3;

const CIDbCell* soundEventCell(int32_t column, int16_t objectNumber)
{
    // The column is narrowed to 16 bits below, so a larger number must be refused here or it would
    // wrap onto another column.
    if (column < 0 || column > 0x7FFF)
        return nullptr;
    const int16_t type = soundWorld().objectType(objectNumber);
    if (type < 0)
        return nullptr;
    return g_itemDb.getCell(type, static_cast<int16_t>(column));
}

int32_t choiceCount(const CIDbCell& cell)
{
    // Integer division drops an incomplete group at the end of the cell.
    return cell.getCount() / kSoundEventGroup;
}

int32_t cellValue(const CIDbCell& cell, int32_t choice, int32_t value)
{
    return cell.getLong(static_cast<int16_t>(choice * kSoundEventGroup + value));
}

// Calls `each(sound, delay)` for the sounds of a choice up to the first sound number 0.
template <typename Each>
void forEachSound(const CIDbCell& cell, int32_t choice, Each each)
{
    // In a group, value 0 is the weight and value 1 the no-position flag. Pairs of sound and delay
    // follow at 2 and 3, 4 and 5, 6 and 7.
    for (int32_t k = 0; k < kSoundsPerChoice; ++k) {
        const int32_t sound = cellValue(cell, choice, 2 + 2 * k);
        if (sound == 0)
            return;
        each(sound, cellValue(cell, choice, 3 + 2 * k));
    }
}

// The first index whose cumulative weight exceeds r; -1 when none does.
template <typename Weight>
int32_t pickByWeight(int32_t count, int32_t r, Weight weight)
{
    // With weights 1, 3 and 2 and r = 3, the sums run 1, 4, so index 1 is picked. It answers to r
    // = 1, 2 and 3, which is its share of the total. A weight of 0 is never picked for r of 0 or
    // more.
    int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        sum += weight(i);
        if (sum > r)
            return i;
    }
    return -1;
}

bool isLooped(int32_t sound)
{
    return (g_soundEngine.getBufferFlags(sound) & SBA_LOOP) != 0;
}

// Whether the looped effect of the sound holds the object.
bool loopHoldsObject(int32_t sound, int16_t objectNumber)
{
    // The cast gives null when there is no buffer or it is of another class, and both count as not
    // holding the object.
    const auto* effect = dynamic_cast<const CSoundBufferSFX*>(g_soundEngine.getBuffer(sound));
    return effect && effect->objects() && effect->objects()->contains(objectNumber);
}

void playWithoutPosition(int32_t sound, int32_t delayMs)
{
    if (delayMs > 0)
        g_soundEngine.addDelayedSound(nullptr, delayMs, true, sound);
    else
        g_soundEngine.play(sound);
}

// The delay is tested first, so a delayed sound is queued with its object whether it is looped or
// not. Without a delay, a looped sound is attached to the object, while a one-shot sound needs a
// position now.
void playAtObject(int32_t sound, int32_t delayMs, int16_t objectNumber)
{
    const ISoundWorld& world = soundWorld();
    const SoundObjectRef object = world.objectRef(objectNumber);
    if (delayMs > 0) {
        g_soundEngine.addDelayedSound(&object, delayMs, false, sound);
        return;
    }
    if (isLooped(sound)) {
        g_soundEngine.playSoundLooped(sound, object);
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    // An object the world has no position for gets no one-shot sound.
    if (world.position(objectNumber, x, y))
        g_soundEngine.playSound(sound, x, y, objectNumber);
}

}  // namespace

void setSoundRandom(CRandom* generator)
{
    g_injectedRandom = generator;
}

CRandom& soundRandom()
{
    // An injected generator takes precedence until it is set back to null; otherwise draws come
    // from the visual generator.
    return g_injectedRandom ? *g_injectedRandom : visualRandom();
}

// Plays one choice of the cell, drawn by weight. The object number matters only for choices that
// are played at a position.
void playSoundEventCell(const CIDbCell& cell, int16_t objectNumber)
{
    const int32_t count = choiceCount(cell);
    if (count == 0)
        return;
    int32_t total = 0;
    // The total must use the same soundWeight as the pick below, or r could lie past the last
    // cumulative sum and nothing would play.
    for (int32_t i = 0; i < count; ++i)
        total += soundWeight(cellValue(cell, i, 0));
    // Also guards the remainder below against a zero divisor. A cell whose weights are all 0 stays
    // silent.
    if (total <= 0)
        return;
    const int32_t r = soundRandom().next() % total;
    const int32_t choice = pickByWeight(count, r, [&](int32_t i) { return soundWeight(cellValue(cell, i, 0)); });
    if (choice < 0)
        return;
    const bool noPosition = cellValue(cell, choice, 1) != 0;
    // All sounds of the choice are started together, each with its own delay.
    forEachSound(cell, choice, [&](int32_t sound, int32_t delayMs) {
        if (noPosition)
            playWithoutPosition(sound, delayMs);
        else if (g_soundEngine.isLoaded(sound))
            playAtObject(sound, delayMs, objectNumber);
    });
}

void playObjectSound(int32_t column, int16_t objectNumber)
{
    if (const CIDbCell* cell = soundEventCell(column, objectNumber))
        playSoundEventCell(*cell, objectNumber);
}

bool isObjectLoopedSoundPlaying(int32_t column, int16_t objectNumber)
{
    // Spares the cell lookup for an object with no looped sounds.
    if (soundWorld().loopedSoundCount(objectNumber) <= 0)
        return false;
    const CIDbCell* cell = soundEventCell(column, objectNumber);
    if (!cell)
        return false;
    bool playing = false;
    for (int32_t i = 0; i < choiceCount(*cell) && !playing; ++i) {
        forEachSound(*cell, i, [&](int32_t sound, int32_t) {
            // The callback cannot end the inner walk, so an earlier hit is kept by the first
            // operand while the remaining sounds are passed over.
            playing = playing || (isLooped(sound) && loopHoldsObject(sound, objectNumber));
        });
    }
    return playing;
}

void stopObjectSound(int32_t column, int16_t objectNumber)
{
    const CIDbCell* cell = soundEventCell(column, objectNumber);
    if (!cell)
        return;
    const SoundObjectRef object = soundWorld().objectRef(objectNumber);
    // One-shot sounds are skipped: only looped ones are tied to the object and need stopping.
    for (int32_t i = 0; i < choiceCount(*cell); ++i) {
        forEachSound(*cell, i, [&](int32_t sound, int32_t) {
            if (isLooped(sound))
                g_soundEngine.stopLoopedSound(sound, object);
        });
    }
}

// Returns the index that addSound expects. The low byte of the header is the weight; the
// no-position flag is tested on the same header when the event is played.
int32_t CSoundEvent::addChoice(uint32_t header)
{
    m_choices.push_back(Choice{header, {}});
    m_totalWeight = static_cast<int16_t>(m_totalWeight + static_cast<int16_t>(header & 0xFF));
    return static_cast<int32_t>(m_choices.size()) - 1;
}

void CSoundEvent::addSound(int32_t choice, uint16_t sound, int16_t delayMs)
{
    // An unknown choice is ignored, so the sound is dropped without an error.
    if (choice < 0 || choice >= static_cast<int32_t>(m_choices.size()))
        return;
    m_choices[static_cast<size_t>(choice)].entries.push_back(Entry{sound, delayMs});
}

void CSoundEvent::clear()
{
    m_choices.clear();
    m_totalWeight = 0;
}

void CSoundEvent::play(int16_t objectNumber) const
{
    if (m_choices.empty())
        return;
    int32_t choice = 0;
    // A single choice plays whatever its weight and uses up no random number. If the total is 0,
    // the first of several choices plays, whereas a database cell with total 0 plays nothing.
    if (m_choices.size() > 1 && m_totalWeight > 0) {
        const int32_t r = soundRandom().next() % m_totalWeight;
        choice = pickByWeight(static_cast<int32_t>(m_choices.size()), r, [&](int32_t i) {
            return static_cast<int32_t>(m_choices[static_cast<size_t>(i)].header & 0xFF);
        });
        if (choice < 0)
            choice = 0;
    }
    const Choice& picked = m_choices[static_cast<size_t>(choice)];
    const bool noPosition = (picked.header & kSoundChoiceNoPosition) != 0;
    // Entries play in the order they were added, with no limit of three and no stop at sound
    // number 0 as in a cell.
    for (const Entry& entry : picked.entries) {
        if (noPosition)
            playWithoutPosition(entry.sound, entry.delayMs);
        else
            playAtObject(entry.sound, entry.delayMs, objectNumber);
    }
}

// Asks the engine to stop each looped sound of the event for this object. True means the event
// contains a looped sound, not that one was playing.
bool CSoundEvent::stopLooped(int16_t objectNumber) const
{
    const SoundObjectRef object = soundWorld().objectRef(objectNumber);
    bool stopped = false;
    for (const Choice& choice : m_choices) {
        for (const Entry& entry : choice.entries) {
            if (isLooped(entry.sound)) {
                g_soundEngine.stopLoopedSound(entry.sound, object);
                stopped = true;
            }
        }
    }
    return stopped;
}

}  // namespace zq
