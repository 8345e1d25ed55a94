// A save game of the sample level on the dedicated server's path: the level run N ticks, saved,
// loaded into the running level and run M ticks more gives, tick by tick, the record hashes of an
// uninterrupted run of N + M ticks, and the same state hashes (the save writer's blocks less the
// player's view, as the level-run tool prints them). The load into the running level reads no level data, prepares
// no object graphics and keeps the compiled game script; it compiles the menu screens' scripted
// actions again. A load mid-game gives back the resource networks and the party records as they
// were saved. A save made while the two squads fight, with shots in flight, loads with the shots
// flying on and gives the record hashes of an uninterrupted fight.
#include "app/control/appgameshell.h"
#include "app/control/buslisteners.h"
#include "app/control/gamecontrol.h"
#include "app/frame/gametick.h"
#include "app/frame/mainloop.h"
#include "app/frame/objecttick.h"
#include "app/level/leavegame.h"
#include "app/level/levelload.h"
#include "app/level/levelstart.h"
#include "app/scripts/directscript.h"
#include "app/scripts/gamescripts.h"
#include "app/scripts/scriptengineslot.h"
#include "app/startup/commandline.h"
#include "app/tests/apptestfolder.h"
#include "app/tests/levelstartsupport.h"
#include "app/tests/recordhash.h"
#include "app/tests/sampleserver.h"
#include "behaviour/economy/itemenablestates.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/economy/upgradequeue.h"
#include "behaviour/events/eventservice.h"
#include "behaviour/party/party.h"
#include "gui/manager/guihost.h"
#include "gui/manager/guimanager.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "commands/gameshell.h"
#include "map/level/levelcalls.h"
#include "map/savegame/savegame.h"
#include "map/savegame/savegameshell.h"
#include "movement/routeserver.h"
#include "objects/motion/moverequest.h"
#include "objects/placed/opsobjects.h"
#include "objects/queries/objectptrcallbacks.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/gametime.h"
#include "scriptif/classes/scriptvarsaveable.h"
#include "scriptif/engines/scriptsaveables.h"
#include "zqscript_lib/scriptthread.h"
#include "zqscript_lib/tests/scripttestharness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace zq;

namespace {

constexpr int32_t kTick = 40;
constexpr int32_t kTicksBefore = 300;
constexpr int32_t kTicksAfter = 500;
constexpr int32_t kHashEvery = 50;

std::string g_log;

void captureLog(const char* text)
{
    g_log += text;
}

uint64_t worldHash(CObjectWorld& world)
{
    uint64_t h = 0;
    forEachObjectPtr(&world.mainUsed, [&h](_OBJECT* object) {
        if (test::hashedRecord(*object))
            h = h * 31 + test::recordHash(*object);
        return 0;
    });
    return h;
}

// How a run is cut half-way: not at all, by the save game's own calls, or by the level's scripts
// (game::save under game::getNextAvailableSaveFilename's name, then game::load of it, through the
// game-control commands a player's save and load post).
enum class Split { None, Direct, Scripts };

// Runs a script text below the running game script, then serves the game-control commands it
// posted; answers what it printed.
std::string runLevelScriptText(const char* text)
{
    CScript script;
    CScript& game = shellScripts().game.engine();
    CScriptThread* parent = game.runningThread ? game.runningThread : game.threads.at(0);
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(CompileDirectScript(script, parent, text)) << text;
    RunDirectScript(script);
    _message& bus = _message::getInstance();
    bus.addListener(kGameControlChannelId, OnGameControlCommand);
    bus.dispatchAll(kGameControlChannelId);
    bus.removeListener(kGameControlChannelId, OnGameControlCommand, nullptr);
    std::string printed = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    return printed;
}

// The two placed squads sent across the map.
void sendSquads(CObjectWorld& world)
{
    const struct {
        int32_t opsId;
        int32_t tx, ty;
    } orders[] = {{4, 1400, 992}, {14, 640, 992}};
    for (const auto& order : orders) {
        forEachObjectPtr(&world.partyList, [&](_OBJECT* unit) {
            if (unit->sOpsId == order.opsId)
                do_obj_setMoveTarget(*unit, order.tx, 0, order.ty, 0, nullptr, nullptr);
            return 0;
        });
    }
}

// The networks (the log's lines: number, stock, party, members) and what the party records keep.
std::string economyText()
{
    std::ostringstream out;
    out << resNetworks().logText();
    for (int32_t i = 0; i < resNetworks().size(); ++i)
        if (const CResNetwork* network = resNetworks().network(i)) {
            out << "network " << i << ": capacity " << network->getCapacity() << " types";
            for (const _REFOBJ& ref : network->members.entries())
                if (const _OBJECT* member = getRefObject(ref))
                    out << " " << member->sGroup;
            out << "\n";
        }
    for (int32_t i = 0; i < kPartyRecordCount; ++i) {
        const _PARTY& party = g_parties[size_t(i)];
        out << "party " << i << ": main " << party.sMainNetwork << " flags " << party.lPartyFlags << " supply "
            << party.sSupply << "/" << party.sSupplyBound << " queue";
        for (int16_t item : party.upgradeQueue)
            out << " " << item;
        out << " states";
        for (size_t item = 0; item < party.itemStates.size(); ++item)
            if (party.itemStates[item])
                out << " " << item << "=" << party.itemStates[item];
        out << " restrictions " << party.buildingRestrictions.size() << "\n";
    }
    return out.str();
}

// The members that do not name the network that lists them ("network: object/type/its number").
std::string strayMembers()
{
    std::ostringstream out;
    for (int32_t i = 0; i < resNetworks().size(); ++i)
        if (const CResNetwork* network = resNetworks().network(i))
            for (const _REFOBJ& ref : network->members.entries())
                if (const _OBJECT* member = getRefObject(ref); member && member->sResNetIndex != i)
                    out << i << ": " << member->sObjNr << "/" << member->sGroup << "/" << member->sResNetIndex << " ";
    return out.str();
}

class SaveLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(test::PrepareLevelStart());
        InstallSaveGameShell();
        InstallAppGameShell();
        m_state = g_gameState;
        m_threadIds = CScriptThread::idCounter();
    }
    void TearDown() override
    {
        setLogOutputHook(nullptr);
        setSaveGameShell(nullptr);
        installGameShell(nullptr);
        ForgetCurrentMapName();
        ResetCommandLineValues();
        setLevelStartSteps(nullptr);
        setLevelRestartSteps(nullptr);
        g_gameState = m_state;
        test::ReleaseLevelStartResources();
    }

    // The hashes every kHashEvery ticks; saved and loaded after kTicksBefore when split.
    std::vector<uint64_t> run(bool split) { return run(split ? Split::Direct : Split::None); }
    std::vector<uint64_t> run(Split split)
    {
        std::vector<uint64_t> hashes;
        // Script thread ids count on in the process: each run numbers its threads alike.
        CScriptThread::restoreIdCounter(m_threadIds);
        // The game's generator is state a save keeps: each run starts it alike, as "-seed:" does.
        g_levelSeedSet = true;
        g_levelSeed = 11;
        CObjectWorld world;
        test::SampleRun sample(world);
        test::StartAsDedicatedServer();
        EXPECT_EQ(g_gameState, 30);
        sendSquads(world);
        for (int32_t tick = 1; tick <= kTicksBefore + kTicksAfter; ++tick) {
            if (split == Split::Direct && tick == kTicksBefore + 1) {
                EXPECT_TRUE(sm_saveGame("savegames\\determinism.sg", "half way"));
                g_log.clear();
                setLogOutputHook(&captureLog);
                EXPECT_TRUE(sm_loadGame("savegames\\determinism.sg"));
                setLogOutputHook(nullptr);
                m_loadLog = g_log;
                m_tickAfterLoad = lCurrentTick;
            }
            if (split == Split::Scripts && tick == kTicksBefore + 1) {
                m_savedAs = runLevelScriptText(
                    "string saveAs;\nsaveAs = game::getNextAvailableSaveFilename();\ngame::save(saveAs, \"half way\");\nprint(saveAs, \"\\n\");\n");
                m_savedAs.resize(std::min(m_savedAs.size(), m_savedAs.find('\n')));
                m_loadLog = runLevelScriptText(("game::load(\"" + m_savedAs + "\");").c_str());
                // game::load paused the level's script until the load was done: it runs on.
                m_gameScriptPaused = shellScripts().game.engine().runState == CScript::RS_PAUSED;
                m_tickAfterLoad = lCurrentTick;
            }
            test::AdvanceGameFrame(kTick);
            RunGameScripts();
            if (tick % kHashEvery == 0) {
                hashes.push_back(worldHash(world));
                m_stateHashes.push_back(sm_stateHash());
            }
        }
        sample.end();
        g_levelSeedSet = false;
        return hashes;
    }

    // The two Har squads made enemies and sent at each other (as in the sample battle); saved and
    // loaded at saveTick (none for 0). Answers the hashes every kHashEvery ticks; m_firstFlight is
    // the first tick from kFightFrom on that ends with shots in flight, m_shotsAtSave and
    // m_shotsAfterLoad count them around the load.
    std::vector<uint64_t> runFight(int32_t saveTick)
    {
        constexpr int32_t kFightFrom = 100;
        constexpr int32_t kFightTicks = 1000;
        std::vector<uint64_t> hashes;
        CScriptThread::restoreIdCounter(m_threadIds);
        CObjectWorld world;
        test::SampleRun sample(world);
        test::StartAsDedicatedServer();
        EXPECT_EQ(g_gameState, 30);
        g_partyRelations.setRelation(CPartyRelations::kHostile, 1, 2);
        const struct {
            int32_t opsId;
            int32_t tx, ty;
        } orders[] = {{4, 1000, 1400}, {14, 1250, 1400}};
        for (const auto& order : orders) {
            const _OBJECT* leader = findObjectByOpsId(order.opsId);
            if (!leader)
                continue;
            const float lx = leader->fSubX, ly = leader->fSubY;
            forEachObjectPtr(&world.partyList, [&](_OBJECT* unit) {
                if (unit->sOpsId == order.opsId)
                    do_obj_setMoveTarget(*unit, int32_t(float(order.tx) + unit->fSubX - lx), 0,
                                         int32_t(float(order.ty) + unit->fSubY - ly), 0, nullptr, nullptr);
                return 0;
            });
        }
        const auto shotsInFlight = [&world] {
            int32_t n = 0;
            forEachObjectPtr(&world.mainUsed, [&n](_OBJECT* o) {
                n += getTypeClass(o->sGroup) == 2 && !o->bDeleted;
                return 0;
            });
            return n;
        };
        m_firstFlight = 0;
        for (int32_t tick = 1; tick <= kFightTicks; ++tick) {
            if (tick == saveTick) {
                m_shotsAtSave = shotsInFlight();
                EXPECT_TRUE(sm_saveGame("savegames\\fight.sg", "mid fight"));
                EXPECT_TRUE(sm_loadGame("savegames\\fight.sg"));
                m_shotsAfterLoad = shotsInFlight();
            }
            test::AdvanceGameFrame(kTick);
            RunGameScripts();
            if (tick >= kFightFrom && m_firstFlight == 0 && shotsInFlight() > 0)
                m_firstFlight = tick + 1;
            if (tick % kHashEvery == 0)
                hashes.push_back(worldHash(world));
        }
        sample.end();
        return hashes;
    }

    test::GameFolder m_folder{true};
    int32_t m_firstFlight = 0;
    int32_t m_shotsAtSave = -1;
    int32_t m_shotsAfterLoad = -1;
    int16_t m_state = 0;
    uint32_t m_threadIds = 0;
    std::vector<uint64_t> m_stateHashes;
    std::string m_loadLog;
    std::string m_savedAs;
    bool m_gameScriptPaused = false;
    int32_t m_tickAfterLoad = -1;
};

TEST_F(SaveLoadTest, ALoadHalfWayGivesTheRecordHashesOfAnUninterruptedRun)
{
    const std::vector<uint64_t> straight = run(false);
    const std::vector<uint64_t> straightStates = std::move(m_stateHashes);
    m_stateHashes.clear();
    const std::vector<uint64_t> split = run(true);
    ASSERT_EQ(straight.size(), size_t((kTicksBefore + kTicksAfter) / kHashEvery));
    EXPECT_EQ(split, straight);
    EXPECT_EQ(m_stateHashes, straightStates);
    // The state moves on: no two of the straight run's hashes are the same.
    EXPECT_EQ(std::set<uint64_t>(straightStates.begin(), straightStates.end()).size(), straightStates.size());
}

TEST_F(SaveLoadTest, TheLevelScriptsSaveAndLoadGiveTheRecordHashesOfAnUninterruptedRun)
{
    // A save already there: the next free name follows it.
    m_folder.write("savegames/save000.sg", "taken");
    const std::vector<uint64_t> straight = run(Split::None);
    const std::vector<uint64_t> straightStates = std::move(m_stateHashes);
    m_stateHashes.clear();
    const std::vector<uint64_t> split = run(Split::Scripts);
    EXPECT_EQ(m_savedAs, "savegames/save001.sg");
    EXPECT_FALSE(m_gameScriptPaused);
    EXPECT_EQ(m_tickAfterLoad, kTicksBefore * kTick);
    EXPECT_EQ(split, straight);
    EXPECT_EQ(m_stateHashes, straightStates);
}

TEST_F(SaveLoadTest, ASaveMidFightLoadsWithItsShotsFlying)
{
    const std::vector<uint64_t> straight = runFight(0);
    const int32_t saveTick = m_firstFlight;
    ASSERT_GT(saveTick, 0) << "no shot flew";
    const std::vector<uint64_t> split = runFight(saveTick);
    EXPECT_GT(m_shotsAtSave, 0);
    EXPECT_EQ(m_shotsAfterLoad, m_shotsAtSave);
    EXPECT_EQ(split, straight);
}

// Whatever tick of the fight the save falls on, between two balancings of the processing lists or
// on one, the loaded run processes each object in the rhythm the uninterrupted run does: the
// idle objects one tick in 32, catching up what passed.
TEST_F(SaveLoadTest, ASaveOnAnyTickOfTheFightGivesTheRecordHashesOfAnUninterruptedFight)
{
    const std::vector<uint64_t> straight = runFight(0);
    const int32_t firstFlight = m_firstFlight;
    ASSERT_GT(firstFlight, 0) << "no shot flew";
    for (const int32_t after : {3, 11, 29, 61}) {
        const std::vector<uint64_t> split = runFight(firstFlight + after);
        EXPECT_EQ(split, straight) << "saved " << after << " ticks after the first shot";
    }
}

TEST_F(SaveLoadTest, ALoadIntoTheRunningLevelKeepsItsGroundGraphicsAndScript)
{
    run(true);
    EXPECT_EQ(m_tickAfterLoad, kTicksBefore * kTick);
    EXPECT_NE(m_loadLog.find("[levelload] level state"), std::string::npos) << m_loadLog;
    EXPECT_EQ(m_loadLog.find("[levelload] object graphics"), std::string::npos);
    EXPECT_EQ(m_loadLog.find("[levelload] game script"), std::string::npos);
    EXPECT_EQ(m_loadLog.find("reading level-data"), std::string::npos);
}

TEST_F(SaveLoadTest, ALoadMidGameRestoresTheNetworksAndThePartyRecords)
{
    constexpr int16_t kUpgrade = 1003;  // the sample's armour upgrade
    constexpr int16_t kLab = 1004;
    CScriptThread::restoreIdCounter(m_threadIds);
    CObjectWorld world;
    std::string saved, changed, loaded, stray;
    bool paid = false, repaid = false, savedOk = false, loadedOk = false, consistent = true;
    int16_t mainNetwork = -1;
    {
        // The run's standard output is captured: what it finds is checked after its end.
        test::SampleRun sample(world);
        test::StartAsDedicatedServer();
        for (int32_t tick = 0; tick < 100 && g_gameState == 30; ++tick)
            test::AdvanceGameFrame(kTick);
        mainNetwork = g_parties[1].sMainNetwork;
        // The run's party records were made empty: they get their item lists as the database's
        // load gives them.
        for (_PARTY& party : g_parties)
            party.itemStates.resize(g_itemDb.items.size());
        CResNetwork* main = resNetworks().network(mainNetwork);
        paid = main != nullptr;
        if (main)
            main->stock = _PRICE(377, 155, 12.5f, 3);
        AddUpgradeToQueue(g_parties[1], kUpgrade);
        setItemEnableState(kLab, 2, kItemStateEnabled);
        setItemEnableState(kUpgrade, 2, kItemStateAvailable);
        g_parties[2].buildingRestrictions = {19, 640, 320};
        saved = economyText();
        savedOk = sm_saveGame("savegames\\economy.sg", "economy");

        // Changed after the save: the load must undo all of it.
        CResNetwork* other = resNetworks().network(g_parties[2].sMainNetwork);
        repaid = other != nullptr;
        if (other)
            other->stock = _PRICE(1, 2, 3, 4);
        if (main)
            main->stock = _PRICE();
        RemoveUpgradeFromQueue(g_parties[1], kUpgrade);
        setItemEnableState(kLab, 2, kItemStateOff);
        g_parties[2].buildingRestrictions.clear();
        changed = economyText();

        loadedOk = sm_loadGame("savegames\\economy.sg");
        loaded = economyText();
        for (int32_t tick = 0; tick < 50; ++tick) {
            test::AdvanceGameFrame(kTick);
            if (consistent && !resNetworks().checkAll()) {
                consistent = false;
                stray = "tick " + std::to_string(tick) + ": " + strayMembers() + "\n" + economyText();
            }
        }
        sample.end();
    }
    EXPECT_NE(mainNetwork, -1) << "each base forms its party's main network";
    EXPECT_TRUE(paid && repaid) << saved;
    ASSERT_TRUE(savedOk);
    ASSERT_TRUE(loadedOk);
    EXPECT_NE(changed, saved);
    EXPECT_EQ(loaded, saved);
    EXPECT_TRUE(consistent) << "the networks stay consistent after the load: " << stray;
}

}  // namespace

namespace {

// A menu screen whose one button has a scripted action that cannot compile: each compile of the
// screens' actions says so once in the log.
const char* const kBrokenActionScreen = R"(panel screen {
  size 100% 100%
  position 0 0
  button broken {
    size 10 10
    position 0 0
    onMouseClick() { noSuchFunctionAnywhere(); }
  }
}
)";

// The host of a GUI that draws nothing: no engine, no pointer, no menu script.
class QuietGuiHost : public GuiHost {
public:
    CGfxEngine* engine() override { return nullptr; }
    int32_t pointerX() override { return 0; }
    int32_t pointerY() override { return 0; }
    int32_t frameMs() override { return 20; }
    int32_t screenWidth() override { return 800; }
    int32_t screenHeight() override { return 600; }
    void drawLoadingScreen() override {}
    CScriptThread* scriptParent() override { return nullptr; }
    const CTextItemDb* languageTexts() override { return nullptr; }
};

// A GUI manager over the quiet host while it lives.
struct QuietGui {
    QuietGui()
    {
        SetGuiHost(&host);
        g_guiManager = std::make_unique<GuiManager>(nullptr);
    }
    ~QuietGui()
    {
        g_guiManager.reset();
        SetGuiHost(nullptr);
    }
    QuietGui(const QuietGui&) = delete;
    QuietGui& operator=(const QuietGui&) = delete;
    QuietGuiHost host;
};

constexpr const char* kBrokenActionLine = "Error compiling scripted action for widget 'broken'";

size_t countOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

}  // namespace

// Loading a save compiles the menu screens' scripted actions again (against the script state the
// load restored), once; without a GUI manager (a dedicated server) nothing is compiled.
TEST_F(SaveLoadTest, ALoadCompilesTheMenuScreensScriptedActionsAgain)
{
    m_folder.write("GUI/loadtest.txt", kBrokenActionScreen);
    std::string withGui;
    {
        QuietGui gui;
        g_log.clear();
        setLogOutputHook(&captureLog);
        const bool loaded = g_guiManager->load("GUI\\loadtest.txt");
        setLogOutputHook(nullptr);
        ASSERT_TRUE(loaded);
        ASSERT_EQ(countOf(g_log, kBrokenActionLine), 1u) << g_log;
        run(true);
        withGui = m_loadLog;
    }
    EXPECT_EQ(countOf(withGui, kBrokenActionLine), 1u) << withGui;
    EXPECT_TRUE(withGui.find("[levelload] game state") < withGui.find(kBrokenActionLine)) << withGui;

    m_loadLog.clear();
    run(true);
    EXPECT_EQ(countOf(m_loadLog, kBrokenActionLine), 0u) << m_loadLog;
    EXPECT_NE(m_loadLog.find("[levelload] game state"), std::string::npos) << m_loadLog;
}

// The level script's object list, sector handle and saveable come back from a save game: the
// script's state is the saved one byte for byte, and a saveable made after the load takes over the
// stored value.
TEST_F(SaveLoadTest, ScriptListsSectorsAndSaveablesComeBackFromASaveGame)
{
    static constexpr const char* kCode =
        "olss l; objectsector sec; saveable keep; int phase;\n"
        "l.create(-2147483647);\n"
        "sec = ObjectSectors::getSector(2, 3, 1);\n"
        "keep = 42;\n"
        "thread::sleep(400);\n"
        "l.clear(); sec = 0; keep = 7; phase = 1;\n"
        "while (1) { thread::sleep(1000); }\n";
    CScriptThread::restoreIdCounter(m_threadIds);
    CObjectWorld world;
    std::string saved, changed, loaded, compileError;
    bool savedOk = false, loadedOk = false, claimed = false;
    int32_t claimedValue = 0, listed = 0;
    {
        test::SampleRun sample(world);
        test::StartAsDedicatedServer();
        CScriptEngineSlot& game = shellScripts().game;
        game.reset();
        game.setDirectCode(kCode);
        if (!game.compile() || !game.start(""))
            compileError = game.lastError();
        for (int32_t tick = 0; tick < 5 && compileError.empty(); ++tick) {
            test::AdvanceGameFrame(kTick);
            game.process(kTick);
        }
        saved = scriptTestSavedState(game.engine());
        listed = int32_t(saved.size());
        savedOk = sm_saveGame("savegames\\lists.sg", "lists");
        for (int32_t tick = 0; tick < 10; ++tick) {
            test::AdvanceGameFrame(kTick);
            game.process(kTick);
        }
        changed = scriptTestSavedState(game.engine());
        loadedOk = sm_loadGame("savegames\\lists.sg");
        loaded = scriptTestSavedState(game.engine());
        CScriptVarSaveable probe("keep");
        claimed = probe.loadStored();
        claimedValue = probe.getValue();
        sample.end();
    }
    ASSERT_EQ(compileError, "");
    EXPECT_GT(listed, 65540);
    EXPECT_TRUE(savedOk);
    EXPECT_TRUE(loadedOk);
    EXPECT_NE(changed, saved) << "the list, the sector and the saveable changed after the save";
    EXPECT_EQ(loaded, saved);
    EXPECT_TRUE(claimed);
    EXPECT_EQ(claimedValue, 42);
}
