// Unit and party voices: the race table, weighted picks, what peers hear, loading numbers and
// failures from a text database.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sound/objectsound.h"
#include "sound/soundbufferds.h"
#include "sound/soundbuffersfx.h"
#include "sound/soundnet.h"
#include "sound/tests/fakesoundworld.h"
#include "sound/tests/soundfixture.h"
#include "sound/voices.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/textitemdb.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/tests/capturelog.h"

namespace zq {
namespace {

using test::CapturedLog;

// Whether a copy of the effect sounds.
bool sounds(int32_t n)
{
    // Looks in the global engine, which the voices load into. An empty slot or one that holds no
    // effect counts as silent.
    auto* effect = dynamic_cast<CSoundBufferSFX*>(g_soundEngine.getBuffer(n));
    if (!effect)
        return false;
    for (int16_t i = 0; i < effect->copyCount(); ++i)
        if (effect->copy(i)->isPlaying())
            return true;
    return false;
}

// Hands out the listed values in order and then 0 for good. Assigning a new list does not move the
// index back, so a test that has already drawn numbers has to reset it too.
class FixedRandom : public CRandom {
public:
    int32_t next() override { return at < values.size() ? values[at++] : 0; }
    std::vector<int32_t> values;
    size_t at = 0;
};

class VoiceWorld : public test::FakeSoundWorld {
public:
    // With the default of -1 each object the tests add counts as being on the map.
    bool isOnMap(int16_t number) const override { return number != carried; }
    bool voicePosition(int16_t number, int32_t& x, int32_t& y) const override
    {
        if (!position(number, x, y))
            return false;
        // The shift makes the voice position differ from the object's own, so a test can tell
        // which of the two was sent: y 140 becomes 123.
        y -= 17;
        return true;
    }
    bool isNetworked() const override { return true; }
    void writePlaySound(uint16_t n, uint16_t x, uint16_t y, uint16_t object) override
    {
        written.push_back("800 " + std::to_string(n) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                          std::to_string(object));
    }
    int16_t carried = -1;
    std::vector<std::string> written;
};

class Voices : public test::SoundFixture {
protected:
    Voices()
    {
        setSoundRandom(&random);
        CapturedLog::clear();
        setLogOutputHook(&CapturedLog::hook);
        std::filesystem::create_directories(path("sfx/lng/en/units"));
    }
    // The random source is a fixture member behind a global pointer, and the hook is global as
    // well, so both are detached before the members go. Releasing the engine keeps the loaded
    // numbers out of the next test.
    ~Voices() override
    {
        setLogOutputHook(nullptr);
        setSoundRandom(nullptr);
        g_soundEngine.release();
    }
    // The temporary stream closes the file at the end of its statement, before the parser opens
    // it. A failed ASSERT returns from this helper only; the calling test goes on.
    void readTexts(const std::string& text)
    {
        std::ofstream(path("misc.txt")) << text;
        ASSERT_TRUE(CTextItemDb::parseTextFile(path("misc.txt").c_str(), texts));
    }
    // Compares whole lines, including the newline, and returns a count, so a message logged twice
    // is noticed as well.
    int32_t logged(const std::string& line) const
    {
        int32_t n = 0;
        for (const std::string& l : CapturedLog::calls())
            n += l == line ? 1 : 0;
        return n;
    }

    FixedRandom random;
    VoiceWorld world;
    CTextItemDb texts;
    // Holds a pointer to the texts, so it has to be declared after them: it is then built later
    // and destroyed first.
    CSoundVoices voices{&texts};
};

TEST_F(Voices, RacesMapTheirMessagesThroughTheirBases)
{
    // Message 5 shows the bases: 0 for race 1, 40 for race 2 and 20 for race 3. The blocks lie 20
    // apart, so message 20 would run into the next one and gives -1, as do negative messages and
    // other races.
    const struct {
        int16_t race;
        int16_t message;
        int32_t entry;
    } cases[] = {{1, 5, 5}, {2, 5, 45}, {3, 5, 25}, {0, 5, -1}, {4, 5, -1}, {2, 20, -1}, {3, -1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(CSoundVoices::partyMessageEntry(c.race, c.message), c.entry) << c.race << " " << c.message;
}

TEST_F(Voices, WeightsZeroTwoZeroOnePickTheSecondThenTheFourthPair)
{
    CSoundVoices::Choices choices{};
    // The weights add up to 3. Draws 0 and 1 fall in the second pair's share of two, draw 2 in the
    // fourth pair's share of one; pairs of weight 0 are never picked.
    const int16_t weights[] = {0, 2, 0, 1};
    for (size_t i = 0; i < 4; ++i)
        choices[i] = {weights[i], int16_t(2500 + i)};
    EXPECT_EQ(CSoundVoices::pickPair(choices, 0), 1);
    EXPECT_EQ(CSoundVoices::pickPair(choices, 1), 1);
    EXPECT_EQ(CSoundVoices::pickPair(choices, 2), 3);
    // A single negative weight leaves nothing to pick from, which the result -1 reports.
    CSoundVoices::Choices none{};
    none[0] = {-4, 2500};
    EXPECT_EQ(CSoundVoices::pickPair(none, 0), -1);
}

TEST_F(Voices, WeightTextsThatDoNotParseOrAreNegativeCountAsZero)
{
    // The whole text must be a number, so "2x" gives 0 and not 2. A null pointer is accepted too,
    // and 99999 is cut to 0x7FFF, the largest int16_t.
    const struct {
        const char* text;
        int16_t weight;
    } cases[] = {{"3", 3}, {"-3", 0}, {"abc", 0}, {"2x", 0}, {"", 0}, {nullptr, 0}, {"99999", 0x7FFF}};
    for (const auto& c : cases)
        EXPECT_EQ(parseVoiceWeight(c.text), c.weight) << (c.text ? c.text : "null");
}

TEST_F(Voices, RowsLoadFromTwentyFiveHundredAndThreeThousandAndAMissingFileUsesUpItsNumber)
{
    // The texts below also name gone.wav and lost.wav, which are left out on purpose.
    writeRamp("sfx/lng/en/units/yes.wav", 800);
    writeRamp("sfx/lng/en/units/down.wav", 800);
    writeRamp("sfx/lng/en/built.wav", 800);
    // In item 1 a row at a multiple of ten names the folder and the unit type, and the rows after
    // it list pairs of file and weight. In item 2 the row number is the party message entry, so 46
    // is message 6 of race 2, whose base is 40.
    readTexts("cols;60\nitem;1\n0;units\\;2\n1;yes.wav;2;gone.wav;1\n4;down.wav;1\n"
              "10;units\\;9\n11;yes.wav;1\n"
              "item;2\n6;built.wav;1\n46;lost.wav;1;built.wav;3\n");
    voices.loadUnitVoices(5, "en");
    voices.loadPartyVoiceMessages("en");

    EXPECT_TRUE(g_soundEngine.isLoaded(2500));
    EXPECT_EQ(g_soundEngine.getBufferFlags(2500) & SBA_CAT_MASK, SBA_CAT_UNITVOICE);
    EXPECT_EQ(logged("[E] could not load unit voice: 'sfx\\lng\\en\\units\\gone.wav'\n"), 1);
    const CSoundVoices::UnitChoices* har = voices.unitVoices(2);
    ASSERT_NE(har, nullptr);
    // Numbers follow the order of the files: yes is 2500, the missing gone 2501 and down 2502. Row
    // 1 fills list 0 and row 4 fills list 3.
    EXPECT_EQ((*har)[0][0].sound, 2500);
    EXPECT_EQ((*har)[0][0].weight, 2);
    EXPECT_EQ((*har)[0][1].sound, 2501);
    EXPECT_EQ((*har)[3][0].sound, 2502);
    // A type beyond the rows is skipped; its file still took a number.
    EXPECT_EQ(voices.unitVoices(9), nullptr);
    EXPECT_TRUE(g_soundEngine.isLoaded(2503));

    const CSoundVoices::Choices* built = voices.partyMessage(6);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ((*built)[0].sound, 3000);
    EXPECT_EQ(g_soundEngine.getBufferFlags(3000) & SBA_CAT_MASK, SBA_CAT_WARNING);
    EXPECT_EQ(logged("[E] could not load party voice message: 'sfx\\lng\\en\\lost.wav'\n"), 1);
    // The party numbers count the same way: built 3000, the missing lost 3001, and 3002 for the
    // second use of built, which gets a number of its own.
    EXPECT_EQ((*voices.partyMessage(46))[1].sound, 3002);

    // Race 2, message 6: "lost" weighs 1, "built" 3.
    random.values = {1};
    // The draw of 1 passes over the single share of "lost" and lands on "built", so the sound with
    // number 3002 plays.
    EXPECT_TRUE(voices.playPartyVoiceMessage(2, 6));
    EXPECT_EQ(voices.lastPartyMessage(), 3002);
    EXPECT_TRUE(voices.isPartyVoiceMessagePlaying());
    EXPECT_FALSE(voices.playPartyVoiceMessage(0, 6));
    // Race 1 has base 0, so this asks for entry 7, which the text does not contain.
    EXPECT_FALSE(voices.playPartyVoiceMessage(1, 7));

    voices.releaseUnitVoices();
    voices.releasePartyVoiceMessages();
    EXPECT_FALSE(g_soundEngine.isLoaded(2500));
    EXPECT_FALSE(g_soundEngine.isLoaded(3000));
    EXPECT_EQ(voices.partyMessage(6), nullptr);
}

TEST_F(Voices, NamesThatLeaveTheGameFolderFailWithTheLoadErrorLine)
{
    readTexts("cols;60\nitem;2\n0;..\\..\\..\\etc\\evil.wav;1\n");
    voices.loadPartyVoiceMessages("en");
    EXPECT_EQ(logged("[E] could not load party voice message: 'sfx\\lng\\en\\..\\..\\..\\etc\\evil.wav'\n"), 1);
    random.values = {0};
    // The call reports that a message was picked, not that it can be heard: the pair stays in the
    // table although its file failed to load.
    EXPECT_TRUE(voices.playPartyVoiceMessage(1, 0));
    EXPECT_FALSE(voices.isPartyVoiceMessagePlaying());
}

TEST_F(Voices, UnitVoicesBeyondFiveHundredAreNotLoaded)
{
    // 13 groups of four lists of ten missing files: 520 numbers from 2500.
    std::string text = "cols;130\nitem;1\n";
    // Each pass writes one group: a row naming type 1, then four rows of ten files. Group d / 10
    // therefore starts at number 2500 + 4 * d.
    for (int32_t d = 0; d < 130; d += 10) {
        text += std::to_string(d) + ";units\\;1\n";
        for (int32_t e = 1; e <= 4; ++e) {
            text += std::to_string(d + e);
            for (int32_t k = 0; k < 10; ++k)
                text += ";v" + std::to_string(d + e) + "_" + std::to_string(k) + ".wav;1";
            text += "\n";
        }
    }
    readTexts(text);
    // This is the one file that exists, so a missing file cannot be the reason why it fails to
    // load. Its place is 12 * 40 + 20 = 500, the first beyond the limit.
    writeRamp("sfx/lng/en/units/v123_0.wav", 200);
    voices.loadUnitVoices(2, "en");
    // Number 3000 would have been v123_0, the 21st file of the last group.
    EXPECT_FALSE(g_soundEngine.isLoaded(3000));
    EXPECT_EQ(logged("[E] could not load unit voice: 'sfx\\lng\\en\\units\\v123_0.wav'\n"), 1);
    // All groups name type 1, and the table shows the last one: it starts at 2500 + 480 = 2980,
    // its second list ends at 2999, and from the third list on the sound is -1.
    const CSoundVoices::UnitChoices* last = voices.unitVoices(1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ((*last)[0][0].sound, 2980);
    EXPECT_EQ((*last)[1][9].sound, 2999);
    EXPECT_EQ((*last)[2][0].sound, -1);
}

TEST_F(Voices, Event295ReachesPeersAt293StaysLocalAndAUnitOffTheMapSaysNothing)
{
    writeRamp("sfx/lng/en/units/yes.wav", 800);
    writeRamp("sfx/lng/en/units/down.wav", 800);
    readTexts("cols;60\nitem;1\n0;units\\;2\n1;yes.wav;1\n4;down.wav;1\n");
    voices.loadUnitVoices(5, "en");
    g_soundEngine.setListener(100, 100);
    const SoundObjectRef tank = world.add(7, 100, 140);

    // Event 293 plays the first list's recording, number 2500, on this machine only, although the
    // world is networked.
    EXPECT_TRUE(voices.playUnitVoice(2, 293, tank.number));
    EXPECT_TRUE(sounds(2500));
    EXPECT_TRUE(world.written.empty());

    EXPECT_TRUE(voices.playUnitVoice(2, 295, tank.number));
    // The message carries sound 2501, the voice position with y at 140 - 17 = 123, and object
    // number 7.
    EXPECT_EQ(world.written, (std::vector<std::string>{"800 2501 100 123 7"}));

    // The recording from the first call may still be sounding, which would spoil the check for
    // silence below.
    g_soundEngine.getBuffer(2500)->stop();
    world.carried = tank.number;
    // Still returns true, because a recording was found; only the sound is left out while the unit
    // is off the map.
    EXPECT_TRUE(voices.playUnitVoice(2, 293, tank.number));
    EXPECT_FALSE(sounds(2500));
    EXPECT_FALSE(voices.playUnitVoice(2, 306, tank.number));  // no recording for 306
    EXPECT_FALSE(voices.playUnitVoice(2, 400, tank.number));
    // Type 3 is within the five types loaded but has no rows in the text, so there is nothing to
    // pick.
    EXPECT_FALSE(voices.playUnitVoice(3, 293, tank.number));
}

}  // namespace
}  // namespace zq
