// The shell's key commands on the running sample level, sent through the key-command channel of
// the bus: the event-jump key visits the local party's game events, quick-select groups store and
// recall the selected object, the pick keys take the object under the cursor (the low-energy pick
// only when it is low), letter keys find the selected type's hotkey letter; the shell's object
// queries answer from the object store.
#include "app/control/buslisteners.h"
#include "app/frame/mainloop.h"
#include "app/input/keycommands.h"
#include "app/input/mouse.h"
#include "app/level/leavegame.h"
#include "app/level/levelstart.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/levelstartsupport.h"
#include "app/view/viewposition.h"
#include "gfx/tests/spritetest.h"
#include "behaviour/drawing/screengeometry.h"
#include "behaviour/party/party.h"
#include "commands/input/selectioncalls.h"
#include "commands/session/localparty.h"
#include "map/level/levelcalls.h"
#include "objects/interface/gameevents.h"
#include "objects/interface/objectcalls.h"
#include "objects/orders/cmdgroups.h"
#include "objects/orders/locklist.h"
#include "objects/records/objext.h"
#include "objects/queries/objectpicking.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/messaging/messagebus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace zq {
namespace {

constexpr int16_t kKeyChannel = 50;
constexpr int16_t kBuildbot = 1;

class ShellKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        ASSERT_NO_FATAL_FAILURE(test::PrepareLevelStart());
        setObjectWorld(&m_world);
        m_state = g_gameState;
        m_screen = {g_screenWidth, g_screenHeight};
        g_screenWidth = 800;
        g_screenHeight = 600;
        ResetKeyCommandState();
        g_quickSelect.clear();
        ASSERT_TRUE(StartLevelSteps("Levels\\skirmish1.ini", "Skirmish Valley", 1));
        ASSERT_EQ(getLocalParty(), 1);
        _message::getInstance().addListener(kKeyChannel, OnKeyCommand);
    }
    void TearDown() override
    {
        _message::getInstance().removeListener(kKeyChannel, OnKeyCommand, nullptr);
        unlockAllObjects();
        g_quickSelect.clear();
        ResetKeyCommandState();
        LeaveGame();
        m_world.deleteAllObjects();
        setObjectWorld(nullptr);
        ForgetCurrentMapName();
        g_gameState = m_state;
        g_screenWidth = m_screen[0];
        g_screenHeight = m_screen[1];
        for (_PARTY& party : g_parties)
            party = _PARTY{};
        test::ReleaseLevelStartResources();
    }

    // A key as the key sets post it, run when the frame dispatches the channel.
    // Makes the object seen by its own party and selectable, as the first fog pass and its entry
    // step leave it, and puts the view and the mouse over it.
    static void pointAt(_OBJECT* object)
    {
        object->partyVisibility[1] = 1;
        object->bSelectable = 1;
        ScreenRect rect;
        do_obj_getScreenRect(object, rect);
        g_viewX = std::max(0, rect.left - 100);
        g_viewY = std::max(0, rect.top - 100);
        g_mouseX = int16_t((rect.left + rect.right) / 2 - g_viewX);
        g_mouseY = int16_t((rect.top + rect.bottom) / 2 - g_viewY);
        ASSERT_EQ(pickObjectAt(g_viewX + g_mouseX, g_viewY + g_mouseY, 1), object);
    }

    static void press(int32_t code)
    {
        _message& bus = _message::getInstance();
        bus.postValues(kKeyChannel, code, 0);
        bus.dispatchAll(kKeyChannel);
    }
    // The live objects of a party and type, in pool order.
    std::vector<_OBJECT*> objectsOf(int16_t party, int16_t type)
    {
        std::vector<_OBJECT*> found;
        for (_OBJECT* object : objectPtrsMembers(&m_world.mainUsed))
            if (object->sParty == party && object->sGroup == type && !object->bDeleted)
                found.push_back(object);
        return found;
    }
    // Where CenterViewOn puts the view for a map point.
    static std::array<int32_t, 2> centredView(int32_t x, int32_t y)
    {
        return {std::clamp(x - 400, 0, g_mapPixelSize.width - 800), std::clamp(y - 300, 0, g_mapPixelSize.height - 600)};
    }
    static std::array<int32_t, 2> view() { return {g_viewX, g_viewY}; }

    CObjectWorld m_world;
    test::GameFolder m_folder{true};
    int16_t m_state = 0;
    std::array<int32_t, 2> m_screen{};
};

TEST_F(ShellKeysTest, TheEventJumpKeyVisitsTheLocalPartysGameEventsInTurn)
{
    const std::vector<_OBJECT*> bots = objectsOf(1, kBuildbot);
    ASSERT_FALSE(bots.empty());
    _OBJECT* bot = bots.front();
    ASSERT_GT(bot->sOpsId, 0);
    addGameEventForOpsId(kGameEventConstructionDone, bot->sOpsId, 1, 0);
    addGameEvent(kGameEventResearchDone, 0, 2, 100, 100);  // another party's: not kept here
    addGameEvent(kGameEventProductLeft, 0, 1, 1500, 1400);
    ASSERT_EQ(gameEventCount(), 2);

    g_viewX = 0;
    g_viewY = 0;
    press(607);
    EXPECT_EQ(view(), centredView(int32_t(objectMapX(*bot)), int32_t(objectMapY(*bot))));
    press(607);
    EXPECT_EQ(view(), centredView(1500, 1400));
    press(607);  // round again
    EXPECT_EQ(view(), centredView(int32_t(objectMapX(*bot)), int32_t(objectMapY(*bot))));

    // An event whose object is gone takes its turn without moving the view.
    m_world.opsIds.erase(bot->sOpsId, bot);
    g_viewX = 7;
    press(607);
    press(607);
    EXPECT_EQ(view(), centredView(1500, 1400));
}

TEST_F(ShellKeysTest, AQuickSelectGroupStoresAndRecallsTheSelectedObject)
{
    const std::vector<_OBJECT*> bots = objectsOf(1, kBuildbot);
    ASSERT_GE(bots.size(), 2u);
    ASSERT_EQ(ITIF_SelectObject(bots[0], 0, 2), 1);
    ASSERT_EQ(getFirstSelectedObject(), bots[0]);
    press(673);  // store as group 3
    EXPECT_EQ(cui_getQsFirstOpsId(3), bots[0]->sOpsId);

    ITIF_SelectObject(bots[1], 0, 2);
    ASSERT_EQ(getFirstSelectedObject(), bots[1]);
    press(683);  // recall group 3
    EXPECT_EQ(getFirstSelectedObject(), bots[0]);
    const std::vector<_OBJECT*> selected = cui_collectSelected();
    EXPECT_NE(std::find(selected.begin(), selected.end(), bots[0]), selected.end());
    EXPECT_EQ(std::find(selected.begin(), selected.end(), bots[1]), selected.end());

    // An empty group recalls nothing; a group whose object is gone neither.
    press(689);
    EXPECT_EQ(getFirstSelectedObject(), bots[0]);
    ITIF_SelectObject(bots[1], 0, 2);
    bots[0]->bDeleted = 1;
    press(683);
    EXPECT_EQ(getFirstSelectedObject(), bots[1]);
}

// Key 625 selects the object under the cursor; key 628 selects it (or the low members of its squad)
// only at 60 % of its maximum energy or less. Both pick as the map view does, through the object
// picking of the running level; nothing under the cursor selects nothing.
TEST_F(ShellKeysTest, ThePickKeysTakeTheObjectUnderTheCursor)
{
    const std::vector<_OBJECT*> bots = objectsOf(1, kBuildbot);
    ASSERT_FALSE(bots.empty());
    _OBJECT* bot = bots.front();
    const int16_t mouseX = g_mouseX;
    const int16_t mouseY = g_mouseY;
    ASSERT_NO_FATAL_FAILURE(pointAt(bot));
    const auto selected = [] { return cui_collectSelected(); };
    const auto holds = [](const std::vector<_OBJECT*>& objects, const _OBJECT* object) {
        return std::find(objects.begin(), objects.end(), object) != objects.end();
    };

    unlockAllObjects();
    press(625);
    EXPECT_TRUE(holds(selected(), bot));

    const uint16_t full = bot->sEnergy;
    ASSERT_EQ(full, 300);
    const struct {
        uint16_t energy;
        bool taken;
    } cases[] = {{300, false}, {181, false}, {180, true}, {20, true}};
    for (const auto& c : cases) {
        unlockAllObjects();
        bot->sEnergy = c.energy;
        press(628);
        EXPECT_EQ(holds(selected(), bot), c.taken) << "energy " << c.energy;
    }
    bot->sEnergy = full;

    // Nothing under the cursor: neither key selects anything.
    unlockAllObjects();
    g_viewX = 0;
    g_viewY = 0;
    g_mouseX = 2;
    g_mouseY = 2;
    ASSERT_EQ(pickObjectAt(g_mouseX, g_mouseY, 1), nullptr);
    press(625);
    press(628);
    EXPECT_TRUE(selected().empty());
    g_mouseX = mouseX;
    g_mouseY = mouseY;
}

// Key 625 makes the object under the cursor leave its squad and lead one of its own; key 628 makes
// the wounded members of the squad under the cursor (60 % of their energy or less) one squad, the
// healthy ones staying where they were. Both select the new squad.
TEST_F(ShellKeysTest, ThePickKeysFormASquadOfTheChosenUnits)
{
    const std::vector<_OBJECT*> bots = objectsOf(1, kBuildbot);
    ASSERT_FALSE(bots.empty());
    _OBJECT* bot = bots.front();
    std::vector<_OBJECT*> mates;
    for (_OBJECT* object : objectPtrsMembers(&m_world.mainUsed))
        if (object != bot && object->sParty == 1 && objectClass(object) == 3 && !object->bDeleted &&
            squadMembersOrSelf(object).size() == 1 && mates.size() < 2)
            mates.push_back(object);
    ASSERT_EQ(mates.size(), 2u);
    const int16_t mouseX = g_mouseX;
    const int16_t mouseY = g_mouseY;
    ASSERT_NO_FATAL_FAILURE(pointAt(bot));
    const auto regroup = [&] {
        for (_OBJECT* object : {bot, mates[0], mates[1]})
            releaseFromCmdGroup(object);
        for (_OBJECT* mate : mates)
            appendToCmdGroup(mate, bot, false, false, false);
        ASSERT_EQ(squadMembersOrSelf(bot).size(), 3u);
    };
    const auto selected = [] {
        std::vector<_OBJECT*> list = cui_collectSelected();
        std::sort(list.begin(), list.end());
        return list;
    };
    const auto sorted = [](std::vector<_OBJECT*> list) {
        std::sort(list.begin(), list.end());
        return list;
    };

    regroup();
    unlockAllObjects();
    press(625);
    EXPECT_EQ(squadMembersOrSelf(bot).size(), 1u) << "the leader left its squad";
    EXPECT_EQ(sorted(squadMembersOrSelf(mates[0])), sorted(mates));
    EXPECT_EQ(selected(), std::vector<_OBJECT*>{bot});

    regroup();
    unlockAllObjects();
    const uint16_t full = bot->sEnergy;
    bot->sEnergy = uint16_t(full / 2);
    const uint16_t mateFull = mates[0]->sEnergy;
    mates[0]->sEnergy = 1;
    press(628);
    EXPECT_EQ(sorted(squadMembersOrSelf(bot)), sorted({bot, mates[0]}));
    EXPECT_EQ(squadMembersOrSelf(mates[1]).size(), 1u) << "the healthy member stays out";
    EXPECT_EQ(selected(), sorted({bot, mates[0]}));
    bot->sEnergy = full;
    mates[0]->sEnergy = mateFull;
    g_mouseX = mouseX;
    g_mouseY = mouseY;
}

TEST_F(ShellKeysTest, TheShellsObjectQueriesAnswerFromTheObjectStore)
{
    const std::vector<_OBJECT*> bots = objectsOf(1, kBuildbot);
    ASSERT_FALSE(bots.empty());
    _OBJECT* bot = bots.front();
    EXPECT_EQ(objectUid(bot), bot->lUniqueId);
    EXPECT_EQ(objectParty(bot), 1);
    EXPECT_EQ(objectType(bot), kBuildbot);
    EXPECT_EQ(objectClass(bot), 3);
    EXPECT_EQ(objectTypeFlags(bot), getTypeObjectFlags(kBuildbot));
    EXPECT_FLOAT_EQ(objectMaxEnergy(bot), 300.0f);
    EXPECT_FLOAT_EQ(objectEnergy(bot), float(bot->sEnergy));
    EXPECT_EQ(objectHotkeyLetter(bot), 'B');
    EXPECT_EQ(objectTypeValue(bot, 98, 0), 3);
    const ObjectAnchor at = objectAnchor(bot);
    EXPECT_EQ(at.x, int32_t(objectMapX(*bot)));
    EXPECT_EQ(at.y, int32_t(objectMapY(*bot)));
    EXPECT_EQ(objectByUid(bot->lUniqueId), bot);
    EXPECT_EQ(objectByUid(-1), nullptr);
    EXPECT_EQ(objectByUid(0x7ffffff0), nullptr);
    // No object: the answers of none.
    EXPECT_EQ(objectUid(nullptr), -1);
    EXPECT_EQ(objectParty(nullptr), 0);
    EXPECT_EQ(objectHotkeyLetter(nullptr), 0);
}

// The sample's build bot carries the letter B: with a hotkey action (its click handler) B runs it
// after the click sound; without one, and for a letter no selected type carries, nothing happens.
TEST_F(ShellKeysTest, ALetterKeyRunsTheSelectedTypesHotkeyAction)
{
    const std::vector<_OBJECT*> bots = objectsOf(1, kBuildbot);
    ASSERT_FALSE(bots.empty());
    _OBJECT* bot = bots.front();
    ITIF_SelectObject(bot, 0, 2);
    static std::vector<_OBJECT*> s_ran;
    s_ran.clear();
    const int32_t action =
        handlerTable().add(HandlerKind::Draw, +[](_OBJECT* object) { s_ran.push_back(object); }, "testHotkeyAction");
    test::LogCapture log;
    press(700 + ('B' - 'A'));
    EXPECT_TRUE(s_ran.empty());
    EXPECT_EQ(log.text().find("CSoundEngine::play 1273"), std::string::npos) << "no action, no sound";

    bot->hClick = uint32_t(action);
    press(700 + ('H' - 'A'));  // no selected type has the letter H
    EXPECT_TRUE(s_ran.empty());
    EXPECT_EQ(log.text().find("CSoundEngine::play 1273"), std::string::npos) << log.text();
    press(700 + ('B' - 'A'));
    EXPECT_EQ(s_ran, std::vector<_OBJECT*>{bot});
    EXPECT_NE(log.text().find("CSoundEngine::play 1273"), std::string::npos) << log.text();
    bot->hClick = 0;
}

}  // namespace
}  // namespace zq
