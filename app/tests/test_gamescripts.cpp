// The game-script test: every "<name>.script" of scriptif/tests/scripts runs on the game's script
// engine and what it reports (prints, "[CL]" log lines, dialogs, how it ended) must equal
// "<name>.expected" beside it (zqscript_lib/tests/scripttestharness.h; ZQ_SCRIPT_TEST_UPDATE=1
// rewrites the expected files). Options in comment lines besides the harness's own:
//   //@level <name>  the case runs on that sample level, started headless as the dedicated server
//                    starts it; without it, on a small world of squads (unit(n) below);
//   //@ticks <n>     the world moves n game frames of 40 ms before every script frame (1 on a
//                    level, 0 on the small world unless given);
//   //@role host|client  the machine plays that session role: after every frame the game messages
//                    it recorded are reported as the network log writes them ("net: " lines)
//                    and then dropped.
// On the small world, what the scripts post on bus channel 0 (the game-control commands) is
// delivered after every frame and reported as "bus 0: " and the payload's bytes in hex.
// The small world: unit(0..4) party 1's soldiers and unit(5) their commander, one squad led by
// unit(0); unit(6..8) party 2's soldiers, one squad led by unit(6); unit(9) a resource, unit(10) a
// station, unit(11) a hub, unit(12) a transporter, unit(13) a slave, unit(14) a builder. Its mouse
// stands at (321, 123) with the right button held; the sample's English texts are loaded; its
// display lists 1280 x 800 at 60 Hz in 32-bit colour and 1024 x 768 at 60 and 75 Hz in 16-bit
// colour; what scripts hand to the shell's key bindings is reported as "shell: bind " lines.
// The cases may call dbgsetvar(number, value) and the other console commands.
#include "app/tests/levelstartsupport.h"
#include "app/tests/sampleserver.h"
#include "app/tests/sampleservertest.h"
#include "behaviour/developer/devvariables.h"
#include "commands/gameshell.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgcatalogue.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/tests/fakeshell.h"
#include "gfx/display/displaymodeenumerator.h"
#include "commands/orders/groupcmdutils.h"
#include "objects/orders/cmdgroups.h"
#include "objects/placed/opstable.h"
#include "objects/tests/grouptestworld.h"
#include "scriptif/engines/gamescriptrows.h"
#include "scriptif/engines/scripteventlistener.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/engines/scriptsaveables.h"
#include "scriptif/tests/scriptunits.h"
#include "zqgen_lib/itemdb/idstring.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/itemdb/textitemdb.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqscript_lib/tests/scripttestharness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

namespace zq {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kGameFrameMs = 40;

fs::path casesFolder()
{
    return scriptTestFolder("ZQ_GAME_SCRIPT_TEST_DIR", fs::path(ZQ_SOURCE_DIR) / "scriptif" / "tests" / "scripts");
}

// The value of a "//@key value" line of the case; empty when it has none.
std::string caseOption(const ScriptTestCase& testCase, const char* key)
{
    std::ifstream in(testCase.script);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        std::string value;
        words >> word >> value;
        if (word == key)
            return value;
    }
    return {};
}

// Prints every message a write buffer of the program's layer holds as the network log writes it,
// then empties the buffer.
void reportRecordedMessages(NetStream stream)
{
    const NetMsgWriteBuffer& buffer = netmsgLayer().buffer(stream);
    for (int32_t at = kNetMsgHeaderSize; at < buffer.length;) {
        const int32_t length = netmsgMessageLength(buffer.bytes.data() + at, buffer.length - at);
        if (length <= 0)
            break;
        std::string line = netmsgFormatDump(buffer.bytes.data() + at, length);
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        std::printf("net: %s\n", line.c_str());
        at += length;
    }
    if (stream == NetStream::Scheduled)
        netmsgReset();
    else
        netmsgResetImm();
}

int32_t reportBusPost(int32_t channel, _datastream& payload, void*)
{
    std::string hex;
    char byte[4];
    for (int32_t i = 0; i < payload.getSize(); ++i) {
        std::snprintf(byte, sizeof byte, "%02X", payload.getData()[i]);
        hex += byte;
    }
    std::printf("bus %d: %s\n", int(channel), hex.c_str());
    return 0;
}

// The session role a case asks for ("//@role host|client"), set on the program's layer while it
// lives; the recorded messages are reported after every frame.
class CaseRole {
public:
    explicit CaseRole(const std::string& role)
    {
        NetSessionState& session = netmsgLayer().session();
        session.host = role == "host";
        session.client = role == "client";
        m_active = session.host || session.client;
        netmsgReset();
        netmsgResetImm();
    }
    ~CaseRole()
    {
        netmsgLayer().session().host = false;
        netmsgLayer().session().client = false;
        netmsgReset();
        netmsgResetImm();
    }
    void afterFrame() const
    {
        if (!m_active)
            return;
        reportRecordedMessages(NetStream::Scheduled);
        reportRecordedMessages(NetStream::Immediate);
    }

private:
    bool m_active = false;
};

// The game's engine with the test's commands, its thread listener attached.
std::unique_ptr<CScript> makeGameScript()
{
    auto script = std::make_unique<CScriptIG>();
    script->commands.add("unit", cmdScriptTestUnit, false);
    script->commands.add("dbgsetvar", findGameScriptCallback("dbgsetvar"), false);
    // The developer console's commands, which a level script reaches through the console script.
    for (const ScriptRowName& row : consoleCommandRows())
        script->commands.add(row.name, findGameScriptCallback(row.name), row.floatResult);
    attachScriptEventListener(*script);
    return script;
}

// The key bindings a small world's shell took since the last report, one line each.
void reportBoundKeys(test::FakeShell* shell, size_t& reported)
{
    if (!shell)
        return;
    for (; reported < shell->boundKeys.size(); ++reported)
        std::printf("shell: bind %s\n", shell->boundKeys[reported].c_str());
}

// Runs the cases that do (level) or do not (small world) name a level; moving the world ticks
// game frames before every script frame; the small world's shell reports its key bindings.
void checkCases(bool level, const std::function<void(int32_t ticks)>& moveWorld, test::FakeShell* shell = nullptr)
{
    const std::vector<ScriptTestCase> cases = scriptTestCases(casesFolder(), true);
    ASSERT_FALSE(cases.empty()) << "no scripts in " << casesFolder();
    for (const ScriptTestCase& testCase : cases) {
        const std::string levelName = caseOption(testCase, "//@level");
        if (levelName.empty() == level)
            continue;
        const std::string ticksText = caseOption(testCase, "//@ticks");
        const int32_t ticks = ticksText.empty() ? (level ? 1 : 0) : std::stoi(ticksText);
        const CaseRole role(caseOption(testCase, "//@role"));
        ScriptTestRunHooks hooks;
        hooks.makeScript = makeGameScript;
        hooks.beforeFrame = [&moveWorld, ticks](CScript&) { moveWorld(ticks); };
        size_t reportedKeys = shell ? shell->boundKeys.size() : 0;
        hooks.afterFrame = [&role, level, shell, &reportedKeys](CScript&) {
            if (!level)
                _message::getInstance().dispatchAll(0);
            role.afterFrame();
            reportBoundKeys(shell, reportedKeys);
        };
        scriptSaveables().clear();
        SetDevVariable(kDbgCommandListLog, 0);
        if (!level)
            _message::getInstance().addListener(0, reportBusPost);
        const std::string report = scriptTestRunCase(testCase, hooks);
        if (!level)
            _message::getInstance().removeListener(0, reportBusPost, nullptr);
        SetDevVariable(kDbgCommandListLog, 0);
        if (scriptTestUpdating()) {
            std::ofstream(testCase.expected, std::ios::binary) << report;
            continue;
        }
        EXPECT_EQ(report, scriptTestExpected(testCase)) << "script " << testCase.script;
    }
}

constexpr int16_t kResource = 30;
constexpr int16_t kStation = 31;
constexpr int16_t kTransporter = 32;
constexpr int16_t kBuildbot = 1;
constexpr int16_t kHub = 684;
constexpr int16_t kSlave = 687;

class GameScriptWorldTest : public test::GroupWorldTest {
protected:
    void SetUp() override
    {
        GroupWorldTest::SetUp();
        // The sine and cosine tables, as the program's start-up fills them.
        fillDirectionTables();
        test::TypeTable()
            .set(test::kSoldier, 98, {3})
            .set(test::kSoldier, 1, {300})
            .set(test::kMedic, 98, {3})
            .set(test::kMedic, 1, {100})
            .set(test::kMedic, 102, {1})
            .set(kResource, 1, {100})
            .set(kStation, 1, {100})
            .set(kStation, 453, {1})
            .set(kTransporter, 1, {100})
            .set(kBuildbot, 1, {100})
            .set(kHub, 1, {100})
            .set(kSlave, 1, {100})
            .load();
        world().setUpPools();
        world().createSectorGrids(4096, 4096);
        CIdString::build(names, {{"GROUP_HU_BUILDBOT", kBuildbot},
                                 {"GROUP_TEST_SOLDIER", test::kSoldier},
                                 {"GROUP_TEST_MEDIC", test::kMedic},
                                 {"GROUP_TEST_RESOURCE", kResource},
                                 {"GROUP_TEST_STATION", kStation},
                                 {"GROUP_TEST_TRANSPORTER", kTransporter},
                                 {"GROUP_CU_HUB", kHub},
                                 {"GROUP_CU_SLAVE", kSlave}});
        setObjectTypeNames(&names);
        installGameShell(&shell);
        shell.mouseX = 321;
        shell.mouseY = 123;
        shell.mouseButtons[1] = true;
        ASSERT_TRUE(CTextItemDb::parseTextFile((fs::path(ZQ_SOURCE_DIR) / "data/lng/en/tdb_general.txt").c_str(), g_tdb));
        using Mode = IDisplayModeSource::Mode;
        displaySource.adapterModes = {{Mode{0, 1280, 800, 60}, Mode{1, 1024, 768, 60}, Mode{1, 1024, 768, 75}}};
        ASSERT_EQ(displayModes.enumerate(), 1);
        DisplayModeEnumerator::setInstance(&displayModes);
        std::vector<_OBJECT*>& units = scriptTestUnits();
        units.clear();
        for (int16_t i = 0; i < 5; ++i)
            units.push_back(create(test::kSoldier, 1, int16_t(300 + 40 * i), 400));
        units.push_back(create(test::kMedic, 1, 300, 440));
        for (int16_t i = 0; i < 3; ++i)
            units.push_back(create(test::kSoldier, 2, int16_t(1200 + 40 * i), 1200));
        units.push_back(create(kResource, 0, 2000, 600));
        units.push_back(create(kStation, 1, 600, 600));
        units.push_back(create(kHub, 1, 700, 700));
        units.push_back(create(kTransporter, 1, 800, 400));
        units.push_back(create(kSlave, 1, 900, 400));
        units.push_back(create(kBuildbot, 1, 1000, 400));
        for (size_t i = 0; i < units.size(); ++i) {
            ASSERT_TRUE(units[i]) << i;
            units[i]->sOpsId = int32_t(100 + i);
        }
        const bool recording = std::exchange(g_cmdRecording, false);
        for (size_t i = 1; i < 6; ++i)
            appendToCmdGroup(units[i], units[0], false, false, false);
        for (size_t i = 7; i < 9; ++i)
            appendToCmdGroup(units[i], units[6], false, false, false);
        g_cmdRecording = recording;
    }
    void TearDown() override
    {
        DisplayModeEnumerator::setInstance(nullptr);
        g_tdb.clear();
        installGameShell(nullptr);
        setObjectTypeNames(nullptr);
        scriptTestUnits().clear();
        scriptSaveables().clear();
        GroupWorldTest::TearDown();
    }

    CIdString names;
    FakeDisplayModeSource displaySource;
    DisplayModeEnumeratorFrom displayModes{displaySource};
};

TEST_F(GameScriptWorldTest, CasesOnTheSmallWorldReportWhatTheyExpect)
{
    checkCases(false, [](int32_t) {}, &shell);
}

class GameScriptLevelTest : public test::SampleServerTest {};

TEST_F(GameScriptLevelTest, CasesOnTheSampleLevelReportWhatTheyExpect)
{
    bool any = false;
    for (const ScriptTestCase& testCase : scriptTestCases(casesFolder(), true))
        any = any || !caseOption(testCase, "//@level").empty();
    if (!any)
        GTEST_SKIP() << "no case names a level";
    // Each case starts its level anew in a fresh world.
    for (const ScriptTestCase& testCase : scriptTestCases(casesFolder(), true)) {
        const std::string levelName = caseOption(testCase, "//@level");
        if (levelName.empty())
            continue;
        CObjectWorld world;
        setObjectWorld(&world);
        setTypePointLookup(&TypeNamedPoints);
        ResetGameTickState();
        ResetGameFrameState();
        ResetGameTicks(0);
        CRandom random{7};
        setRandom(&random);
        const std::string file = "Levels\\" + levelName + ".ini";
        ASSERT_TRUE(StartLevelSteps(file.c_str(), levelName.c_str(), 1)) << levelName;
        ASSERT_EQ(g_gameState, 30) << levelName;
        const std::string ticksText = caseOption(testCase, "//@ticks");
        const int32_t ticks = ticksText.empty() ? 1 : std::stoi(ticksText);
        ScriptTestRunHooks hooks;
        hooks.makeScript = makeGameScript;
        hooks.beforeFrame = [ticks](CScript&) {
            for (int32_t i = 0; i < ticks; ++i)
                test::AdvanceGameFrame(kGameFrameMs);
        };
        SetDevVariable(kDbgCommandListLog, 0);
        const std::string report = scriptTestRunCase(testCase, hooks);
        SetDevVariable(kDbgCommandListLog, 0);
        if (scriptTestUpdating())
            std::ofstream(testCase.expected, std::ios::binary) << report;
        else
            EXPECT_EQ(report, scriptTestExpected(testCase)) << "script " << testCase.script;
        LeaveGame();
        routeServer().clear();
        world.deleteAllObjects();
        setObjectWorld(nullptr);
        setTypePointLookup(nullptr);
        setRandom(nullptr);
        ResetGameTicks(0);
        ResetGameTickState();
        ResetGameFrameState();
        scriptSaveables().clear();
    }
}

}  // namespace
}  // namespace zq
