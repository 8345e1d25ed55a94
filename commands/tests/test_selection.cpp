// The selection module: sets and squads selected together, rectangle selection and its sets, the
// messages a client sends and their numbers, adding to the selection, the host's answer dropping
// sets, the preselection cap, the host's mirrors, the input switch and squad forming.
#include "commands/input/selectioncalls.h"
#include "commands/input/selectionsets.h"
#include "commands/input/squadforming.h"

#include "commands/orders/groupcmdutils.h"
#include "commands/session/localparty.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgids.h"
#include "objects/interface/commandmenu.h"
#include "objects/orders/cmdgroups.h"
#include "objects/records/objext.h"
#include "objects/world/objectptrs.h"
#include "objects/tests/grouptestworld.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/littleendian.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zq;
using namespace zq::test;

namespace {

// The tests call the selection functions as a single game, as a host and as a client, and check
// three things: the marks on the objects, the sets and counter in the fixture's selection state,
// and the bytes written to the immediate stream. The functions share that state through a global
// pointer, which the fixture sets before each test and takes away afterwards. The role has to be
// chosen before the calls whose messages are checked. Reading the stream does not empty it, so
// messages add up over a test.
constexpr int16_t kClientSlot = 2;

class SelectionTest : public GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        setSelectionState(&state);
        m_savedParty = getLocalSlotParty();
        setLocalParty(1);
    }
    void TearDown() override
    {
        // The lock list belongs to the world and the state to this fixture, so both are let go
        // before the base class takes the world down. The local party is a global setting and gets
        // its saved value back.
        clearObjectPtrs(&world().lockList);
        setLocalParty(m_savedParty);
        setSelectionState(nullptr);
        GroupWorldTest::TearDown();
    }
    void clientSession()
    {
        beClient();
        // The slot, 2, differs from the local party, 1, so a message carrying the party in place
        // of the slot would fail the payload checks.
        layer.session().localSlot = kClientSlot;
    }
    _OBJECT* unit(int16_t x, int16_t y = 400, int16_t type = kSoldier)
    {
        _OBJECT* object = create(type, 1, x, y);
        object->bSelectable = 1;
        // A lock party of -1 means that no player holds the unit; the grouping test writes a slot
        // number here to make it held.
        object->sLockParty = -1;
        return object;
    }
    std::vector<_OBJECT*> squadOf(int32_t count, int16_t x)
    {
        // The first unit leads and the others are appended to its group, 20 apart: squadOf(3, 300)
        // stands at 300, 320 and 340. A count of 1 gives a unit without a group.
        std::vector<_OBJECT*> members{unit(x)};
        for (int32_t i = 1; i < count; ++i) {
            members.push_back(unit(int16_t(x + 20 * i)));
            appendToCmdGroup(members.back(), members.front(), true, true, true);
        }
        return members;
    }
    static std::vector<_OBJECT*> sorted(std::vector<_OBJECT*> objects)
    {
        // Sorting by address gives two lists of the same objects the same order, so the
        // comparisons do not depend on the order of selection.
        std::sort(objects.begin(), objects.end());
        return objects;
    }
    std::vector<_OBJECT*> selection() { return sorted(cui_collectSelected()); }
    // The immediate stream's messages as (opcode, bytes after the opcode).
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> immediate()
    {
        std::vector<std::pair<uint16_t, std::vector<uint8_t>>> out;
        const NetMsgWriteBuffer& b = layer.buffer(NetStream::Immediate);
        int32_t at = kNetMsgHeaderSize;
        // An opcode takes two bytes, so a shorter rest is not read. A length of zero or less ends
        // the walk, as the position would otherwise stop moving forward.
        while (at + 2 <= b.length) {
            const uint8_t* msg = b.bytes.data() + at;
            const int32_t length = netmsgMessageLength(msg, b.length - at);
            if (length <= 0)
                break;
            // The length counts the opcode, so the payload kept here is two bytes shorter than the
            // message.
            out.push_back({getLE16(msg), std::vector<uint8_t>(msg + 2, msg + length)});
            at += length;
        }
        return out;
    }
    // The number follows the two-byte player slot, in payload bytes 2 to 5. A preselection has its
    // object count there, so its payload must not be read with this.
    static int32_t numberOf(const std::vector<uint8_t>& payload) { return int32_t(getLE32(payload.data() + 2)); }

    CSelectionState state;
    int16_t m_savedParty = 0;
};

TEST_F(SelectionTest, ASquadIsSelectedWholeAndItsSetBringsItBack)
{
    const std::vector<_OBJECT*> squad = squadOf(4, 300);
    // A member other than the leader is picked, to show that any of them brings the whole squad.
    cui_selectObject(squad[2]);
    EXPECT_EQ(selection(), sorted(squad));
    ASSERT_EQ(state.sets.size(), 1u);
    EXPECT_EQ(state.sets[0].number, 1);
    for (const _OBJECT* member : squad) {
        EXPECT_EQ(member->bSelected, 1);
        EXPECT_TRUE(member->lObjAttribs4 & kAttr4InSelectionSet);
    }
    cui_deselectAll();
    EXPECT_TRUE(cui_collectSelected().empty());
    EXPECT_EQ(squad[0]->bSelected, 0);
    // The member leaves the squad; the set still selects the four together.
    releaseFromCmdGroup(squad[3]);
    // The squad now has three members without this one, so the four can come back through the set
    // alone. The counter at 2 shows that this selection took a number of its own.
    cui_selectObject(squad[3]);
    EXPECT_EQ(selection(), sorted(squad));
    EXPECT_EQ(state.counter, 2);
    EXPECT_EQ(getFirstSelectedObject(), cui_collectSelected().front());
    // A single game tells nobody.
    EXPECT_TRUE(immediate().empty());
}

TEST_F(SelectionTest, ARectangleMakesOneSetPerSquadAndOneOfTheRestWithOneNumber)
{
    const std::vector<_OBJECT*> squadA = squadOf(3, 300);
    _OBJECT* loose = unit(900);
    _OBJECT* loose2 = unit(950);
    // Two of the squad's three members are in the rectangle, yet its set holds all three. The
    // loose pair gets the second set under the same number, and the squad ends up selected because
    // its member comes first in the list.
    cui_rectSelect({squadA[0], squadA[1], loose, loose2});
    // The rectangle's sets (number 1), then the selection of the first object's set (number 2).
    ASSERT_EQ(state.sets.size(), 3u);
    EXPECT_EQ(state.sets[0].number, 1);
    EXPECT_EQ(state.sets[0].objects.size(), 3u);
    EXPECT_EQ(state.sets[1].number, 1);
    EXPECT_EQ(state.sets[1].objects.size(), 2u);
    EXPECT_EQ(state.sets[2].number, 2);
    EXPECT_EQ(selection(), sorted(squadA));
    EXPECT_TRUE(squadA[2]->lObjAttribs4 & kAttr4InSelectionSet);

    // Loose units alone: one set of them all, all selected.
    cui_deselectAll();
    // The earlier set still ties loose to loose2; without clearing it, selecting loose could bring
    // loose2 along.
    state.sets.clear();
    _OBJECT* other = unit(1200);
    cui_rectSelect({loose, other});
    EXPECT_EQ(selection(), sorted({loose, other}));
    // An empty rectangle selects nothing.
    cui_rectSelect({});
    EXPECT_TRUE(cui_collectSelected().empty());
}

TEST_F(SelectionTest, AClientsRectanglePreselectsThenRequestsAndNumbersFollowEachOther)
{
    clientSession();
    _OBJECT* a = unit(300);
    _OBJECT* b = unit(340);
    // Messages name an object by its host number, which a client's object has to carry; 17 and 18
    // are set by hand so that they can be recognised in the payload.
    a->sHostObjNr = 17;
    b->sHostObjNr = 18;
    cui_rectSelect({a, b});
    const auto messages = immediate();
    std::vector<uint16_t> opcodes;
    for (const auto& [op, payload] : messages)
        opcodes.push_back(op);
    EXPECT_EQ(opcodes, (std::vector<uint16_t>{NETMSG_CLIENTPRESELECT, NETMSG_ITIF_RECTSELECT, NETMSG_ITIF_DESELECT,
                                              NETMSG_CLIENTPRESELECT, NETMSG_SELECTOBJECT}));
    ASSERT_EQ(messages.size(), 5u);
    // 220: player, count, then {host number, unique id} per object: 6 n + 6 bytes with the opcode.
    const std::vector<uint8_t>& preselect = messages[0].second;
    ASSERT_EQ(preselect.size() + 2, 6u * 2 + 6);
    EXPECT_EQ(int16_t(getLE16(preselect.data())), kClientSlot);
    EXPECT_EQ(getLE16(preselect.data() + 2), 2);
    EXPECT_EQ(int16_t(getLE16(preselect.data() + 4)), 17);
    // The payload holds the slot at 0, the count at 2, and the first object's host number at 4 and
    // unique id at 6; the second object would start at 10.
    EXPECT_EQ(int32_t(getLE32(preselect.data() + 6)), a->lUniqueId);
    EXPECT_EQ(int16_t(getLE16(messages[1].second.data())), kClientSlot);
    // The rectangle request takes one number and the selection that follows it takes the next; the
    // deselection between them carries none.
    EXPECT_EQ(numberOf(messages[1].second) + 1, numberOf(messages[4].second));
    // 217 carries only the player.
    EXPECT_EQ(messages[2].second, (std::vector<uint8_t>{kClientSlot, 0}));
}

TEST_F(SelectionTest, DeselectingAllTellsTheSessionWithTheLocalSlot)
{
    beHost();
    _OBJECT* a = unit(300);
    cui_selectObject(a);
    cui_deselectAll();
    const auto messages = immediate();
    // The host writes just the selection and the deselection, without the preselection that a
    // client sends ahead.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].first, NETMSG_SELECTOBJECT);
    EXPECT_EQ(numberOf(messages[0].second), 1);
    EXPECT_EQ(messages[1].first, NETMSG_ITIF_DESELECT);
    EXPECT_EQ(messages[1].second, (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(a->bSelected, 0);
}

TEST_F(SelectionTest, GroupingSkipsWhatAnotherPlayerHoldsAndTheHostsAnswerDropsIt)
{
    clientSession();
    _OBJECT* mine = unit(300);
    cui_selectObject(mine);
    const std::vector<_OBJECT*> squad = squadOf(3, 600);
    squad[1]->sLockParty = 5;  // held by the player of slot 5
    // Grouping adds to the selection, so mine stays. Naming squad[0] brings squad[2] as well,
    // while squad[1] is passed over because slot 5 holds it.
    cui_groupObjects(squad[0]);
    EXPECT_EQ(selection(), sorted({mine, squad[0], squad[2]}));
    const auto messages = immediate();
    EXPECT_EQ(messages.back().first, NETMSG_GROUPOBJECTS);
    EXPECT_EQ(messages[messages.size() - 2].first, NETMSG_CLIENTPRESELECT);
    const int32_t groupNumber = numberOf(messages.back().second);
    EXPECT_EQ(groupNumber, 2);
    for (const _OBJECT* object : {mine, squad[0], squad[2]})
        EXPECT_TRUE(object->lObjAttribs4 & kAttr4InSelectionSet);

    // Meanwhile the host gave squad[2] to slot 5 as well: the answer drops the set and it.
    squad[2]->sLockParty = 5;
    // Dropping number 2 leaves set 1 in place. squad[0] loses its set mark but stays selected, as
    // no other player holds it; squad[2], now held by slot 5, is deselected.
    cui_dropSelectionSet(groupNumber);
    ASSERT_EQ(state.sets.size(), 1u);
    EXPECT_EQ(state.sets[0].number, 1);
    EXPECT_FALSE(squad[0]->lObjAttribs4 & kAttr4InSelectionSet);
    EXPECT_EQ(selection(), sorted({mine, squad[0]}));
    EXPECT_EQ(squad[2]->bSelected, 0);

    cui_clearSelectionSets();
    EXPECT_TRUE(state.sets.empty());
    EXPECT_EQ(state.counter, 0);
}

TEST_F(SelectionTest, APreselectionBeyondTheMessageLimitSendsTheFirst1364)
{
    clientSession();
    std::vector<_OBJECT*> many;
    // This makes 36 units more than one message takes, 1400 in all, in rows of 60: unit 61 stands
    // at 130, 130. Each host number is the unit's index, which shows later where the list was cut.
    for (int32_t i = 0; i < kMaxPreselectObjects + 36; ++i) {
        many.push_back(unit(int16_t(100 + i % 60 * 30), int16_t(100 + i / 60 * 30)));
        many.back()->sHostObjNr = int16_t(i);
    }
    // The hook is a lambda without captures, so it can reach the string only if that is static. A
    // static keeps its text between runs and is therefore cleared first.
    static std::string s_log;
    s_log.clear();
    setLogOutputHook([](const char* text) { s_log += text; });
    cui_preselectVector(many);
    setLogOutputHook(nullptr);
    EXPECT_NE(s_log.find("the first 1364 sent"), std::string::npos) << s_log;
    const auto messages = immediate();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, NETMSG_CLIENTPRESELECT);
    EXPECT_EQ(getLE16(messages[0].second.data() + 2), kMaxPreselectObjects);
    EXPECT_EQ(messages[0].second.size() + 2, size_t(6 * kMaxPreselectObjects + 6));
    // With 1364 objects the message has 6 * 1364 + 6 = 8190 bytes. The last entry starts at
    // payload byte 4 + 6 * 1363 = 8182 and holds host number 1363, so the list was cut at its end.
    EXPECT_EQ(int16_t(getLE16(messages[0].second.data() + 4 + 6 * (kMaxPreselectObjects - 1))),
              kMaxPreselectObjects - 1);
}

TEST_F(SelectionTest, TheHostsMirrorsTakePlayerSlotsOnly)
{
    beHost();
    _OBJECT* a = unit(300);
    _OBJECT* b = unit(340);
    _OBJECT* gone = unit(380);
    cui_setPlayerSelection(3, {a, b, gone});
    // Slot 8 has an entry in the array but is no player's slot, so the call leaves it empty; -1 is
    // turned away as well.
    cui_setPlayerSelection(8, {a});
    cui_setPlayerSelection(-1, {a});
    EXPECT_EQ(state.playerSelections[8].size(), 0);
    // The object is destroyed after it was mirrored, so loading and collecting have to leave it
    // out themselves.
    gone->bDestroyed = 1;
    cui_loadPlayerSelection(3);
    EXPECT_EQ(state.requestOpsIds, (std::set<int32_t>{a->sOpsId, b->sOpsId}));
    EXPECT_EQ(sorted(cui_collectRequestObjects()), sorted({a, b}));
    EXPECT_EQ(sorted(cui_collectAllPlayerSelections()), sorted({a, b}));
    // Loading a slot that is no player's still empties the request, so the ids loaded from slot 3
    // do not linger.
    cui_loadPlayerSelection(9);
    EXPECT_TRUE(state.requestOpsIds.empty());
    EXPECT_EQ(cui_joinSelection(8), nullptr);
    ASSERT_NE(cui_joinSelection(0), nullptr);
    cui_joinSelection(0)->add(a);
    cui_resetPlayerSelections();
    EXPECT_EQ(state.playerSelections[3].size(), 0);
    EXPECT_EQ(cui_joinSelection(0)->size(), 0);
}

TEST_F(SelectionTest, DisablingInputOnAClientDeselectsAndReleasesOnce)
{
    clientSession();
    _OBJECT* a = unit(300);
    cui_selectObject(a);
    state.pendingBuildingType = 44;
    // The selection above has already written messages, so the test counts from here: switching
    // off adds exactly one, the deselection.
    const size_t before = immediate().size();
    cui_enable(false);
    EXPECT_FALSE(cui_isEnabled());
    EXPECT_EQ(state.pendingBuildingType, 0);
    EXPECT_EQ(a->bSelected, 0);
    EXPECT_EQ(immediate().size(), before + 1);
    EXPECT_EQ(immediate().back().first, NETMSG_ITIF_DESELECT);
    cui_enable(false);  // already off: nothing more
    EXPECT_EQ(immediate().size(), before + 1);
    cui_enable(true);
    EXPECT_TRUE(cui_isEnabled());
    // A level set-up keeps the switch.
    state.reset();
    EXPECT_TRUE(cui_isEnabled());
}

TEST_F(SelectionTest, TheUpdatedOpsIdsTellAChange)
{
    _OBJECT* a = unit(300);
    EXPECT_FALSE(cui_updateSelectedOpsIds());
    cui_selectObject(a);
    // The call stores the ids it compares with, so it reports a change once; asked again with the
    // same selection, it returns false.
    EXPECT_TRUE(cui_updateSelectedOpsIds());
    EXPECT_FALSE(cui_updateSelectedOpsIds());
    EXPECT_EQ(cui_collectSelectedOpsIds(), std::vector<_OBJECT*>{a});
}

TEST_F(SelectionTest, FormingASquadOfLooseUnitsLedByTheFirst)
{
    _OBJECT* a = unit(300);
    _OBJECT* b = unit(340);
    _OBJECT* c = unit(380);
    // The list's order decides the leader: b comes first and leads, although a was created
    // earlier.
    cui_formSquad({b, a, c});
    EXPECT_EQ(squadBlockGetSize(b), 3);
    EXPECT_EQ(squadListOf(a), squadListOf(b));
    EXPECT_EQ(squadListFirst(squadListOf(b)), b);
    EXPECT_EQ(selection(), sorted({a, b, c}));
    EXPECT_FALSE(isJoinInProgress());
    const _OBJEXT* ext = objExtOf(b);
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->sFormationWidth, 2);  // value 1 of the soldier's column 31
    EXPECT_EQ(objExtGetAngle(ext), 90);
    for (const _OBJECT* object : {a, b, c})
        EXPECT_EQ(eventsOf(object).front(), 538);
}

TEST_F(SelectionTest, FormingFromTwoSquadsLeavesTheirOtherMembers)
{
    const std::vector<_OBJECT*> squadA = squadOf(3, 300);
    const std::vector<_OBJECT*> squadB = squadOf(3, 900);
    // Building the two squads may fire events too; they are thrown away so that each 538 found
    // below comes from the forming.
    firedEvents().clear();
    cui_formSquad({squadA[1], squadB[2]});
    // One member of each squad forms the new pair and two stay behind in each old squad. The event
    // reaches all six, those left behind included.
    EXPECT_EQ(squadBlockGetSize(squadA[1]), 2);
    EXPECT_EQ(squadListOf(squadA[1]), squadListOf(squadB[2]));
    EXPECT_EQ(squadBlockGetSize(squadA[0]), 2);
    EXPECT_EQ(squadListOf(squadA[0]), squadListOf(squadA[2]));
    EXPECT_EQ(squadBlockGetSize(squadB[0]), 2);
    for (const std::vector<_OBJECT*>* squad : {&squadA, &squadB})
        for (const _OBJECT* member : *squad) {
            const std::vector<int32_t> events = eventsOf(member);
            EXPECT_NE(std::find(events.begin(), events.end(), 538), events.end());
        }
}

TEST_F(SelectionTest, TheJoinFlagIsRestoredOnEveryPath)
{
    EXPECT_FALSE(isJoinInProgress());
    {
        CJoinInProgress outer;
        EXPECT_TRUE(isJoinInProgress());
        {
            // The inner guard ends while the outer one still lives, so it has to put back the
            // value it found; clearing the flag would end the outer join too early.
            CJoinInProgress inner;
            EXPECT_TRUE(isJoinInProgress());
        }
        EXPECT_TRUE(isJoinInProgress());
    }
    EXPECT_FALSE(isJoinInProgress());
    try {
        CJoinInProgress guard;
        // Unwinding destroys the guard before the handler is entered, so the flag is back to false
        // without any code in the catch block.
        throw 1;
    } catch (int) {
    }
    EXPECT_FALSE(isJoinInProgress());
}

TEST_F(SelectionTest, ARectangleInSquadModeFormsOneSquadAndAnEmptyOneNone)
{
    _OBJECT* a = unit(1000, 1000, kTank);
    _OBJECT* b = unit(1040, 1000, kTank);
    _OBJECT* c = unit(1080, 1000, kTank);
    TypeTable()
        .set(kTank, 98, {3})
        .set(kTank, 105, {1})
        .set(kTank, 445, {10})
        .load();
    // All three tanks lie outside this rectangle, so they stay without a squad for the second
    // call, whose rectangle holds them all.
    cui_formSquadInRect(3000, 3000, 3500, 3500);
    EXPECT_EQ(squadListOf(a), nullptr);
    cui_formSquadInRect(990, 990, 1200, 1200);
    EXPECT_EQ(squadBlockGetSize(a), 3);
    EXPECT_EQ(squadListOf(a), squadListOf(c));
    EXPECT_EQ(squadListFirst(squadListOf(a)), a);  // nearest to the first corner
    EXPECT_EQ(a->bSelected, 1);
    (void)b;
}

TEST_F(SelectionTest, JoiningTheSelectedSquadMovesTheSquadOver)
{
    const std::vector<_OBJECT*> mine = squadOf(2, 300);
    const std::vector<_OBJECT*> theirs = squadOf(3, 900);
    cui_selectObject(mine[0]);
    // The selection tells which squad moves and the argument which squad receives it, through any
    // of its members: 2 and 3 make 5, and mine[1] comes along with the selected squad.
    cui_joinSelectedSquad(theirs[1]);
    EXPECT_EQ(squadBlockGetSize(theirs[0]), 5);
    EXPECT_EQ(squadListOf(mine[1]), squadListOf(theirs[0]));
    EXPECT_FALSE(isJoinInProgress());
    // Nothing without a selection.
    cui_deselectAll();
    _OBJECT* loose = unit(2000);
    cui_joinSelectedSquad(loose);
    EXPECT_EQ(squadListOf(loose), nullptr);
}

}  // namespace

// The preferred target of the first selected squad (in opsid order) is a change of its own, and
// it puts the top-centred item in the marker pool; two selected objects take the menu's items away.
TEST_F(SelectionTest, ThePreferredTargetOfTheSelectionShowsAsTheTopItem)
{
    const std::vector<_OBJECT*> squad = squadOf(2, 300);
    _OBJECT* target = create(kSoldier, 2, 900, 400);
    cui_selectObject(squad.front());
    // This call uses up the change that selecting made, so the change reported after the next step
    // can come from the preferred target alone.
    EXPECT_TRUE(cui_updateSelectedOpsIds());
    EXPECT_EQ(cui_updateSelectionMarker(), nullptr);

    objExtSetPreferredTarget(getObjExt(squad.front()), target);
    EXPECT_TRUE(cui_updateSelectedOpsIds()) << "a new preferred target is a change";
    EXPECT_FALSE(cui_updateSelectedOpsIds());
    // The marker's value is the target's type, and the menu item takes it as its id; the target
    // itself is kept as a reference.
    EXPECT_EQ(state.markerValue, kSoldier);
    EXPECT_EQ(getRefObject(state.markerRef), target);

    _OBJECT* item = cui_updateSelectionMarker();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->sGroup, 98);
    EXPECT_EQ(readRecordView<int16_t>(*item, kMenuItemId), kSoldier);
    EXPECT_EQ(readRecordView<int16_t>(*item, kMenuItemKind), 1);
    EXPECT_EQ(item->sBoxWidth, 128);
    EXPECT_EQ(item->sBoxHeight, 96);
    EXPECT_EQ(item->bSelectable, 1);

    // With two selected opsids the items go.
    cui_groupObjects(unit(600));
    EXPECT_TRUE(cui_updateSelectedOpsIds());
    cui_updateSelectionInfo();
    EXPECT_TRUE(objectPtrsMembers(&world().markerUsed).empty());
}
