// The developer keys on a test level: the Num Lock and level gate, each key's effect on a host
// and a client's requests instead, the in-game key handler taking every key message, and F11.
#include "app/devtools/developerkeys.h"
#include "app/devtools/developermode.h"
#include "app/control/gamecontrol.h"
#include "app/frame/gamespeed.h"
#include "app/frame/gametick.h"
#include "app/frame/gamewindow.h"
#include "app/input/mouse.h"
#include "app/view/viewposition.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/protocol/netmsgrecords.h"
#include "gui/text/contentbm.h"
#include "hud/gametc.h"
#include "map/level/levelcalls.h"
#include "platform/testsupport/fakekeystate.h"
#include "platform/input/virtualkeys.h"
#include "platform/window/winmsg.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdbwriter.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/tests/capturelog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zq {
namespace {

using namespace platform;
using test::CapturedLog;

// Feeds key messages straight into DeveloperKeys and GameKeyHandler and reads the outcome from the
// places the keys act on: the object's fields, globals, captured log lines, the queued game
// control messages and the immediate network buffer. The fixture opens both gates, puts one object
// under the cursor through a picker of its own and empties the log, queue and buffer, so a test
// sees only its own presses. Because this state is global, TearDown has to put it back before the
// next test runs.
_OBJECT* g_underCursor = nullptr;

// Ignores the coordinates, so a test picks the hit object by assigning g_underCursor; null stands
// for empty ground.
_OBJECT* testPicker(int32_t, int32_t)
{
    return g_underCursor;
}

std::vector<int32_t> g_control;

// Keeps the two numbers of the last control message in g_control, where the test compares them
// after dispatching.
int32_t recordControl(int32_t, _datastream& payload, void*)
{
    // A braced list is evaluated left to right, so the first long read is the command and the
    // second its argument. The arguments of an ordinary call would have no such fixed order.
    g_control = {payload.readLong(), payload.readLong()};
    return 1;
}

class DeveloperKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_object = std::make_unique<_OBJECT>();
        m_object->sObjNr = 7;
        m_object->lUniqueId = 66007;
        m_object->sMaxEnergy = 400;
        // The maximum of 400 makes a twentieth come out as a whole 20.
        m_object->sParty = 2;
        g_underCursor = m_object.get();
        SetCursorObjectPicker(testPicker);
        CapturedLog::clear();
        setLogOutputHook(CapturedLog::hook);
        m_keys.fake.setNumLock(true);
        g_devLevel = kDevLevelKeys;
        g_modifierKeys = 0;
        g_mapPixelSize = {4000, 3000};
        g_screenWidth = 800;
        g_screenHeight = 600;
        g_viewX = 1000;
        g_viewY = 1000;
        g_mouseX = 10;
        g_mouseY = 20;
        netmsgLayer().reset(NetStream::Immediate);
        // Delivers whatever an earlier test left queued, as the tests compare the number of queued
        // messages with exact values.
        _message::getInstance().dispatchAll(kGameControlChannel);
        loadClassOneType();
    }
    // Type 0 of class 1: its objects carry their own maximum energy.
    static void loadClassOneType()
    {
        CItemDbWriter writer;
        // The class below uses property 98, so the list of names has to reach that index; 100
        // blanks cover 0 to 99.
        writer.propertyNames.assign(100, "");
        writer.addItem("T0", writer.addClass({98}), {CIdbWriterCell::makeLong(1)});
        const std::vector<uint8_t> bytes = writer.build();
        // A fatal assertion leaves only this helper, not SetUp, so the test body would still run
        // after a failed load.
        ASSERT_TRUE(g_itemDb.readBytes(bytes.data(), bytes.size()));
    }
    void TearDown() override
    {
        g_itemDb.clear();
        setLogOutputHook(nullptr);
        SetCursorObjectPicker(nullptr);
        // The object dies with the fixture, so the global pointer to it must not outlive the test.
        g_underCursor = nullptr;
        g_devLevel = 0;
        g_modifierKeys = 0;
        g_singleStepRequest = false;
        g_frameScreenshotSeriesRequested = false;
        g_contentStyle.fontDelta = 0;
        g_gameTC.clear();
        g_viewX = g_viewY = 0;
        // Ends the client role that one test switches on; otherwise later tests would send
        // requests instead of acting as the host.
        netmsgLayer().session() = NetSessionState{};
        netmsgLayer().reset(NetStream::Immediate);
        _message::getInstance().dispatchAll(kGameControlChannel);
    }

    // Sets the modifiers anew on each press, so leaving the argument out also clears those of the
    // press before.
    bool press(int32_t key, uint32_t modifiers = 0)
    {
        g_modifierKeys = modifiers;
        return DeveloperKeys(WM_KEYDOWN, key);
    }

    // Returns the captured lines that start with "do_", each without its last character, the line
    // end. The prefix guarantees at least three characters, so the subtraction cannot wrap.
    std::vector<std::string> calls() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : CapturedLog::calls()) {
            if (line.rfind("do_", 0) == 0)
                lines.push_back(line.substr(0, line.size() - 1));
        }
        return lines;
    }

    // Refers to the live buffer, not a copy: a later press or reset changes what the caller sees.
    const NetMsgWriteBuffer& sent() const { return netmsgLayer().buffer(NetStream::Immediate); }

    std::unique_ptr<_OBJECT> m_object;
    ScopedFakeKeyState m_keys;
};

TEST_F(DeveloperKeysTest, NothingWithoutNumLockOrBelowLevelTen)
{
    for (const bool numLock : {false, true}) {
        m_keys.fake.setNumLock(numLock);
        // Closes one gate at a time: first Num Lock is off with a level of 1000, then Num Lock is
        // on with the level one too low. Each gate must therefore block the keys alone.
        g_devLevel = numLock ? kDevLevelKeys - 1 : 1000;
        for (const int32_t key : {VK_DELETE, int32_t('J'), int32_t('P'), VK_F4, int32_t('K')})
            EXPECT_TRUE(press(key)) << key;
        // F11 is tested through GameKeyHandler, the function that the last test also uses to set
        // the screenshot flag.
        EXPECT_TRUE(GameKeyHandler(WM_KEYDOWN, VK_F11));
    }
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(m_object->lFlagWord, 0u);
    EXPECT_EQ(_message::getInstance().queuedCount(kGameControlChannel), 0);
    EXPECT_FALSE(g_frameScreenshotSeriesRequested) << "F11 only in developer key mode";
}

// Both gates are open here, so false means that the key with these modifiers has no entry. With a
// gate closed, the same K returns true in the test above.
TEST_F(DeveloperKeysTest, KeysOutsideTheTableAreNotTaken)
{
    EXPECT_FALSE(press('K'));
    EXPECT_FALSE(press('J', kModifierShift));
    EXPECT_FALSE(press(VK_DELETE, kModifierCtrl));
    EXPECT_FALSE(press('P', kModifierAlt));
    EXPECT_FALSE(DeveloperKeys(WM_KEYUP, VK_DELETE));
    EXPECT_FALSE(DeveloperKeys(WM_SYSKEYDOWN, VK_DELETE));
    EXPECT_TRUE(calls().empty());
}

TEST_F(DeveloperKeysTest, DeleteDamagesTheObjectUnderTheCursorOnTheHost)
{
    struct Case {
        const char* what;
        uint32_t modifiers;
        uint16_t maxEnergy;
        uint16_t energyAfter;
    };
    // Worked through: 400 / 20 = 20 leaves 380, while 19 / 20 rounds down to 0 and leaves 19.
    const Case cases[] = {
        {"Delete takes all energy", 0, 400, 0},
        {"Shift+Delete takes a twentieth", kModifierShift, 400, 380},
        {"a twentieth below 1 does nothing", kModifierShift, 19, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_object->sMaxEnergy = c.maxEnergy;
        // Refilled for each case, since the first one leaves the object at 0.
        m_object->sEnergy = c.maxEnergy;
        EXPECT_TRUE(press(VK_DELETE, c.modifiers));
        EXPECT_EQ(m_object->sEnergy, c.energyAfter);
    }
}

TEST_F(DeveloperKeysTest, ObjectAndPartyKeysOnTheHost)
{
    struct Case {
        const char* what;
        int32_t key;
        uint32_t modifiers;
        uint16_t maxEnergy;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> resources = {
        "do_party_setResources 1 0 0 500 0", "do_party_setResources 2 0 0 500 0", "do_party_setResources 3 0 0 500 0",
        "do_party_setResources 4 0 0 500 0", "do_party_setResources 5 0 0 500 0", "do_party_setResources 6 0 0 500 0",
        "do_party_setResources 7 0 0 500 0", "do_party_setResources 8 0 0 500 0"};
    std::vector<std::string> shiftResources;
    for (int32_t party = 1; party <= 8; ++party)
        shiftResources.push_back("do_party_setResources " + std::to_string(party) + " 250 250 250 250");
    const Case cases[] = {
        {"F4", VK_F4, 0, 400, resources},
        {"Shift+F4", VK_F4, kModifierShift, 400, shiftResources},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedLog::clear();
        m_object->sMaxEnergy = c.maxEnergy;
        EXPECT_TRUE(press(c.key, c.modifiers));
        // Compares the whole list in order, so a missing party, a swapped one or an extra call
        // fails.
        EXPECT_EQ(calls(), c.expected);
    }
    // An empty buffer still holds its header, so this length means that no message was added.
    EXPECT_EQ(sent().length, kNetMsgHeaderSize) << "the host sends nothing";

    EXPECT_TRUE(press('J'));
    // J toggles bit 28 of the flag word: the first press sets it and the second clears it.
    EXPECT_EQ(m_object->lFlagWord, 1u << 28);
    EXPECT_TRUE(press('J'));
    EXPECT_EQ(m_object->lFlagWord, 0u);

    g_underCursor = nullptr;
    CapturedLog::clear();
    EXPECT_TRUE(press(VK_DELETE)) << "taken also over empty ground";
    EXPECT_TRUE(calls().empty());
}

TEST_F(DeveloperKeysTest, GameKeys)
{
    // Ctrl+arrows scroll by a screen and stay inside the map.
    EXPECT_TRUE(press(VK_RIGHT, kModifierCtrl));
    // One screen is 800 by 600: x goes from 1000 to 1800, then left over 1000 and 200 to a stop at
    // 0 instead of -600. Down and up take y to 1600 and back to 1000.
    EXPECT_EQ(g_viewX, 1800);
    EXPECT_TRUE(press(VK_DOWN, kModifierCtrl));
    EXPECT_EQ(g_viewY, 1600);
    EXPECT_TRUE(press(VK_LEFT, kModifierCtrl));
    EXPECT_TRUE(press(VK_LEFT, kModifierCtrl));
    EXPECT_TRUE(press(VK_LEFT, kModifierCtrl));
    EXPECT_EQ(g_viewX, 0);
    EXPECT_TRUE(press(VK_UP, kModifierCtrl));
    EXPECT_EQ(g_viewY, 1000);

    // P posts the pause command with the negated state; Shift+P asks for a single step.
    g_gamePaused = 0;
    EXPECT_TRUE(press('P'));
    // The press only queues the command. The listener can therefore be added afterwards and still
    // receive it, because delivery happens in dispatchAll.
    ASSERT_EQ(_message::getInstance().queuedCount(kGameControlChannel), 1);
    _message::getInstance().addListener(kGameControlChannel, recordControl);
    _message::getInstance().dispatchAll(kGameControlChannel);
    _message::getInstance().removeListener(kGameControlChannel, recordControl, nullptr);
    EXPECT_EQ(g_control, (std::vector<int32_t>{GCC_PAUSE, 1}));
    EXPECT_TRUE(press('P', kModifierShift));
    EXPECT_TRUE(g_singleStepRequest);

    // V steps the speed up, Shift+V down.
    const int16_t before = g_speedIndex;
    EXPECT_TRUE(press('V'));
    // The modulus covers a start at the last step, from which V wraps round to 0.
    EXPECT_EQ(g_speedIndex, (before + 1) % kSpeedStepCount);
    EXPECT_TRUE(press('V', kModifierShift));
    EXPECT_EQ(g_speedIndex, before);

    // Ctrl with numpad + and - change the font delta and say so.
    EXPECT_TRUE(press(VK_ADD, kModifierCtrl));
    EXPECT_TRUE(press(VK_ADD, kModifierCtrl));
    EXPECT_TRUE(press(VK_SUBTRACT, kModifierCtrl));
    EXPECT_EQ(g_contentStyle.fontDelta, 1);
    EXPECT_STREQ(g_gameTC.lineText(0), "fontdelta = 1");
    EXPECT_STREQ(g_gameTC.lineText(2), "fontdelta = 1");
}

TEST_F(DeveloperKeysTest, AClientSendsRequestsAndChangesNothingLocally)
{
    netmsgLayer().session().client = true;
    const int16_t speed = g_speedIndex;

    EXPECT_TRUE(press(VK_DELETE));
    EXPECT_TRUE(calls().empty()) << "the host does it";
    const NetMsgWriteBuffer& buffer = sent();
    // The first message starts right behind the buffer's header.
    const uint8_t* msg = buffer.bytes.data() + kNetMsgHeaderSize;
    NetMsg<NETMSG_DESTROYOBJECT> destroy;
    ASSERT_TRUE(netmsgRead(msg, buffer.length - kNetMsgHeaderSize, destroy));
    EXPECT_EQ(destroy.objNr, 7);
    EXPECT_EQ(destroy.uniqueId, 66007);

    // Drops the destroy request, so the speed request becomes the first message and is read at the
    // same offset.
    netmsgLayer().reset(NetStream::Immediate);
    EXPECT_TRUE(press('V', kModifierShift));
    EXPECT_EQ(g_speedIndex, speed);
    NetMsg<NETMSG_SETGAMESPEED> speedRequest;
    ASSERT_TRUE(netmsgRead(msg, sent().length - kNetMsgHeaderSize, speedRequest));
    // Shift+V travels as -1, a step down for the host to carry out, while the local index stays as
    // it was.
    EXPECT_EQ(speedRequest.speedFactor, -1.0f);
}

TEST_F(DeveloperKeysTest, TheGameKeyHandlerTakesEveryKeyMessage)
{
    for (const uint32_t message : {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP})
        EXPECT_TRUE(GameKeyHandler(message, 'Q')) << message;
    // Mouse messages are refused, which leaves them for other handlers.
    EXPECT_FALSE(GameKeyHandler(WM_MOUSEMOVE, 0));
    EXPECT_FALSE(GameKeyHandler(WM_LBUTTONDOWN, 0));

    EXPECT_TRUE(GameKeyHandler(WM_KEYDOWN, VK_F11));
    EXPECT_TRUE(g_frameScreenshotSeriesRequested);
}

}  // namespace
}  // namespace zq
