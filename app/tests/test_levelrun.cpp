// The level-run tool as a process on a copy of the sample game folder: its lines repeat for one
// seed and differ for another, a save and load half way changes none of them, bad input ends with
// one line naming the file, and the dedicated server's "statehash" answer is the tool's value.

#include "app/tests/apptestfolder.h"
#include "app/tests/gameonxvfb.h"
#include "app/server/levelrun.h"
#include "platform/files/ini.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(ZQ_LEVELRUN)

namespace fs = std::filesystem;

namespace {

struct ToolLines {
    int exitCode = -1;
    std::vector<std::string> lines;
    std::string err;
};

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The hash of a tool line ("tick ... hash <16 digits>").
std::string hashOf(const std::string& line)
{
    const size_t at = line.rfind(" hash ");
    return at == std::string::npos ? std::string() : line.substr(at + 6);
}

class LevelRunTest : public ::testing::Test {
protected:
    LevelRunTest()
    {
        static int runs = 0;
        const int port = 20000 + (int(getpid()) * 137 + runs++ * 19) % 30000;
        zq::platform::iniWriteString((m_folder.root() / "Brimel.ini").string(), "MultiPlayer", "portUdp",
                                     std::to_string(port).c_str());
    }

    fs::path base() const { return m_folder.root() / ".."; }

    ToolLines levelrun(const std::string& arguments)
    {
        const std::string command = std::string("exec '") + ZQ_LEVELRUN + "' -gamedir:'" + m_folder.root().string() +
                                    "' " + arguments + " >'" + (base() / "run.txt").string() + "' 2>'" +
                                    (base() / "runerr.txt").string() + "' </dev/null";
        const int status = std::system(command.c_str());
        ToolLines run;
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.lines = linesOf(m_folder.read("../run.txt"));
        run.err = m_folder.read("../runerr.txt");
        return run;
    }

    // Waits until the file's text holds the pattern; the first match, or empty at the deadline.
    std::smatch waitFor(const char* relative, const std::regex& pattern, std::string& text)
    {
        std::smatch match;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline) {
            text = m_folder.read(relative);
            if (std::regex_search(text, match, pattern))
                return match;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

    zq::test::GameFolder m_folder{true};
};

TEST_F(LevelRunTest, OneSeedRepeatsItsLinesAndAnotherSeedDiffers)
{
    const ToolLines first = levelrun("-level:skirmish1 -ticks:2000 -seed:7 -every:250");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(first.lines.size(), 8u) << first.err;
    const std::regex line("tick (\\d+) objects( \\d+){9} hash [0-9a-f]{16}");
    for (size_t i = 0; i < first.lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(first.lines[i], match, line)) << first.lines[i];
        EXPECT_EQ(std::stoi(match[1]), int(250 * (i + 1)));
    }
    EXPECT_EQ(first.err, "");

    const ToolLines again = levelrun("-level:skirmish1 -ticks:2000 -seed:7 -every:250");
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.lines, first.lines);

    // Every object the level makes draws from the generator: another seed is another state from
    // the first tick on, with the same objects.
    const ToolLines other = levelrun("-level:skirmish1 -ticks:2000 -seed:8 -every:250");
    EXPECT_EQ(other.exitCode, 0) << other.err;
    ASSERT_EQ(other.lines.size(), first.lines.size());
    for (size_t i = 0; i < first.lines.size(); ++i) {
        EXPECT_NE(hashOf(other.lines[i]), hashOf(first.lines[i])) << other.lines[i];
        EXPECT_EQ(other.lines[i].substr(0, other.lines[i].rfind(" hash ")),
                  first.lines[i].substr(0, first.lines[i].rfind(" hash ")));
    }
}

TEST_F(LevelRunTest, ASaveAndLoadHalfWayGivesTheLinesOfTheRunWithoutIt)
{
    const ToolLines straight = levelrun("-level:skirmish1 -ticks:1000 -seed:3 -every:100");
    const ToolLines reloaded = levelrun("-level:skirmish1 -ticks:1000 -seed:3 -every:100 -reload:500");
    ASSERT_EQ(straight.exitCode, 0) << straight.err;
    ASSERT_EQ(reloaded.exitCode, 0) << reloaded.err;
    ASSERT_EQ(straight.lines.size(), 10u);
    EXPECT_EQ(reloaded.lines, straight.lines);
    // The save the reload wrote is gone again.
    EXPECT_FALSE(m_folder.exists("savegames/levelrun.sg"));
}

// A level script line the compiler cannot read, appended to the script: its line number.
int appendBadScriptLine(const fs::path& script)
{
    std::ifstream in(script, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    int lines = int(std::count(text.begin(), text.end(), '\n'));
    std::ofstream out(script, std::ios::binary | std::ios::app);
    if (!text.empty() && text.back() != '\n') {
        out << "\n";
        ++lines;
    }
    out << "}\n";
    return lines + 1;
}

// Twin runs: each sample level with the computer player on (developer variable 544, set as the
// level script begins) against itself unbroken, saved and loaded at ticks in the first steps (its
// estimates under way: a path request's probe, the threads made and ended), right after the first
// orders (routes pending), while the builders build, when the phases spread and in the fights. The
// tool compares every tick's state block by block with the unbroken run beside it. Seed 5 reloads
// where a line shot's target set holds a deleted target (tick 900) and where the processing lists'
// order decides which of two shooters scores a target first (tick 1413).
TEST_F(LevelRunTest, TwinRunsWithReloadsAgreeWithTheUnbrokenRunAtEveryTick)
{
    const struct {
        const char* level;
        int seed;
        const char* reloads;
        int ticks;
    } cases[] = {
        // The estimates, routes pending, the barrack's construction, the march, the phase spread
        // at 20 s, the first shots.
        {"skirmish1", 7, "1,2,3,5,8,20,40,260,379,500,501,700,760", 800},
        {"skirmish1", 5, "900,1413", 1500},
        // The cult's fight on sight from the start.
        {"skirmish2", 7, "2,5,40,150,300,380", 400},
    };
    for (const char* level : {"skirmish1", "skirmish2"}) {
        const std::string script = std::string("Levels/") + level + ".script";
        std::string text = m_folder.read(script);
        const std::string main = "function main()\n{\n";
        const size_t at = text.find(main);
        ASSERT_NE(at, std::string::npos);
        text.insert(at + main.size(), "    dbgsetvar(544, 1);\n");
        m_folder.write(script, text);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " seed " + std::to_string(c.seed));
        const ToolLines twin = levelrun(std::string("-level:") + c.level + " -seed:" + std::to_string(c.seed) +
                                        " -every:100 -ticks:" + std::to_string(c.ticks) + " -reload:" + c.reloads +
                                        " -compare");
        EXPECT_EQ(twin.exitCode, 0) << twin.err;
        EXPECT_EQ(twin.err, "");
        EXPECT_EQ(twin.lines.size(), size_t(c.ticks / 100));
    }
}

// The "statehash tick <t> hash <h>" lines of a text, by tick, up to the last tick.
std::vector<std::string> stateHashLines(const std::string& text, int lastTick)
{
    std::vector<std::string> lines;
    const std::regex pattern("statehash tick (\\d+) hash [0-9a-f]{16}");
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        if (std::stoi((*it)[1]) <= lastTick)
            lines.push_back(it->str());
    return lines;
}

// A player's game in a window (alone, its sound through SDL's disk driver or -nosound) started from
// the menu with the seed and the fixed step, the computer player on, its state hash at every game
// second of the level script (it asks game::stateHash(), which logs the answer). What the player
// hears stays out of the simulation.
class PlayersGameTwinTest : public zq::test::GameOnXvfbTest {
protected:
    static constexpr int kTicks = 400;

    void SetUp() override
    {
        GameOnXvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const std::string script = "Levels/skirmish1.script";
        std::string text = m_folder.read(script);
        const std::string main = "function main()\n{\n";
        const std::string second = "print(\"skirmish1: game second \", gameSeconds, \"\\n\");\n";
        const size_t at = text.find(main);
        const size_t each = text.find(second);
        ASSERT_NE(at, std::string::npos);
        ASSERT_NE(each, std::string::npos);
        text.insert(each + second.size(), "        print(\"twin \", game::stateHash(), \"\\n\");\n");
        text.insert(at + main.size(), "    dbgsetvar(544, 1);\n");
        m_folder.write(script, text);
    }

    // The tool's lines: it runs the level as the dedicated server does, its log on standard error.
    std::vector<std::string> dedicatedLines()
    {
        const std::string err = (m_base / "tool.txt").string();
        const std::string command = std::string("exec '") + ZQ_LEVELRUN + "' -gamedir:'" + m_folder.root().string() +
                                    "' -level:skirmish1 -seed:7 -every:" + std::to_string(kTicks) +
                                    " -ticks:" + std::to_string(kTicks) + " -v >/dev/null 2>'" + err + "' </dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return stateHashLines(m_folder.read("../tool.txt"), kTicks);
    }

    // The game's lines up to the last tick: started from the menu as a player starts the sample
    // level, every frame one game tick of 40 ms and the same seed.
    std::vector<std::string> gameLines(const std::vector<std::string>& env, bool sound, int lastTick)
    {
        using namespace std::chrono_literals;
        m_folder.write("log.txt", "");
        std::vector<std::string> args = {"-seed:7", "-step:40"};
        if (!sound)
            args.push_back("-nosound");
        args.push_back("-rf:scripts\\startlevel.script");
        EXPECT_TRUE(startGame(env, args));
        // Until a line at or past the last tick is logged.
        const auto past = [&] {
            const std::vector<std::string> lines = stateHashLines(log(), INT32_MAX);
            return !lines.empty() && std::stoi(lines.back().substr(15)) >= lastTick;
        };
        const bool reached = zq::test::waitUntil(300s, [&] { return past() || !m_game.running(); });
        const std::string log = this->log();
        m_game.stop(SIGTERM);
        EXPECT_TRUE(reached) << report();
        return stateHashLines(log, lastTick);
    }
};

TEST_F(PlayersGameTwinTest, APlayersGameWithSoundAndWithoutRunsTheSameSimulation)
{
    const std::vector<std::string> heard =
        gameLines({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (m_base / "audio.raw").string()}, true, kTicks);
    EXPECT_TRUE(logHas("[sound] audio device open: SDL driver \"disk\"")) << report();
    const std::vector<std::string> silent = gameLines({"SDL_AUDIODRIVER=dummy"}, false, kTicks);
    EXPECT_FALSE(logHas("[sound] audio device open")) << report();
    EXPECT_GE(heard.size(), 10u) << report();
    EXPECT_EQ(heard, silent);
}

// What the window alone does (its menus' script threads, the effects it shows, its minimap object,
// the status rings and illustrations it draws, its own player's link counts) stays out of the world,
// and the level's script seconds fall on the same ticks: the hashes agree at every second.
TEST_F(PlayersGameTwinTest, APlayersGameRunsTheDedicatedServersSimulation)
{
    const std::vector<std::string> dedicated = dedicatedLines();
    ASSERT_GE(dedicated.size(), 10u) << m_folder.read("../tool.txt").substr(0, 3000);
    EXPECT_EQ(gameLines({"SDL_AUDIODRIVER=dummy"}, false, kTicks), dedicated);
}

// Reloads every few ticks from the first on: the comparison agrees and prints the lines of a run
// without reloads.
TEST_F(LevelRunTest, ReloadsEveryFewTicksKeepTheLinesAndTheComparisonAgrees)
{
    const ToolLines straight = levelrun("-level:skirmish1 -seed:7 -ticks:60 -every:10");
    const ToolLines same = levelrun("-level:skirmish1 -seed:7 -ticks:60 -every:10 -reload:every:7 -compare");
    EXPECT_EQ(same.exitCode, 0) << same.err;
    EXPECT_EQ(same.lines, straight.lines);
    EXPECT_FALSE(m_folder.exists("savegames/levelrun.sg"));
}

// The block that differs first between two block lines, in the order the state hash takes them.
TEST(LevelRunCompare, TheFirstDifferingBlockIsNamed)
{
    const struct {
        const char* mine;
        const char* theirs;
        const char* block;
    } cases[] = {
        {"blocks 5 [info][map]=01 [chunks]=02", "blocks 5 [info][map]=01 [chunks]=02", ""},
        {"blocks 5 [info][map]=01 [chunks]=02 [simstate]=03", "blocks 5 [info][map]=01 [chunks]=07 [simstate]=04",
         "[chunks]"},
        {"blocks 5 [info][map]=01 [chunks]=02", "blocks 5 [info][map]=01 [chunks]=02 [simstate]=03", "the block list"},
        {"blocks 5 [map]=01", "blocks 5 [bgrid]=01", "the block list"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zq::FirstDifferingBlock(c.mine, c.theirs), c.block) << c.mine;
}

// "-reload:" takes a list of ticks or every n-th tick.
TEST(LevelRunCompare, ReloadTicksComeFromAListOrAPeriod)
{
    const struct {
        const char* argument;
        std::vector<int> reloaded;  // of ticks 1 to 12
    } cases[] = {
        {"-reload:9,3", {3, 9}},
        {"-reload:every:4", {4, 8, 12}},
        {"-reload:5", {5}},
    };
    for (const auto& c : cases) {
        const char* argv[] = {"levelrun", "-level:skirmish1", "-ticks:12", c.argument};
        zq::LevelRunOptions options;
        std::string problem;
        ASSERT_TRUE(zq::ParseLevelRunArguments(4, argv, options, problem)) << problem;
        std::vector<int> reloaded;
        for (int tick = 1; tick <= 12; ++tick)
            if (zq::ReloadsAt(options, tick))
                reloaded.push_back(tick);
        EXPECT_EQ(reloaded, c.reloaded) << c.argument;
    }
    for (const char* bad : {"-reload:every:0", "-reload:3,", "-reload:x"}) {
        const char* argv[] = {"levelrun", "-level:skirmish1", "-ticks:12", bad};
        zq::LevelRunOptions options;
        std::string problem;
        EXPECT_FALSE(zq::ParseLevelRunArguments(4, argv, options, problem)) << bad;
    }
}

TEST_F(LevelRunTest, BadInputEndsWithOneLineNamingTheFile)
{
    const struct {
        const char* what;
        // A file removed ("-"), cut to a few bytes ("+"), emptied ("0"), overwritten with text ("~")
        // or a script given a line it cannot compile ("!").
        const char* damage;
        const char* level;
        const char* named;  // what the line says; for "!" the file and line follow
    } cases[] = {
        {"a missing level", "", "nosuchlevel", "nosuchlevel"},
        {"a corrupt level file", "+Levels/skirmish1.lvd", "skirmish1", "skirmish1.lvd"},
        {"no item database", "-bmdb.idb", "skirmish1", "bmdb.idb"},
        {"empty placements", "0Levels/skirmish1.act", "skirmish1",
         "the level 'Skirmish Valley' cannot start: Levels\\skirmish1.act: empty: the level has no tile placements"},
        {"object definitions cut", "+Levels/skirmish1.OBD", "skirmish1",
         "the level 'Skirmish Valley' cannot start: Levels\\skirmish1.OBD: truncated: the file ends at byte 7, inside the chunk header"},
        {"object definitions of text", "~Levels/skirmish1.OBD", "skirmish1",
         "the level 'Skirmish Valley' cannot start: Levels\\skirmish1.OBD: not an object definition file (it does "
         "not begin as a chunk file)"},
        {"object definitions missing", "-Levels/skirmish1.OBD", "skirmish1",
         "the level 'Skirmish Valley' cannot start: Levels\\skirmish1.OBD: missing"},
        {"a level script that does not compile", "!Levels/skirmish1.script", "skirmish1",
         "the level 'Skirmish Valley' cannot start: the level script cannot serve: Levels\\skirmish1.script("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zq::test::GameFolder folder{true};
        const std::string damage = c.damage;
        std::string named = c.named;
        if (!damage.empty()) {
            const fs::path file = folder.root() / damage.substr(1);
            ASSERT_TRUE(fs::exists(file)) << file;
            if (damage[0] == '-')
                fs::remove(file);
            else if (damage[0] == '+')
                fs::resize_file(file, 7);
            else if (damage[0] == '0')
                fs::resize_file(file, 0);
            else if (damage[0] == '~')
                std::ofstream(file, std::ios::binary | std::ios::trunc) << "not the file it should be\n";
            else if (damage[0] == '!')
                named += std::to_string(appendBadScriptLine(file)) + ")";
        }
        const std::string command = std::string("exec '") + ZQ_LEVELRUN + "' -gamedir:'" + folder.root().string() +
                                    "' -level:" + c.level + " -ticks:10 >'" + (folder.root() / "../out.txt").string() +
                                    "' 2>'" + (folder.root() / "../err.txt").string() + "' </dev/null";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(folder.read("../out.txt"), "");
        const std::vector<std::string> err = linesOf(folder.read("../err.txt"));
        ASSERT_EQ(err.size(), 1u) << folder.read("../err.txt");
        EXPECT_EQ(err[0].rfind("levelrun: ", 0), 0u) << err[0];
        EXPECT_NE(err[0].find(named), std::string::npos) << err[0];
        // The level never ran: no line of its script, no "started" in the log.
        EXPECT_EQ(folder.read("log.txt").find("[level] '"), std::string::npos) << folder.read("log.txt");
    }
}

// The dedicated server with the tool's seed and step: its answer to "statehash" on its terminal is
// the tool's line at the same tick.
TEST_F(LevelRunTest, TheDedicatedServerAnswersStatehashWithTheToolsValue)
{
    const fs::path terminal = base() / "terminal.fifo";
    ASSERT_EQ(mkfifo(terminal.c_str(), 0600), 0);
    const std::string shell = std::string("exec '") + ZQ_BINARY_DIR + "/app/brimel' -gamedir:'" +
                              m_folder.root().string() + "' -portable -ds:hash -lfi -seed:7 -step:40 <'" +
                              terminal.string() + "' >'" + (base() / "out.txt").string() + "' 2>'" +
                              (base() / "err.txt").string() + "'";
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", shell.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const int typing = open(terminal.c_str(), O_WRONLY);
    ASSERT_GE(typing, 0);
    std::string out;
    const bool running = !waitFor("../out.txt", std::regex("skirmish1: game second 3 "), out).empty();
    const std::string line = "statehash\n";
    EXPECT_EQ(write(typing, line.data(), line.size()), ssize_t(line.size()));
    const std::smatch answer = waitFor("../out.txt", std::regex("statehash tick (\\d+) hash ([0-9a-f]{16})\n"), out);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    close(typing);
    ASSERT_TRUE(running) << out;
    ASSERT_FALSE(answer.empty()) << out;
    const std::string tick = answer[1];
    const std::string hash = answer[2];
    ASSERT_GT(std::stoi(tick), 0);

    const ToolLines tool = levelrun("-level:skirmish1 -seed:7 -ticks:" + tick + " -every:" + tick);
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    ASSERT_EQ(tool.lines.size(), 1u);
    EXPECT_EQ(tool.lines[0].rfind("tick " + tick + " ", 0), 0u) << tool.lines[0];
    EXPECT_EQ(hashOf(tool.lines[0]), hash) << tool.lines[0];
}


#if defined(ZQ_SESSION_PEER)
// A hostile client joins the dedicated server's running game on 127.0.0.1 through the real handshake
// and sends requests for slots, objects and values that are not its own, and developer requests:
// the server prints one refusal line for each, its state hash is the tool's (the same level run
// without that client) at the same tick, and the client's last, honest request is answered.
TEST_F(LevelRunTest, AHostileClientChangesNothingAndItsHonestRequestIsAnswered)
{
    const int port = zq::platform::iniGetInt((m_folder.root() / "Brimel.ini").string(), "MultiPlayer", "portUdp", 0);
    ASSERT_GT(port, 0);
    const fs::path terminal = base() / "terminal.fifo";
    ASSERT_EQ(mkfifo(terminal.c_str(), 0600), 0);
    const std::string shell = std::string("exec '") + ZQ_BINARY_DIR + "/app/brimel' -gamedir:'" +
                              m_folder.root().string() + "' -portable -ds:hostile -lfi -seed:7 -step:40 <'" +
                              terminal.string() + "' >'" + (base() / "out.txt").string() + "' 2>'" +
                              (base() / "err.txt").string() + "'";
    const pid_t server = fork();
    if (server == 0) {
        execl("/bin/sh", "sh", "-c", shell.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const int typing = open(terminal.c_str(), O_WRONLY);
    ASSERT_GE(typing, 0);
    const auto type = [typing](const std::string& line) {
        return write(typing, line.data(), line.size()) == ssize_t(line.size());
    };
    std::string out;
    const bool running = !waitFor("../out.txt", std::regex("skirmish1: game second 1 "), out).empty();
    // The level script's unit a, a unit of party 1, which the client (party 2) does not command.
    EXPECT_TRUE(type("print(\"probe \", heldUnit.sObjNr, heldUnit.lUniqueId, \"\\n\");\n"));
    const std::smatch probe = waitFor("../out.txt", std::regex("probe (\\d+) (\\d+) \n"), out);
    const bool probed = !probe.empty();
    const std::string nr = probed ? probe[1].str() : std::string("0");
    const std::string object = nr + ":" + (probed ? probe[2].str() : std::string("0"));

    const std::string peerOut = (base() / "peer.txt").string();
    const pid_t peer = fork();
    if (peer == 0) {
        const int file = open(peerOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(file, STDOUT_FILENO);
        const std::string portText = std::to_string(port);
        const std::string folder = base().string();
        execl(ZQ_SESSION_PEER, ZQ_SESSION_PEER, "hostile", object.c_str(), "43", folder.c_str(), portText.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string told;
    const bool answered = !waitFor("../peer.txt", std::regex("honest request answered\n"), told).empty();
    EXPECT_TRUE(type("statehash\n"));
    const std::smatch answer = waitFor("../out.txt", std::regex("statehash tick (\\d+) hash ([0-9a-f]{16})\n"), out);
    const std::string tick = answer.empty() ? std::string() : answer[1].str();
    const std::string hash = answer.empty() ? std::string() : answer[2].str();
    kill(server, SIGTERM);
    int status = 0;
    waitpid(server, &status, 0);
    close(typing);
    int peerStatus = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(peer, &peerStatus, WNOHANG) != peer && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!WIFEXITED(peerStatus)) {
        kill(peer, SIGKILL);
        waitpid(peer, &peerStatus, 0);
    }
    out = m_folder.read("../out.txt");
    told = m_folder.read("../peer.txt");
    ASSERT_TRUE(running) << out;
    ASSERT_TRUE(probed) << out;
    EXPECT_TRUE(answered) << told;
    ASSERT_TRUE(WIFEXITED(peerStatus)) << told;
    EXPECT_EQ(WEXITSTATUS(peerStatus), 0) << told;

    const std::regex slotPattern("NETMSG_ITIF_WAITFOROTHERS from slot (\\d+) ignored");
    std::smatch slotMatch;
    ASSERT_TRUE(std::regex_search(out, slotMatch, slotPattern)) << out;
    const std::string from = " from slot " + slotMatch[1].str() + " ignored: ";
    const std::vector<std::string> refusals = {
        "NETMSG_ITIF_WAITFOROTHERS" + from + "not the sender's slot\n",
        "NETMSG_ITIF_NEWDESTINATION" + from + "not the sender's slot\n",
        "NETMSG_CLIENTTELLVIEWPORT" + from + "not the sender's slot\n",
        "NETMSG_PLAYERREADY" + from + "not the sender's slot\n",
        "NETMSG_SETGROUNDTARGET" + from + "object -5 out of range\n",
        "NETMSG_ITIF_NEWFOUNTAINTOOCCUPY" + from + "object 9000 out of range\n",
        "NETMSG_SWITCHALTERNATEMODE" + from + "object " + nr + " not commandable\n",
        "NETMSG_DECONSTRUCTBUILDING" + from + "object " + nr + " not commandable\n",
        "NETMSG_SETPREFERREDTARGETGROUP" + from + "object " + nr + " not commandable\n",
        "NETMSG_BUYSILOROCKET" + from + "value 1 out of range\n",
        "NETMSG_SQUADACTION" + from + "value 9 out of range\n",
        "NETMSG_SETLEVEL" + from + "clients ask with NETMSG_REQUESTLEVEL\n",
        "NETMSG_ADDOBJECT" + from + "clientDebugRequests is 0\n",
        "NETMSG_DESTROYOBJECT" + from + "clientDebugRequests is 0\n",
        "NETMSG_SETVISIBLEFORPARTY" + from + "clientDebugRequests is 0\n",
        "NETMSG_SETGAMESPEED" + from + "clientDebugRequests is 0\n",
    };
    size_t lines = 0;
    for (size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + 1))
        ++lines;
    EXPECT_EQ(lines, refusals.size()) << out;
    for (const std::string& line : refusals)
        EXPECT_NE(out.find(line), std::string::npos) << line << out;

    ASSERT_FALSE(answer.empty()) << out;
    const ToolLines twin = levelrun("-level:skirmish1 -seed:7 -ticks:" + tick + " -every:" + tick);
    ASSERT_EQ(twin.exitCode, 0) << twin.err;
    ASSERT_EQ(twin.lines.size(), 1u);
    EXPECT_EQ(hashOf(twin.lines[0]), hash) << twin.lines[0];
}
#endif

}  // namespace

#endif
