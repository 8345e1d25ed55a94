// The order keys as the key sets post them on the key-command channel, on a squad world: F and G
// run or defer an operating-mode set, a letter key runs the selected object's hotkey action, X
// scatters the selection round the last destination (a client asks the host); and a rectangle
// dragged with Ctrl held forms one squad of what it holds.
#include "app/frame/gameframe.h"
#include "app/frame/gametick.h"
#include "app/frame/gamewindow.h"
#include "app/input/mouse.h"
#include "app/input/selectionrect.h"
#include "app/view/viewposition.h"
#include "app/input/keycommands.h"
#include "behaviour/tests/squadtestworld.h"
#include "commands/gameshell.h"
#include "commands/input/interfacecommands.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgids.h"
#include "commands/input/selectioncalls.h"
#include "commands/session/localparty.h"
#include "gfx/tests/spritetest.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/locklist.h"
#include "objects/records/objext.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/messaging/messagebus.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace zq {
namespace {

using namespace zq::test;

constexpr int16_t kKeyChannel = 50;
constexpr int16_t kLetterType = 11;  // hotkey letter K
constexpr int16_t kModeType = 12;    // column 541 kind 1: switches its operating mode itself
constexpr int32_t kKeyF = 623;
constexpr int32_t kKeyG = 624;
constexpr int32_t kKeyX = 629;

std::vector<_OBJECT*> g_hotkeyRuns;
void recordHotkeyAction(_OBJECT* object)
{
    g_hotkeyRuns.push_back(object);
}

class KeyOrdersTest : public SquadWorldTest {
protected:
    void SetUp() override
    {
        SquadWorldTest::SetUp();
        const int32_t handler = handlerTable().add(HandlerKind::Request, &recordingRequestHandler, "recording");
        TypeTable()
            .set(kActionType, 98, {3})
            .set(kActionType, 1, {300})
            .set(kActionType, 362, {handler})
            .set(kActionType, 541, {3})
            .set(kActionType, 94, {kActionType})
            .set(kSoldier, 98, {3})
            .set(kSoldier, 1, {300})
            .set(kSoldier, 94, {kSoldier})
            .set(kSoldier, 105, {1})
            .set(kSoldier, 445, {6})
            .set(kLetterType, 98, {3})
            .set(kLetterType, 1, {300})
            .setText(kLetterType, 224, "K")
            .set(kModeType, 98, {3})
            .set(kModeType, 1, {300})
            .set(kModeType, 541, {1})
            .set(kModeType, 94, {kModeType})
            .set(kSettingsRow, 414, {1000})
            .load();
        installGameShell(&shell);
        m_party = getLocalParty();
        setLocalParty(1);
        resetInterfaceState();
        ResetKeyCommandState();
        g_hotkeyRuns.clear();
        g_modifierKeys = 0;
        for (_PARTY& party : g_parties)
            if (party.itemStates.size() > size_t(kModeType))
                party.itemStates[kModeType] = 2;
        _message::getInstance().addListener(kKeyChannel, OnKeyCommand);
    }
    void TearDown() override
    {
        _message::getInstance().removeListener(kKeyChannel, OnKeyCommand, nullptr);
        unlockAllObjects();
        g_modifierKeys = 0;
        resetInterfaceState();
        netmsgLayer().session() = NetSessionState{};
        netmsgLayer().reset(NetStream::Immediate);
        setLocalParty(m_party);
        installGameShell(nullptr);
        SquadWorldTest::TearDown();
    }

    static void press(int32_t code)
    {
        _message& bus = _message::getInstance();
        bus.postValues(kKeyChannel, code, 0);
        bus.dispatchAll(kKeyChannel);
    }
    static void select(const std::vector<_OBJECT*>& objects)
    {
        unlockAllObjects();
        for (_OBJECT* object : objects)
            lockObject(object);
    }
    // The destinations of the object's move commands, in order.
    std::vector<std::pair<int32_t, int32_t>> goals(const _OBJECT* object)
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const _GROUPCMD* cmd : commands(object))
            if (cmd->sCode == GROUPCMD_GO)
                out.emplace_back(cmd->lDestX, cmd->lDestY);
        return out;
    }

    int16_t m_party = 0;
};

// Squad mode: a rectangle dragged with Ctrl held makes the units inside it one squad led by the
// one nearest the drag's start (their old squads lose them); the same drag without Ctrl only
// selects and leaves the squads as they were.
TEST_F(KeyOrdersTest, ACtrlDragFormsOneSquadOfTheUnitsInTheRectangle)
{
    const auto units = [this] {
        std::vector<_OBJECT*> out;
        for (int16_t i = 0; i < 3; ++i) {
            out.push_back(create(kSoldier, 1, int16_t(300 + 40 * i), 400));
            out.back()->bSelectable = 1;
        }
        appendToCmdGroup(out[1], out[0], false, false, false);
        return out;
    };
    const int32_t viewX = g_viewX;
    const int32_t viewY = g_viewY;
    const int16_t mouseX = g_mouseX;
    const int16_t mouseY = g_mouseY;
    const auto drag = [](uint32_t modifiers) {
        g_viewX = 0;
        g_viewY = 0;
        g_mouseX = 250;
        g_mouseY = 330;
        RecordSelectionStart();
        BeginSelectionRect();
        g_mouseX = 420;
        g_mouseY = 440;
        g_modifierKeys = modifiers;
        EndSelectionRect();
        g_modifierKeys = 0;
    };
    ASSERT_EQ(g_gamePaused, 0);

    const std::vector<_OBJECT*> plain = units();
    drag(0);
    EXPECT_EQ(squadMembersOrSelf(plain[0]).size(), 2u);
    EXPECT_EQ(squadMembersOrSelf(plain[2]).size(), 1u);
    unlockAllObjects();
    world().deleteAllObjects();

    const std::vector<_OBJECT*> squadMode = units();
    drag(kModifierCtrlBinding);
    const std::vector<_OBJECT*> formed = squadMembersOrSelf(squadMode[2]);
    EXPECT_EQ(formed.size(), 3u);
    EXPECT_EQ(squadListOf(squadMode[0]), squadListOf(squadMode[2]));
    EXPECT_EQ(cui_collectSelected().size(), 3u) << "the new squad is selected";
    g_viewX = viewX;
    g_viewY = viewY;
    g_mouseX = mouseX;
    g_mouseY = mouseY;
}

// F and G: forward asks whether the set may switch now and switches it (request 30 with 1 for
// kind 3); reverse while the set must wait (request 80 answers 0 or 1) queues the seven-command
// program for the set instead.
TEST_F(KeyOrdersTest, FAndGSwitchAnOperatingModeSetOrDeferTheSwitch)
{
    using Asked = std::vector<std::pair<int32_t, int32_t>>;
    struct Case {
        int32_t key;
        bool reverse;
        int32_t answer;
        Asked asked;
        size_t commands;
    };
    const Case cases[] = {
        {kKeyF, true, 1, {{80, 3}}, 7},
        {kKeyG, true, 0, {{80, 4}}, 7},
        {kKeyF, true, 2, {{80, 3}, {81, 3}}, 0},  // must not wait, may not switch now
        {kKeyF, false, 1, {{81, 3}, {30, 1}}, 0},
        {kKeyG, false, 0, {{81, 4}, {30, 1}}, 0},
        {kKeyG, false, 2, {{81, 4}}, 0},
    };
    for (const Case& c : cases) {
        _OBJECT* unit = create(kActionType);
        select({unit});
        g_requestsAsked.clear();
        g_requestAnswer = RequestAnswer::integer(c.answer);
        g_modifierKeys = c.reverse ? kModifierOption : 0;
        press(c.key);
        EXPECT_EQ(g_requestsAsked, c.asked) << c.key << " " << c.reverse << " " << c.answer;
        const std::vector<const _GROUPCMD*> cmds = commands(unit);
        ASSERT_EQ(cmds.size(), c.commands) << c.key << " " << c.reverse << " " << c.answer;
        if (c.commands == 0)
            continue;
        // Wait, check, carry out the set, wait, check finished.
        EXPECT_EQ(cmds[1]->sCode, GROUPCMD_SQUADACTION_ISPOSSIBLE);
        EXPECT_EQ(cmds[3]->sCode, GROUPCMD_SQUADACTION);
        EXPECT_EQ(cmds[3]->sParams[0], c.key == kKeyF ? 3 : 4);
        EXPECT_EQ(cmds[5]->sCode, GROUPCMD_SQUADACTION_ISFINISHED);
    }

    // Nothing selected, or a foreign unit first: the keys do nothing.
    _OBJECT* foreign = create(kActionType, 2);
    for (const std::vector<_OBJECT*>& selection : {std::vector<_OBJECT*>{}, std::vector<_OBJECT*>{foreign}}) {
        select(selection);
        g_requestsAsked.clear();
        g_modifierKeys = kModifierOption;
        press(kKeyF);
        EXPECT_TRUE(g_requestsAsked.empty());
        EXPECT_TRUE(commands(foreign).empty());
    }
}

// F with the reverse modifier on a type that switches its mode itself queues the switch back (wait
// for the squad, then switch); pressing it again while that switch is still to come queues no
// second one.
TEST_F(KeyOrdersTest, AReverseModeSwitchIsQueuedOnce)
{
    _OBJECT* unit = create(kModeType);
    select({unit});
    g_modifierKeys = kModifierOption;
    press(kKeyF);
    const auto codes = [this](const _OBJECT* object) {
        std::vector<int16_t> out;
        for (const _GROUPCMD* cmd : commands(object))
            out.push_back(cmd->sCode);
        return out;
    };
    const std::vector<int16_t> queued = {GROUPCMD_WAITFORDISTANCE, GROUPCMD_WAITFOROTHERS, GROUPCMD_SWITCHALTMODE};
    EXPECT_EQ(codes(unit), queued);
    press(kKeyF);
    EXPECT_EQ(codes(unit), queued) << "one switch to come is enough";
}

// A letter key runs the hotkey action of the first selected object whose type carries that letter,
// with the click sound; a letter no selected type carries, or an object without an action, does
// nothing and plays nothing.
TEST_F(KeyOrdersTest, ALetterKeyRunsTheSelectedObjectsHotkeyAction)
{
    _OBJECT* plain = create(kSoldier);
    _OBJECT* lettered = create(kLetterType, 1, 340, 400);
    _OBJECT* other = create(kLetterType, 1, 380, 400);
    const int32_t action = handlerTable().add(HandlerKind::Draw, &recordHotkeyAction, "recordHotkeyAction");
    lettered->hClick = uint32_t(action);
    other->hClick = uint32_t(action);
    select({plain, lettered, other});
    LogCapture log;

    press(700 + ('J' - 'A'));
    EXPECT_TRUE(g_hotkeyRuns.empty());
    press(700 + ('K' - 'A'));
    EXPECT_EQ(g_hotkeyRuns, std::vector<_OBJECT*>{lettered}) << "only the first object of the letter";
    EXPECT_NE(log.text().find("play 1273"), std::string::npos) << log.text();

    // The first object of the letter has no action: nothing runs, no sound.
    lettered->hClick = 0;
    g_hotkeyRuns.clear();
    log.text().clear();
    press(700 + ('K' - 'A'));
    EXPECT_TRUE(g_hotkeyRuns.empty());
    EXPECT_EQ(log.text().find("play 1273"), std::string::npos) << log.text();
}

// X: nothing before a move gave the last destination; after it every selected object gets its own
// move to a point round that destination (within -64..63 on each axis), and pressing X again
// scatters round the same point.
TEST_F(KeyOrdersTest, XScattersTheSelectionRoundTheLastDestination)
{
    std::vector<_OBJECT*> units;
    for (int16_t i = 0; i < 4; ++i)
        units.push_back(create(kSoldier, 1, int16_t(300 + 40 * i), 400));
    select(units);
    press(kKeyX);
    for (_OBJECT* unit : units)
        EXPECT_TRUE(goals(unit).empty()) << "no destination yet";

    select({units[0]});
    ASSERT_EQ(ITIF_NewDestination(nullptr, 1000, 800, kItifExecute | kItifNoMarker), 0);
    ASSERT_FALSE(goals(units[0]).empty());

    select(units);
    for (int32_t round = 0; round < 2; ++round) {
        press(kKeyX);
        std::set<std::pair<int32_t, int32_t>> points;
        for (_OBJECT* unit : units) {
            const auto got = goals(unit);
            ASSERT_FALSE(got.empty());
            const auto [x, y] = got.back();
            EXPECT_GE(x, 1000 - 64);
            EXPECT_LT(x, 1000 + 64);
            EXPECT_GE(y, 800 - 64);
            EXPECT_LT(y, 800 + 64);
            points.insert(got.back());
        }
        EXPECT_GT(points.size(), 1u) << "each object has a point of its own";
    }
    EXPECT_TRUE(interfaceState().lastDestSet);
    EXPECT_EQ(interfaceState().lastDestX, 1000);
    EXPECT_EQ(interfaceState().lastDestY, 800);
}

// On a client X changes nothing locally: it asks the host to send the selection to the last
// destination (the host spreads several groups over the same square).
TEST_F(KeyOrdersTest, OnAClientXAsksTheHost)
{
    _OBJECT* a = create(kSoldier, 1, 300, 400);
    _OBJECT* b = create(kSoldier, 1, 340, 400);
    select({a});
    ASSERT_EQ(ITIF_NewDestination(nullptr, 0x300, 0x200, kItifExecute | kItifNoMarker), 0);
    const size_t before = commands(a).size();
    netmsgLayer().session().client = true;
    netmsgLayer().session().localSlot = 3;
    select({a, b});
    netmsgLayer().reset(NetStream::Immediate);
    press(kKeyX);
    EXPECT_EQ(commands(a).size(), before);
    EXPECT_TRUE(commands(b).empty());
    const NetMsgWriteBuffer& buffer = netmsgLayer().buffer(NetStream::Immediate);
    const std::vector<uint8_t> sent(buffer.bytes.begin() + kNetMsgHeaderSize, buffer.bytes.begin() + buffer.length);
    const std::vector<uint8_t> expected = {NETMSG_ITIF_NEWDESTINATION, 0, 3, 0, 0, 0, 0, 0, 0x00, 0x03, 0x00, 0x02};
    EXPECT_EQ(sent, expected);
}

}  // namespace
}  // namespace zq
