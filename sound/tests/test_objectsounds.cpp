// Object sounds from sound-event cells: weighted choices, lists ended by 0, looped sounds bound to
// objects, delayed sounds, what peers hear; and sound events held in memory.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sound/objectsound.h"
#include "sound/soundbuffersfx.h"
#include "sound/soundbufferds.h"
#include "sound/soundbuffersfx.h"
#include "sound/soundnet.h"
#include "sound/tests/fakesoundworld.h"
#include "sound/tests/soundfixture.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdbwriter.h"
#include "zqgen_lib/random/random.h"

namespace zq {
namespace {

constexpr int16_t kType = 3;
constexpr int16_t kColumn = 40;
constexpr int32_t kBoom = 10;
constexpr int32_t kShot = 11;
constexpr int32_t kHum = 12;
constexpr int32_t kClick = 13;

// Answers the values it was given, then 0.
// Whether a copy of the effect sounds.
bool sounds(int32_t n)
{
    // The cast gives null both for an empty slot and for a buffer of another kind; either way
    // nothing sounds.
    auto* effect = dynamic_cast<CSoundBufferSFX*>(g_soundEngine.getBuffer(n));
    if (!effect)
        return false;
    for (int16_t i = 0; i < effect->copyCount(); ++i)
        if (effect->copy(i)->isPlaying())
            return true;
    return false;
}

// Scripts the random numbers so that a test can decide which choice is picked. The position
// survives a change of values, so a test that replaces them after some were used must also set at
// back to 0.
class FixedRandom : public CRandom {
public:
    int32_t next() override { return at < values.size() ? values[at++] : 0; }
    std::vector<int32_t> values;
    size_t at = 0;
};

// A world of typed objects that records the sound messages peers would get.
class TypedWorld : public test::FakeSoundWorld {
public:
    // Every object present has the same type, so all of them share the one cell that setCell
    // writes.
    int16_t objectType(int16_t number) const override { return objects.count(number) ? kType : int16_t(-1); }
    // Presence of the key decides, not the mapped value: an entry holding false also takes the
    // object off the map.
    bool isOnMap(int16_t number) const override { return !offMap.count(number); }
    bool voicePosition(int16_t number, int32_t& x, int32_t& y) const override
    {
        if (!position(number, x, y))
            return false;
        // A fixed offset takes the place of the height calculation, so the voice position differs
        // from the object's own.
        y -= 50;
        return true;
    }
    // Reporting a network game makes the engine call the writers below, which the tests then
    // inspect.
    bool isNetworked() const override { return true; }
    void writePlaySound(uint16_t n, uint16_t, uint16_t, uint16_t object) override
    {
        // The sound number comes first here and the object second; the looped messages below use
        // the opposite order.
        written.push_back("800 " + std::to_string(n) + " " + std::to_string(object));
    }
    void writeLoopedSound(bool start, int16_t object, uint16_t n) override
    {
        written.push_back(std::string(start ? "801 " : "802 ") + std::to_string(object) + " " + std::to_string(n));
    }
    std::map<int16_t, bool> offMap;
    std::vector<std::string> written;
};

// Loads one short ramp under four sound numbers: three plain effects with two copies each and a
// looping one with a single copy. The engine and the item database are globals, so the destructor
// has to empty them for the next test.
class ObjectSounds : public test::SoundFixture {
protected:
    ObjectSounds()
    {
        setSoundRandom(&random);
        writeRamp("sfx/a.wav", 3000);
        for (int32_t n : {kBoom, kShot, kClick})
            EXPECT_TRUE(g_soundEngine.load(n, "sfx\\a.wav", SBA_CAT_SFX, 2, 0, 0));
        EXPECT_TRUE(g_soundEngine.load(kHum, "sfx\\a.wav", SBA_CAT_SFX | SBA_LOOP, 1, 0, 0));
        g_soundEngine.setListener(0, 0);
    }
    ~ObjectSounds() override
    {
        // The engine must let go of the random source before that member is destroyed. The
        // destructor body runs ahead of member destruction, so release() still finds this world
        // installed.
        setSoundRandom(nullptr);
        g_soundEngine.release();
        g_itemDb.clear();
    }

    // The type's sound-event cell.
    static void setCell(const std::vector<int32_t>& values)
    {
        CItemDbWriter writer;
        // Property indexes start at 0, so column 40 needs 41 names.
        writer.propertyNames.assign(kColumn + 1, "p");
        const int16_t none = writer.addClass({});
        const int16_t typed = writer.addClass({kColumn});
        // Three filler rows take indexes 0 to 2, which puts the typed row at index 3, the value of
        // kType.
        for (int16_t i = 0; i < kType; ++i)
            writer.addItem("row", none, {});
        std::vector<CIdbWriterCell> cells;
        for (int32_t v : values)
            cells.push_back(CIdbWriterCell::makeLong(v));
        writer.addItem("type", typed, {CIdbWriterCell::makeList(cells)});
        const std::vector<uint8_t> bytes = writer.build();
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(g_itemDb.readBytes(bytes.data(), bytes.size()));
    }
    bool playing(int32_t n) { return sounds(n); }

    FixedRandom random;
    TypedWorld world;
};

TEST_F(ObjectSounds, WeightsThreeAndOnePickTheFirstChoiceBelowThreeAndTheSecondAtThree)
{
    // Eight values make one choice: a weight, a flag for playing without a position, then three
    // pairs of sound number and delay. Here the weights are 3 and 1.
    setCell({3, 0, kBoom, 0, 0, 0, 0, 0, 1, 0, kShot, 0, 0, 0, 0, 0});
    const SoundObjectRef tank = world.add(7, 100, 100);
    // The total weight is 4, so 0 to 2 fall to the first choice and 3 to the second. A 7 must act
    // like its remainder, 7 mod 4 = 3.
    const struct {
        int32_t r;
        int32_t heard;
    } cases[] = {{0, kBoom}, {1, kBoom}, {2, kBoom}, {3, kShot}, {7, kShot}};
    for (const auto& c : cases) {
        // Both sounds are silenced first, or one left over from the previous round would spoil the
        // check.
        g_soundEngine.getBuffer(kBoom)->stop();
        g_soundEngine.getBuffer(kShot)->stop();
        random.values = {c.r};
        random.at = 0;
        playObjectSound(kColumn, tank.number);
        EXPECT_TRUE(playing(c.heard)) << "r = " << c.r;
        EXPECT_FALSE(playing(c.heard == kBoom ? kShot : kBoom)) << "r = " << c.r;
    }
}

TEST_F(ObjectSounds, ASecondSoundNumberZeroEndsTheChoice)
{
    // The second pair holds sound 0, so the list ends there and the third pair with kShot is not
    // reached.
    setCell({1, 0, kBoom, 0, 0, 0, kShot, 0});
    playObjectSound(kColumn, world.add(7, 10, 10).number);
    EXPECT_TRUE(playing(kBoom));
    EXPECT_FALSE(playing(kShot));
}

TEST_F(ObjectSounds, NegativeAndZeroWeightsAreNeverChosenAndASumOfZeroPlaysNothing)
{
    // Only the weight 2 counts. Adding the -5 would make the sum -3 and leave nothing to choose
    // from.
    setCell({-5, 0, kBoom, 0, 0, 0, 0, 0, 2, 0, kShot, 0, 0, 0, 0, 0});
    random.values = {0};
    playObjectSound(kColumn, world.add(7, 10, 10).number);
    EXPECT_FALSE(playing(kBoom));
    EXPECT_TRUE(playing(kShot));

    setCell({0, 0, kBoom, 0, 0, 0, 0, 0, -1, 0, kShot, 0, 0, 0, 0, 0});
    // The shot from the first half may still be sounding and has to be stopped before silence can
    // be checked.
    g_soundEngine.getBuffer(kShot)->stop();
    playObjectSound(kColumn, 7);
    EXPECT_FALSE(playing(kBoom));
    EXPECT_FALSE(playing(kShot));
}

TEST_F(ObjectSounds, ALoopStartedTwicePlaysOnceAndStopFadesItOut)
{
    setCell({1, 0, kHum, 0, 0, 0, 0, 0});
    const SoundObjectRef tank = world.add(7, 10, 10);
    playObjectSound(kColumn, tank.number);
    playObjectSound(kColumn, tank.number);
    // The second start finds the object already in the loop's set, so the count stays 1 and a
    // single message for object 7 and sound 12 goes out.
    EXPECT_EQ(world.loopedSoundCount(tank.number), 1);
    EXPECT_TRUE(isObjectLoopedSoundPlaying(kColumn, tank.number));
    EXPECT_EQ(world.written, (std::vector<std::string>{"801 7 12"}));

    stopObjectSound(kColumn, tank.number);
    auto* hum = dynamic_cast<CSoundBufferSFX*>(g_soundEngine.getBuffer(kHum));
    ASSERT_NE(hum, nullptr);
    // The buffer is only marked as fading, yet the count and the object's playing state drop at
    // once.
    EXPECT_TRUE(hum->attributes & SBA_SFX_FADEOUT);
    EXPECT_EQ(world.loopedSoundCount(tank.number), 0);
    EXPECT_FALSE(isObjectLoopedSoundPlaying(kColumn, tank.number));
    EXPECT_EQ(world.written.back(), "802 7 12");
}

TEST_F(ObjectSounds, ADeletedObjectsLoopStops)
{
    setCell({1, 0, kHum, 0, 0, 0, 0, 0});
    const SoundObjectRef tank = world.add(7, 10, 10);
    playObjectSound(kColumn, tank.number);
    ASSERT_EQ(world.loopedSoundCount(tank.number), 1);
    // The object stays in the test world here, so its count can still be read after the stop.
    g_soundEngine.stopSFX(&tank);
    EXPECT_EQ(world.loopedSoundCount(tank.number), 0);
    auto* hum = dynamic_cast<CSoundBufferSFX*>(g_soundEngine.getBuffer(kHum));
    EXPECT_TRUE(hum->attributes & SBA_SFX_FADEOUT);
}

TEST_F(ObjectSounds, ADelayedSoundOfADeadObjectIsNotPlayed)
{
    // The boom has no delay and plays at once; the shot waits for 300.
    setCell({1, 0, kBoom, 0, kShot, 300, 0, 0});
    const SoundObjectRef tank = world.add(7, 10, 10);
    playObjectSound(kColumn, tank.number);
    EXPECT_TRUE(playing(kBoom));
    ASSERT_EQ(g_soundEngine.delayedSounds().size(), 1u);
    // The queued sound keeps a reference to the tank. With the entry gone that reference no longer
    // exists, so the update past 300 discards the sound instead of playing it.
    world.objects.erase(tank.number);
    g_soundEngine.update(400);
    EXPECT_TRUE(g_soundEngine.delayedSounds().empty());
    EXPECT_FALSE(playing(kShot));

    // A living object hears it when the delay has passed.
    const SoundObjectRef other = world.add(8, 10, 10);
    playObjectSound(kColumn, other.number);
    // After 200 the delay of 300 has not passed; the second step brings the total to 400.
    g_soundEngine.update(200);
    EXPECT_FALSE(playing(kShot));
    g_soundEngine.update(200);
    EXPECT_TRUE(playing(kShot));
}

TEST_F(ObjectSounds, SoundsAtTheObjectReachPeersAndSoundsWithoutPositionDoNot)
{
    setCell({1, 0, kBoom, 0, 0, 0, 0, 0});
    playObjectSound(kColumn, world.add(7, 10, 10).number);
    EXPECT_EQ(world.written, (std::vector<std::string>{"800 10 7"}));

    world.written.clear();
    // The flag 1 plays the whole choice without a position. It covers the delayed shot too, so no
    // message may appear even after 150 has passed its delay of 100.
    setCell({1, 1, kClick, 0, kShot, 100, 0, 0});
    playObjectSound(kColumn, 7);
    EXPECT_TRUE(playing(kClick));
    g_soundEngine.update(150);
    EXPECT_TRUE(playing(kShot));
    EXPECT_TRUE(world.written.empty());
}

TEST_F(ObjectSounds, CellsShorterThanAGroupAndMissingTypesPlayNothing)
{
    // Seven values are one short of a full choice. Object 99 was not added, so its type is -1 and
    // it has no cell.
    setCell({1, 0, kBoom, 0, 0, 0, 0});
    playObjectSound(kColumn, world.add(7, 10, 10).number);
    playObjectSound(kColumn, 99);
    EXPECT_FALSE(playing(kBoom));
}

TEST_F(ObjectSounds, SoundEventsPickByTheirHeadersWeights)
{
    CSoundEvent event;
    const int32_t first = event.addChoice(3);
    event.addSound(first, kBoom, 0);
    // The flag shares the header with the weight and must not count towards the total, which is 3
    // + 1 = 4.
    const int32_t second = event.addChoice(1 | kSoundChoiceNoPosition);
    event.addSound(second, kClick, 0);
    // The looping sound gives stopLooped something to stop later, so its result can be true before
    // clear() and false after.
    event.addSound(second, kHum, 0);
    EXPECT_EQ(event.totalWeight(), 4);
    const SoundObjectRef tank = world.add(7, 10, 10);
    // The first play uses 2, below the weight 3, and takes the first choice; the second play uses
    // 3 and takes the second.
    random.values = {2, 3};
    event.play(tank.number);
    EXPECT_TRUE(playing(kBoom));
    EXPECT_FALSE(playing(kClick));
    event.play(tank.number);
    EXPECT_TRUE(playing(kClick));
    EXPECT_TRUE(event.stopLooped(tank.number));
    event.clear();
    EXPECT_EQ(event.totalWeight(), 0);
    EXPECT_FALSE(event.stopLooped(tank.number));
}

}  // namespace
}  // namespace zq
