/*
 * Drives key bindings with a fake keyboard and checks which message ids come out. A binding packs
 * up to four key codes into one number; each frame the set packs the held keys its mask marks as
 * used, compares the two and posts the message id of a match to its channel. The fixture drains
 * that channel, registers a listener and collects ids frame by frame, so a test reads as presses,
 * frames and expected ids. The tests without the fixture check the packing, the lookups and the
 * stored byte form directly.
 */
#include "zqgen_lib/input/keyset.h"
#include "zqgen_lib/input/keysethold.h"

#include "platform/testsupport/fakekeystate.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/io/serialbuffer.h"
#include "zqgen_lib/messaging/messagebus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

using zq::_keybinding;
using zq::_keyset;
using zq::_keysetHold;
using zq::_message;

namespace {

constexpr int32_t VK_CONTROL = 0x11;
constexpr int32_t VK_SHIFT = 0x10;

// The listener is a plain function registered without a context, so it finds the running test's
// list through this pointer. It is null outside a fixture test, and posts are then dropped.
std::vector<int32_t>* g_posted = nullptr;

int32_t recordPost(int32_t, zq::_datastream& payload, void*)
{
    // The payload begins with the message id, and that is the one value the tests compare.
    if (g_posted)
        g_posted->push_back(payload.readLong());
    return 0;
}

// A key set on channel 50 polled against a fake key state; the posts of each frame are
// collected from the bus.
class KeySetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _message& bus = _message::getInstance();
        // The bus is shared by the whole process. Draining before the listener is added keeps
        // posts left by an earlier test out of this test's list.
        while (bus.dispatchOne(_keyset::kDefaultChannel)) {
        }
        bus.addListener(_keyset::kDefaultChannel, recordPost);
        g_posted = &posted;
    }
    void TearDown() override
    {
        _message::getInstance().removeListener(_keyset::kDefaultChannel, recordPost, nullptr);
        g_posted = nullptr;
    }

    // Runs frames of the given length; answers the message ids posted.
    std::vector<int32_t> run(_keyset& set, int frames, int32_t frameMs = 100)
    {
        // Clearing first makes the answer cover just the frames of this call, so consecutive calls
        // can be compared separately.
        posted.clear();
        for (int i = 0; i < frames; ++i) {
            set.process(frameMs);
            // Delivering after each frame, not once at the end, keeps the ids in frame order.
            _message::getInstance().dispatchAll(_keyset::kDefaultChannel);
        }
        return posted;
    }

    // Keys stay as set until changed by another call, so a test holds a combination across several
    // runs and releases keys with down = false.
    void hold(std::initializer_list<int32_t> keys, bool down = true)
    {
        for (int32_t key : keys)
            keys_.fake.setKeyDown(key, down);
    }

    zq::platform::ScopedFakeKeyState keys_;
    std::vector<int32_t> posted;
};

using Ids = std::vector<int32_t>;

}  // namespace

TEST(KeySet, MakeBindingSortsTheKeys)
{
    _keybinding b;
    // Codes are sorted ascending, the lowest in the low byte: '1' is 0x31 and Ctrl 0x11, giving
    // 0x3111 whatever the argument order. Without this, a binding could not be compared with the
    // held keys by one number.
    _keyset::makeBinding(b, 7, 0, '1', VK_CONTROL);
    EXPECT_EQ(b.keys, 0x3111);
    EXPECT_EQ(b.messageId, 7);
    EXPECT_EQ(b.repeat.elapsed, -1);  // no period: the ticker stays stopped
    _keyset::makeBinding(b, 8, 250, 'C', 'A', 'B');
    EXPECT_EQ(b.keys, 0x434241);
    EXPECT_EQ(b.repeat.period, 250);
    EXPECT_EQ(b.repeat.elapsed, 0);
    EXPECT_TRUE(b.repeat.repeat);
    _keyset::makeBinding(b, 9, 0, 0x90, 0x10, 0x41, 0x20);
    // With four keys the top byte is 0x90, which makes the signed value negative, hence the
    // unsigned comparison.
    EXPECT_EQ(uint32_t(b.keys), 0x90412010u);
    EXPECT_EQ(b.repeat.period, 250);  // a period of 0 leaves the ticker as it was
}

TEST(KeySet, BindingsMaskAndLookups)
{
    _keyset set;
    _keybinding b;
    _keyset::makeBinding(b, 1, 0, 'A', VK_CONTROL);
    set.addBinding(b);
    _keyset::makeBinding(b, 2, 0, 'B');
    set.addBinding(b);
    _keyset::makeBinding(b, 3, 0, 'A', VK_CONTROL);
    set.addBinding(b);
    set.updateKeyMask();
    EXPECT_EQ(set.usedKeys['A'] + set.usedKeys['B'] + set.usedKeys[VK_CONTROL], 3);
    // The sum above shows that these three entries are set; this count shows that no other entry
    // is.
    EXPECT_EQ(std::count(set.usedKeys.begin(), set.usedKeys.end(), 1), 3);
    // The answer is the message id, not an index. Bindings 1 and 3 share these keys, and the one
    // added first wins.
    EXPECT_EQ(set.findBinding(_keyset::makeKeys('A', VK_CONTROL)), 1);
    EXPECT_EQ(set.findBinding('C'), 0);
    EXPECT_EQ(set.getBindingKeys(2), 'B');
    EXPECT_EQ(set.getBindingKeys(5), 0);
    // Removal goes by message id. With 1 gone, the lookup reaches the duplicate 3.
    set.removeBinding(1);
    EXPECT_EQ(set.findBinding(_keyset::makeKeys('A', VK_CONTROL)), 3);

    set.setUsedKeyRange(0x30, 0x39);
    EXPECT_EQ(set.usedKeys[0x30], 1);
    EXPECT_EQ(set.usedKeys[0x39], 1);
    set.clearUsedKeyRange(0x31, 0x38);
    EXPECT_EQ(set.usedKeys[0x31], 0);
    EXPECT_EQ(set.usedKeys[0x39], 1);
    // Ranges include both ends, and one whose start lies above its end marks nothing.
    set.setUsedKeyRange(5, 4);
    EXPECT_EQ(set.usedKeys[4] + set.usedKeys[5], 0);

    set.setDefaultChannel();
    EXPECT_EQ(set.channel, 50);
    set.lastKeys = 0x41;
    set.clear();
    EXPECT_TRUE(set.bindings.empty());
    EXPECT_EQ(set.lastKeys, 0);
    EXPECT_EQ(std::count(set.usedKeys.begin(), set.usedKeys.end(), 0), 256);
}

TEST_F(KeySetTest, CtrlOneFiresOncePerPress)
{
    _keyset set;
    set.setDefaultChannel();
    _keybinding b;
    _keyset::makeBinding(b, 7, 0, '1', VK_CONTROL);
    set.addBinding(b);
    set.updateKeyMask();

    // Ctrl alone is used by the binding but is only half of the combination, so nothing is posted.
    hold({VK_CONTROL});
    EXPECT_EQ(run(set, 2), Ids{});
    hold({'1'});
    EXPECT_EQ(run(set, 1), Ids{7});
    EXPECT_EQ(run(set, 5), Ids{});  // held: no more
    // Releasing one key of the combination is enough to arm it again, even though Ctrl stays down
    // throughout.
    hold({'1'}, false);
    EXPECT_EQ(run(set, 2), Ids{});
    hold({'1'});
    EXPECT_EQ(run(set, 3), Ids{7});
}

TEST_F(KeySetTest, TheHeldCombinationMustMatchExactly)
{
    _keyset set;
    set.setDefaultChannel();
    _keybinding b;
    _keyset::makeBinding(b, 1, 0, 'A', 'B');
    set.addBinding(b);
    _keyset::makeBinding(b, 2, 0, 'C');
    set.addBinding(b);
    _keyset::makeBinding(b, 3, 0, 'D', 'E', 'F', 'G');
    set.addBinding(b);
    set.updateKeyMask();

    // C alone would match binding 2 and A with B binding 1, but the held used keys pack to
    // 0x434241, which equals neither.
    hold({'A', 'B', 'C'});
    EXPECT_EQ(run(set, 1), Ids{});
    hold({'C'}, false);
    hold({'Z'});  // not used by any binding
    EXPECT_EQ(run(set, 1), Ids{1});
    hold({'A', 'B', 'Z'}, false);

    // A fifth held key among the used ones is ignored: only the four lowest codes count.
    hold({'D', 'E', 'F', 'G'});
    // Marking H as used makes it visible to the polling without giving it a binding. D to G are
    // 0x44 to 0x47 and H is 0x48, so H is the fifth code and drops out.
    set.setUsedKey('H');
    hold({'H'});
    EXPECT_EQ(run(set, 1), Ids{3});
}

TEST_F(KeySetTest, RepeatingBindingPostsOncePerPeriod)
{
    _keyset set;
    set.setDefaultChannel();
    _keybinding b;
    _keyset::makeBinding(b, 4, 200, VK_SHIFT);
    set.addBinding(b);
    set.updateKeyMask();

    hold({VK_SHIFT});
    // Ten frames of 100 ms are 1000 ms, which is five periods of 200 ms with nothing left over.
    EXPECT_EQ(run(set, 10, 100), (Ids{4, 4, 4, 4, 4}));
    // The partial period is kept across presses.
    EXPECT_EQ(run(set, 1, 150), Ids{});
    hold({VK_SHIFT}, false);
    EXPECT_EQ(run(set, 3, 100), Ids{});
    hold({VK_SHIFT});
    // 150 ms were left before the release and the three released frames added nothing, so 50 ms
    // more complete the 200.
    EXPECT_EQ(run(set, 1, 50), Ids{4});
}

TEST_F(KeySetTest, BindingsWithTheSameKeysPostLaterAddedFirst)
{
    _keyset set;
    set.setDefaultChannel();
    _keybinding b;
    _keyset::makeBinding(b, 10, 0, 'Q');
    set.addBinding(b);
    _keyset::makeBinding(b, 11, 0, 'Q');
    set.addBinding(b);
    set.updateKeyMask();
    hold({'Q'});
    EXPECT_EQ(run(set, 1), (Ids{11, 10}));

    EXPECT_TRUE(zq::isKeyBindingPressed(set, 10));
    // The answer follows the current key state without a frame in between: with R used and held as
    // well, the combination is no longer Q alone.
    hold({'R'});
    set.setUsedKey('R');
    EXPECT_FALSE(zq::isKeyBindingPressed(set, 10));
    EXPECT_FALSE(zq::isKeyBindingPressed(set, 99));
}

TEST_F(KeySetTest, HoldBindingPostsOnceAfterItsPeriod)
{
    _keysetHold set;
    set.setDefaultChannel();
    _keybinding b;
    _keyset::makeBinding(b, 5, 500, 'H');
    set.addBinding(b);
    set.updateKeyMask();

    hold({'H'});
    // Four frames reach 400 of the 500 ms; the fifth completes the period and posts.
    EXPECT_EQ(run(set, 4, 100), Ids{});
    EXPECT_EQ(run(set, 1, 100), Ids{5});
    EXPECT_EQ(run(set, 20, 100), Ids{});  // held on: never again
    hold({'H'}, false);
    // The release has to be seen by a frame. After that the hold starts from zero and again needs
    // the full 500 ms.
    EXPECT_EQ(run(set, 1, 100), Ids{});
    hold({'H'});
    EXPECT_EQ(run(set, 4, 100), Ids{});
    EXPECT_EQ(run(set, 1, 100), Ids{5});
}

TEST(KeySet, StoredFormRoundTrips)
{
    _keyset set;
    set.channel = 77;
    _keybinding b;
    _keyset::makeBinding(b, 12, 0, '1', VK_CONTROL);
    set.addBinding(b);
    _keyset::makeBinding(b, -3, 300, 'W');
    b.repeat.elapsed = 120;
    b.repeat.paused = true;
    b.repeat.ticks = 2;
    set.addBinding(b);
    set.updateKeyMask();
    // No binding uses 0xFE, so the mask comparison after reading succeeds only if the mask itself
    // is stored, not rebuilt from the bindings.
    set.setUsedKey(0xFE);

    zq::CSerialBuffer buffer(64);
    ASSERT_TRUE(set.write(buffer));
    // Two bytes of channel, 256 of key mask, four of binding count, then the bindings, which
    // therefore start at offset 262 and take 20 bytes each.
    ASSERT_EQ(buffer.getSize(), 2 + 256 + 4 + 2 * _keyset::kStoredBindingSize);
    const uint8_t* bytes = buffer.getData();
    EXPECT_EQ(bytes[0], 77);
    EXPECT_EQ(bytes[2 + 0x11], 1);
    EXPECT_EQ(bytes[258], 2);  // binding count
    const uint8_t* second = bytes + 262 + 20;
    EXPECT_EQ(second[0], 'W');
    EXPECT_EQ(second[4], 0xFD);  // message id -3, little-endian
    EXPECT_EQ(second[5], 0xFF);
    // The period is stored low byte first: 300 is 0x012C, so byte 8 holds 0x2C and byte 9 holds
    // 0x01.
    EXPECT_EQ(second[8] | (second[9] << 8), 300);
    EXPECT_EQ(second[12], 120);
    EXPECT_EQ(second[16], 1);  // repeat
    EXPECT_EQ(second[17], 1);  // paused
    EXPECT_EQ(second[18], 2);

    _keyset copy;
    buffer.rewind();
    ASSERT_TRUE(copy.read(buffer));
    EXPECT_EQ(buffer.getRemaining(), 0);
    EXPECT_EQ(copy.channel, 77);
    EXPECT_EQ(copy.usedKeys, set.usedKeys);
    ASSERT_EQ(copy.bindings.size(), 2u);
    EXPECT_EQ(copy.bindings[0].keys, 0x3111);
    EXPECT_EQ(copy.bindings[0].repeat.elapsed, -1);
    EXPECT_EQ(copy.bindings[1].messageId, -3);
    EXPECT_EQ(copy.bindings[1].repeat.period, 300);
    EXPECT_EQ(copy.bindings[1].repeat.elapsed, 120);
    EXPECT_TRUE(copy.bindings[1].repeat.repeat);
    EXPECT_TRUE(copy.bindings[1].repeat.paused);
    EXPECT_EQ(copy.bindings[1].repeat.ticks, 2);
}

TEST(KeySet, ShortStoredFormIsRefused)
{
    _keyset set;
    zq::CSerialBuffer full(64);
    _keybinding b;
    _keyset::makeBinding(b, 1, 0, 'A');
    set.addBinding(b);
    set.write(full);

    // The full form is 282 bytes with one binding. The cuts leave nothing, part of the mask,
    // everything up to the count, and all but the last byte.
    for (int32_t length : {0, 100, 262, 281}) {
        zq::CSerialBuffer cut(full.getData(), length);
        _keyset target;
        target.addBinding(b);
        EXPECT_FALSE(target.read(cut)) << length;
        // A failed read also drops the binding the target had before.
        EXPECT_TRUE(target.bindings.empty()) << length;
    }

    // A count larger than the bytes that follow.
    zq::CSerialBuffer lying(64);
    lying.writeUShort(50);
    std::array<uint8_t, 256> none{};
    lying.writeBlock(none.data(), 256);
    // A million bindings would need 20,000,000 bytes, and none follow the count.
    lying.writeLong(1000000);
    lying.rewind();
    _keyset target;
    EXPECT_FALSE(target.read(lying));
}
