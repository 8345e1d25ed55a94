// The application's key sets: the default bindings, "user.keys" and the sets polled on a fake
// keyboard.

#include "app/input/keysets.h"
#include "apptestfolder.h"
#include "platform/input/virtualkeys.h"
#include "platform/testsupport/fakekeystate.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/messaging/messagebus.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zq;
using namespace zq::platform;

namespace {

// The key sets and the message bus are process-wide, so each test starts and ends with the default
// bindings and an emptied key-command channel. The polling tests hold keys down on the fake
// keyboard, call process() with a frame time in milliseconds and collect the posted ids with
// drain(). The file tests compare whole sets through the bytes that stored() returns.
class KeySetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultKeyBindings();
        // Discards commands still queued on the channel, which would otherwise turn up in the
        // test's first drain().
        drain();
    }
    void TearDown() override
    {
        SetDefaultKeyBindings();
        drain();
    }

    // The key commands posted on the key-command channel, taken off the bus.
    static std::vector<int32_t> drain()
    {
        std::vector<int32_t> ids;
        posted() = &ids;
        _message& bus = _message::getInstance();
        // The listener is registered for this one dispatch: dispatchAll() hands the queued
        // messages to record(), which appends their ids to the local vector through posted().
        bus.addListener(kKeyCommandChannel, record);
        bus.dispatchAll(kKeyCommandChannel);
        bus.removeListener(kKeyCommandChannel, record, nullptr);
        // The vector is a local of this call, so the pointer to it must not outlive the dispatch.
        // record() skips a message while the pointer is null.
        posted() = nullptr;
        return ids;
    }
    // Returns a reference to the static pointer, so drain() can set and clear it by assignment.
    static std::vector<int32_t>*& posted()
    {
        static std::vector<int32_t>* ids = nullptr;
        return ids;
    }
    static int32_t record(int32_t, _datastream& payload, void*)
    {
        if (posted())
            posted()->push_back(payload.readLong());
        return 0;
    }

    // Writes "user.keys" with the four records as given.
    static void writeUserKeys(zq::test::GameFolder& folder, const std::vector<std::string>& records)
    {
        std::string bytes;
        for (const std::string& record : records) {
            // The length word is taken from the record itself, in the machine's byte order. A
            // damaged record therefore still has a true length, and the damage lies inside it.
            const int32_t n = int32_t(record.size());
            bytes.append(reinterpret_cast<const char*>(&n), 4);
            bytes += record;
        }
        folder.write(kUserKeysFile, bytes);
    }
    // Serialises a set with its own write(). The string is built with an explicit size, so zero
    // bytes do not cut it short and two sets can be compared byte for byte.
    static std::string stored(_keyset& set)
    {
        _datastream stream(512);
        set.write(stream);
        return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
    }

    // As a member it exists before SetUp() and until after TearDown(), so the fake covers the
    // whole test.
    ScopedFakeKeyState m_keys;
};

}  // namespace

TEST_F(KeySetsTest, DefaultsGiveTheBindingTable)
{
    // A period of 0 stands for a binding whose repeat timer must not be running; any other value
    // must be the timer's exact period.
    struct Row {
        const _keyset* set;
        int16_t id;
        int32_t keys;
        int32_t period;
    };
    const Row rows[] = {
        {&g_keysGame, 601, 'H', 0},
        {&g_keysGame, 606, 'R', 0},
        {&g_keysGame, 607, 'E', 0},
        {&g_keysGame, 608, 'M', 0},
        {&g_keysGame, 621, 'A', 0},
        {&g_keysGame, 627, 'S', 0},
        {&g_keysGame, 622, 'D', 0},
        {&g_keysGame, 623, 'F', 0},
        {&g_keysGame, 624, 'G', 0},
        {&g_keysGame, 629, 'X', 0},
        {&g_keysGame, 626, VK_SPACE, 0},
        {&g_keysGame, 628, VK_OEM_COMMA, 0},
        {&g_keysGame, 625, VK_OEM_PERIOD, 0},
        {&g_keysGame, 651, VK_F1 + 1, 0},
        {&g_keysGame, 652, VK_F1 + 2, 0},
        {&g_keysGame, 653, VK_ESCAPE, 0},
        {&g_keysGame, 670, _keyset::makeKeys(VK_CONTROL, '0'), 0},
        {&g_keysGame, 679, _keyset::makeKeys(VK_CONTROL, '9'), 0},
        {&g_keysGame, 680, '0', 0},
        {&g_keysGame, 689, '9', 0},
        {&g_keysGame, 663, VK_DELETE, 0},
        {&g_keysHold, 611, 'H', kHoldKeyPeriodMs},
        {&g_keysHold, 616, 'R', kHoldKeyPeriodMs},
        {&g_keysScroll, 4096, VK_UP, kScrollKeyPeriodMs},
        {&g_keysScroll, 4099, VK_RIGHT, kScrollKeyPeriodMs},
        {&g_keysModifier, 641, VK_TAB, 0},
        {&g_keysModifier, 661, VK_SHIFT, 0},
        {&g_keysModifier, 662, VK_CONTROL, 0},
        {&g_keysModifier, 664, VK_MENU, 0},
        {&g_keysDeveloper, 32767, _keyset::makeKeys('9', 'J'), 0},
        {&g_keysChat, 631, VK_RETURN, 0},
        {&g_keysLetter, 700, 'A', 0},
        {&g_keysLetter, 725, 'Z', 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(row.set->getBindingKeys(row.id), row.keys);
        // The lookup by id returns just the keys, so the repeat timer is read from the binding
        // itself, the first one with that id.
        for (const _keybinding& b : row.set->bindings) {
            if (b.messageId == row.id) {
                EXPECT_EQ(b.repeat.period, row.period);
                EXPECT_EQ(b.repeat.isRunning(), row.period != 0);
                break;
            }
        }
    }
    // The table above samples the larger sets; the sizes catch a binding added or lost outside the
    // sampled rows.
    EXPECT_EQ(g_keysGame.bindings.size(), 41u);
    EXPECT_EQ(g_keysHold.bindings.size(), 6u);
    EXPECT_EQ(g_keysScroll.bindings.size(), 12u);
    EXPECT_EQ(g_keysModifier.bindings.size(), 4u);
    EXPECT_EQ(g_keysLetter.bindings.size(), 26u);
    // Two bindings on one diagonal.
    int diagonal = 0;
    // Each comparison adds 0 or 1, so the sum counts the bindings on Left and Up together.
    for (const _keybinding& b : g_keysScroll.bindings)
        diagonal += b.keys == _keyset::makeKeys(VK_LEFT, VK_UP);
    EXPECT_EQ(diagonal, 2);

    // Used keys: exactly the bound keys; the general keys for the letter set; the arrows.
    EXPECT_TRUE(g_keysGame.usedKeys[VK_CONTROL]);
    EXPECT_FALSE(g_keysGame.usedKeys['Q']);
    EXPECT_TRUE(g_keysLetter.usedKeys['Q']);
    EXPECT_TRUE(g_keysLetter.usedKeys[VK_OEM_MINUS]);
    EXPECT_FALSE(g_keysLetter.usedKeys[VK_CONTROL]);
    EXPECT_TRUE(g_keysScroll.usedKeys[VK_LEFT] && g_keysScroll.usedKeys[VK_DOWN]);
    EXPECT_FALSE(g_keysScroll.usedKeys[VK_SPACE]);
    EXPECT_TRUE(g_keysModifierMask.usedKeys[VK_MENU]);
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (const _keyset* set : {static_cast<const _keyset*>(&g_keysGame), static_cast<const _keyset*>(&g_keysScroll),
                               static_cast<const _keyset*>(&g_keysDeveloper), static_cast<const _keyset*>(&g_keysChat),
                               static_cast<const _keyset*>(&g_keysLetter), static_cast<const _keyset*>(&g_keysHold)})
        EXPECT_EQ(set->channel, kKeyCommandChannel);
    EXPECT_EQ(g_keysModifier.channel, 0);
}

// H is bound in both sets: 601 in the game set without a period, 611 in the hold set with one.
// Over 40 frames of 50 ms, 2000 ms in all, each may post once. Draining after every frame keeps
// the ids in the order they were posted.
TEST_F(KeySetsTest, HoldingHPostsTheSelectionOnceAndTheCentringOnce)
{
    m_keys.fake.setKeyDown('H', true);
    std::vector<int32_t> all;
    for (int frame = 0; frame < 40; ++frame) {
        g_keysGame.process(50);
        g_keysHold.process(50);
        const std::vector<int32_t> ids = drain();
        all.insert(all.end(), ids.begin(), ids.end());
    }
    EXPECT_EQ(all, (std::vector<int32_t>{601, 611}));
}

TEST_F(KeySetsTest, ScrollKeysRepeatOncePerPeriodNotOncePerFrame)
{
    m_keys.fake.setKeyDown(VK_UP, true);
    for (int frame = 0; frame < 10; ++frame) {
        g_keysScroll.process(0);
        g_keysHold.process(0);
    }
    EXPECT_TRUE(drain().empty()) << "no time, no repeat";
    // Ten frames of 16 ms hold three periods of 50 ms, ten frames of 50 ms ten.
    for (int frame = 0; frame < 10; ++frame)
        g_keysScroll.process(16);
    // 160 ms contain three full periods with 10 ms left over; a post per frame would give ten. The
    // parentheses matter: they build three copies of 4096, while braces would build the two
    // elements 3 and 4096.
    EXPECT_EQ(drain(), std::vector<int32_t>(3, 4096));
    for (int frame = 0; frame < 10; ++frame)
        g_keysScroll.process(50);
    EXPECT_EQ(drain(), std::vector<int32_t>(10, 4096));
}

TEST_F(KeySetsTest, UserKeysRoundTripAndRebuildTheHoldKeys)
{
    zq::test::GameFolder folder;
    g_keysGame.removeBinding(603);
    _keybinding binding;
    // A two-key combination, chosen so that the load must also decide what the single-key hold
    // binding gets.
    _keyset::makeBinding(binding, 603, 0, 'K', 'L');
    g_keysGame.addBinding(binding);
    g_keysGame.updateKeyMask();
    g_keysScroll.removeBinding(4096);
    g_keysChat.removeBinding(631);
    ASSERT_TRUE(SaveUserKeys());
    const std::string game = stored(g_keysGame);
    const std::string scroll = stored(g_keysScroll);
    const std::string chat = stored(g_keysChat);

    // Undoes the changes in memory, so whatever matches afterwards must have come from the file.
    SetDefaultKeyBindings();
    LoadUserKeys();
    EXPECT_EQ(stored(g_keysGame), game);
    EXPECT_EQ(stored(g_keysScroll), scroll);
    EXPECT_EQ(stored(g_keysChat), chat);
    // 613 takes only the first key of the two-key combination.
    EXPECT_EQ(g_keysHold.getBindingKeys(613), 'K');
    // Each hold id lies 10 above its game id: 603 moved to K and took 613 along, while 601 was
    // left alone and 611 stays on H.
    EXPECT_EQ(g_keysHold.getBindingKeys(611), 'H');
    EXPECT_TRUE(g_keysHold.usedKeys['K']);
    EXPECT_FALSE(g_keysHold.usedKeys['B']);
}

TEST_F(KeySetsTest, AnOldFileWithTheHealthPickOnMinusLoadsItOnTheComma)
{
    zq::test::GameFolder folder;
    g_keysGame.removeBinding(628);
    _keybinding minus;
    _keyset::makeBinding(minus, 628, 0, VK_OEM_MINUS);
    g_keysGame.addBinding(minus);
    // Brings usedKeys in line with the new binding before the set is saved.
    g_keysGame.updateKeyMask();
    ASSERT_TRUE(SaveUserKeys());

    SetDefaultKeyBindings();
    LoadUserKeys();
    EXPECT_EQ(g_keysGame.getBindingKeys(628), VK_OEM_COMMA);
    // The used keys must follow the moved binding, not the mask that was in force when the file
    // was saved.
    EXPECT_TRUE(g_keysGame.usedKeys[VK_OEM_COMMA]);
    EXPECT_FALSE(g_keysGame.usedKeys[VK_OEM_MINUS]);
}

TEST_F(KeySetsTest, AShortOrDamagedFileLeavesEverySetAtItsDefaults)
{
    zq::test::GameFolder folder;
    const std::string game = stored(g_keysGame);
    const std::string scroll = stored(g_keysScroll);
    _keyset changed;
    // A well-formed record that differs from the defaults. If any part of a rejected file were
    // applied to the game or scroll set, its channel would become 7 and the bytes would differ.
    changed.channel = 7;
    const std::string other = stored(changed);
    std::string badCount = other;
    // The offset follows the layout that write() produces and has to move with it.
    badCount[258] = 5;  // five bindings that are not there

    const std::vector<std::vector<std::string>> files = {
        {},                                // empty file
        {other},                           // only the first record
        {other, other, other},             // three of four
        {other, other, other, "xyz"},      // a record too short for a set
        {other, badCount, other, other},   // a count beyond the record
        {other + "zz", other, other, other},  // bytes after the bindings
    };
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        writeUserKeys(folder, files[i]);
        // Resets the sets before each load, so one case cannot affect the next.
        SetDefaultKeyBindings();
        LoadUserKeys();
        EXPECT_EQ(stored(g_keysGame), game);
        EXPECT_EQ(stored(g_keysScroll), scroll);
    }
    // A length word that claims more than the file holds.
    folder.write(kUserKeysFile, std::string("\xff\xff\x00\x00", 4) + other);
    // The explicit length of 4 keeps the zero bytes in the length word, which reads 65535 in
    // little-endian order.
    LoadUserKeys();
    EXPECT_EQ(stored(g_keysGame), game);
}
