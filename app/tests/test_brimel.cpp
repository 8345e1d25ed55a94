// Runs the game executable on a temporary copy of the sample game folder: the tool modes, the
// log modes, the start-up order and the exit sequence, all without a display.

#include "apptestfolder.h"
#include "platform/files/ini.h"
#include "zqgapi_lib/glheadless.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class BrimelTest : public ::testing::Test {
protected:
    // The shell command that runs "brimel -gamedir:<copy> -portable <arguments>" (arguments as the
    // shell reads them) with the keys on standard input, on SDL's dummy video driver.
    std::string command(const std::string& arguments, const std::string& keys, const char* input = "stdin.txt")
    {
        m_folder.write("../stdin.txt", keys);
        const std::string base = (m_folder.root() / "..").string();
        return "SDL_VIDEODRIVER=" + m_videoDriver + " exec " + m_launcher + "'" + ZQ_BINARY_DIR +
               "/app/brimel' -gamedir:'" +
               m_folder.root().string() + "' -portable " + arguments + " <'" + base + "/" + input + "' >'" + base +
               "/out.txt' 2>'" + base + "/err.txt'";
    }

    // The SDL video driver of the runs: without a display the dummy driver lists the display modes.
    std::string m_videoDriver = "dummy";
    // What the runs are started through ("" or a command with its arguments and a closing space).
    std::string m_launcher;

    ToolRun result(int status)
    {
        ToolRun r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = m_folder.read("../out.txt");
        r.err = m_folder.read("../err.txt");
        return r;
    }

    // Runs the executable to its end.
    ToolRun run(const std::string& arguments, const std::string& keys = "")
    {
        return result(std::system(command(arguments, keys).c_str()));
    }

    // Runs the game while `waiting` holds (at most the given seconds), lets it run settleMs more,
    // then sends the signal and waits for it; a process that ended meanwhile is reported as it
    // ended.
    ToolRun runWhile(const std::string& arguments, int seconds, const std::function<bool()>& waiting, int settleMs,
                     int signal)
    {
        const std::string shell = command(arguments, "");
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", shell.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline && waiting()) {
            if (waitpid(pid, &status, WNOHANG) == pid)
                return result(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
        if (waitpid(pid, &status, WNOHANG) == pid)
            return result(status);
        kill(pid, signal);
        waitpid(pid, &status, 0);
        return result(status);
    }

    // Runs the game until its log shows the main loop is about to start, then asks it to end as a
    // closed window (or Ctrl+C on the server's terminal) does, and waits for it.
    ToolRun runGame(const std::string& arguments, int settleMs = 0)
    {
        fs::remove(m_folder.root() / "log.txt");
        const auto starting = [this] {
            return m_folder.read("log.txt").find("[init] window presentation") == std::string::npos;
        };
        return runWhile(arguments, 60, starting, settleMs, SIGINT);
    }

    // Runs the game until its standard output holds the text, then sends the signal and waits.
    ToolRun runUntilOutput(const std::string& arguments, const std::string& text, int signal)
    {
        const auto missing = [this, &text] { return m_folder.read("../out.txt").find(text) == std::string::npos; };
        return runWhile(arguments, 90, missing, 0, signal);
    }

    zq::test::GameFolder m_folder{true};

    // Each fixture's runs take a UDP port of their own, so that runs in parallel do not meet.
    BrimelTest()
    {
        static int runs = 0;
        const int port = 20000 + (int(getpid()) * 131 + runs++ * 17) % 30000;
        zq::platform::iniWriteString((m_folder.root() / "Brimel.ini").string(), "MultiPlayer", "portUdp",
                                     std::to_string(port).c_str());
    }
};

bool inOrder(const std::string& text, std::initializer_list<const char*> parts)
{
    size_t at = 0;
    for (const char* part : parts) {
        at = text.find(part, at);
        if (at == std::string::npos)
            return false;
    }
    return true;
}

}  // namespace

TEST_F(BrimelTest, ScrambleAndRestoreRoundTrip)
{
    const std::string menu = m_folder.read("scripts/menu.script");
    ToolRun scrambled = run("-cy");
    EXPECT_EQ(scrambled.exitCode, 0) << scrambled.err;
    EXPECT_NE(scrambled.out.find("scripts\\menu.script  ... ok .\n"), std::string::npos) << scrambled.out;
    EXPECT_NE(scrambled.out.find("\n\npress any key...\n"), std::string::npos);
    EXPECT_EQ(m_folder.read("scripts/menu.scry").size(), menu.size() + 6);

    fs::remove(m_folder.root() / "scripts/menu.script");
    ToolRun restored = run("-dcry");
    EXPECT_EQ(restored.exitCode, 0);
    EXPECT_EQ(m_folder.read("scripts/menu.script"), menu);

    // "-cyd" asks first: "n" leaves the sources.
    ToolRun declined = run("-cyd", "xn");
    EXPECT_EQ(declined.exitCode, 0);
    EXPECT_NE(declined.out.find("[Y/N] ?"), std::string::npos);
    EXPECT_TRUE(m_folder.exists("scripts/menu.script"));
    ToolRun accepted = run("-cyd", "y");
    EXPECT_NE(accepted.out.find("scripts\\menu.script  ... ok  & deleted.\n"), std::string::npos) << accepted.out;
    EXPECT_FALSE(m_folder.exists("scripts/menu.script"));
    EXPECT_TRUE(m_folder.exists("Levels/default.scry"));

    // A script that cannot be scrambled fails the tool.
    m_folder.write("scripts/blocked.script", "x");
    fs::create_directories(m_folder.root() / "scripts/blocked.scry");
    ToolRun failed = run("-cy");
    EXPECT_NE(failed.out.find("scripts\\blocked.script  ... failed.\n"), std::string::npos) << failed.out;
    EXPECT_EQ(failed.exitCode, 1);
}

TEST_F(BrimelTest, CompileCheckReportsSuccessOrTheCompilersMessages)
{
    ToolRun missing = run("'-sn:Levels\\missing.script'");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(inOrder(missing.out, {"File: Levels\\missing.script\n", "[E] File: Levels\\missing.script not found...\n"}))
        << missing.out;

    // With the console script (-sc) and without it (-sn); "-li" counts anywhere on the line.
    for (const char* line : {"-li '-sc:Levels\\default.script' -windowed", "'-sn:Levels\\default.script' -li"}) {
        ToolRun present = run(line);
        EXPECT_TRUE(inOrder(present.out, {"File: Levels\\default.script\n", "Success: 0 errors found.\n"}))
            << present.out;
        EXPECT_EQ(present.exitCode, 0);
    }

    m_folder.write("Levels/broken.script", "function main()\n{\n    nosuchcommand(1);\n}\n");
    ToolRun broken = run("'-sn:Levels\\broken.script'");
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_EQ(broken.out.find("Success"), std::string::npos);
    EXPECT_TRUE(inOrder(broken.out, {"File: Levels\\broken.script\n", "Levels\\broken.script(3): "})) << broken.out;
}

// break and continue need no loop around them, return no function, and a switch needs no loop
// for its break: each script compiles without the console script and with it.
TEST_F(BrimelTest, CompileCheckTakesBreakContinueAndReturnOutsideLoopsAndFunctions)
{
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"topbreak", "int n;\nn = 1;\nbreak;\ncontinue;\nreturn;\n"},
        {"blockjumps", "int n;\nif (n == 0) {\n    break;\n    continue;\n    return;\n}\n"},
        {"switchbreak", "int n;\nswitch (n) {\n    case (0) { print(\"zero\\n\"); break; }\n    case (1) { break; }\n}\n"},
        {"functionjumps",
         "function helper(int v)\n{\n    switch (v) {\n        case (1) { break; }\n    }\n    continue;\n}\n"},
    };
    for (const auto& c : cases) {
        const std::string file = std::string("Levels/") + c.name + ".script";
        m_folder.write(file, c.text);
        for (const char* mode : {"-sn:", "-sc:"}) {
            ToolRun checked = run(std::string("'") + mode + "Levels\\" + c.name + ".script'");
            EXPECT_EQ(checked.exitCode, 0) << c.name << " " << mode << "\n" << checked.out;
            EXPECT_NE(checked.out.find("Success: 0 errors found.\n"), std::string::npos)
                << c.name << " " << mode << "\n" << checked.out;
        }
    }
}

TEST_F(BrimelTest, CleanupAndDeltaWorkInsideTheGameFolderOnly)
{
    m_folder.write("readmes/a.txt", "a");
    m_folder.write("levels/test/t.ini", "t");
    m_folder.write("Levels/campaign/Save/s.dat", "s");
    m_folder.write("crash.txt", "c");
    m_folder.write("deep/x.bak", "b");
    m_folder.write("deep/keep.txt", "k");
    m_folder.write("UserData/p.dat", "p");
    // A link to a folder outside: nothing behind it may go.
    m_folder.write("../outside/o.bak", "o");
    fs::create_directory_symlink(m_folder.root() / "../outside", m_folder.root() / "linked");
    fs::create_directory_symlink(m_folder.root() / "../outside", m_folder.root() / "screenshots");

    ToolRun cleaned = run("-cleanup", "y");
    EXPECT_EQ(cleaned.exitCode, 0) << cleaned.err;
    EXPECT_NE(cleaned.out.find("\n\ndeleting all unnecessary stuff now...\n"), std::string::npos);
    EXPECT_FALSE(m_folder.exists("readmes"));
    EXPECT_FALSE(m_folder.exists("levels/test"));
    EXPECT_FALSE(m_folder.exists("Levels/campaign/Save"));
    EXPECT_FALSE(m_folder.exists("crash.txt"));
    EXPECT_FALSE(m_folder.exists("deep/x.bak"));
    EXPECT_FALSE(m_folder.exists("UserData/p.dat"));
    EXPECT_TRUE(m_folder.exists("deep/keep.txt"));
    EXPECT_TRUE(m_folder.exists("scripts/menu.scry"));
    EXPECT_FALSE(m_folder.exists("scripts/menu.script"));
    EXPECT_TRUE(m_folder.exists("../outside/o.bak"));

    // Delta: everything written before the day goes; today's files stay.
    fs::last_write_time(m_folder.root() / "deep/keep.txt", fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    ToolRun delta = run("-delta:2999-01-01");
    EXPECT_EQ(delta.exitCode, 0);
    EXPECT_NE(delta.out.find("\n\nleaving delta files only: from '2999-01-01'...\n"), std::string::npos);
    EXPECT_FALSE(m_folder.exists("deep/keep.txt"));
    EXPECT_TRUE(m_folder.exists("../outside/o.bak"));
    ToolRun bad = run("-delta:soon");
    EXPECT_EQ(bad.exitCode, 1);
}

TEST_F(BrimelTest, WordFileAndReferenceSearchListTheRegisteredCommands)
{
    ToolRun words = run("-ue:zq.uew");
    EXPECT_EQ(words.exitCode, 0);
    const std::string text = m_folder.read("zq.uew");
    EXPECT_NE(text.find("/Function String = \"%^{function^}*(\"\n"), std::string::npos);
    EXPECT_TRUE(inOrder(text, {"/C1\"Commands\"\n", "#vdefine\n#breakpoint\npfunc\n#print\n\n",
                               "array.string.find\n", "/C2\"Vartypes\"\n", "string\n"}))
        << text;

    // The search compares without case and adds the parameter texts.
    ToolRun search = run("-ss:STRING.FIND");
    EXPECT_EQ(search.exitCode, 0);
    EXPECT_NE(search.out.find("array.string.find (string[,bCaseSensitive = false])\n"), std::string::npos);
    EXPECT_EQ(search.out.find("array."), search.out.rfind("array.")) << search.out;
}

TEST_F(BrimelTest, StartUpRunsItsStepsInOrderAndWritesTheLogs)
{
    m_folder.write("savegames/q0.sg", "quick save");
    m_folder.write("savegames/s1.sg", "kept");
    ToolRun player = runGame("-lfi -lnf");
    EXPECT_EQ(player.exitCode, 0) << player.err;
    EXPECT_FALSE(m_folder.exists("savegames/q0.sg"));
    EXPECT_TRUE(m_folder.exists("savegames/s1.sg"));
    EXPECT_TRUE(inOrder(player.err, {"[start] timer", "[_inet] not valid connected to internet - disabling future ARP\n",
                                     "[start] save games", "channels 10 0 20 21 30 40 41 50; channel 100 keys 1 and 240",
                                     "[init] level list", "[init] 4 levels listed", "[init] command line"}))
        << player.err;
    const std::string log = m_folder.read("log.txt");
    EXPECT_TRUE(inOrder(log, {"[init] log files", "[init] display modes", "[init] settings", "[init] text databases",
                              "[init] game window", "[init] start-up load script", "[init] sound streaming",
                              "[init] window presentation", "** Entering GameExit()...",
                              "Fade out and stop sounds...\n", "ClipCursor()...\n", "Updating logs()...\n"}))
        << log;
    EXPECT_EQ(m_folder.read("netLog.txt"),
              "\n\n\n************************************************\n*** Start:\n"
              "************************************************\n\n");

    ToolRun server = runGame("-ds:myserver -lfi");
    EXPECT_EQ(server.exitCode, 0);
    EXPECT_TRUE(inOrder(server.out, {"console script loaded\n"}));
    const std::string serverLog = m_folder.read("log.txt");
    EXPECT_TRUE(inOrder(serverLog, {"[init] game window (dedicated server)", "[init] settings",
                                    "[init] start-up load script", "[init] server console and session",
                                    "'dedicated session'", "** Entering GameExit()...", "Freeing dedicated log...\n",
                                    "Updating logs()...\n"}))
        << serverLog;
    EXPECT_EQ(serverLog.find("Fade out and stop sounds"), std::string::npos);

    // Without display modes a player's game cannot start; a dedicated server needs none.
    m_videoDriver = "nosuchdriver";
    EXPECT_EQ(run("").exitCode, 1);
    runGame("-ds:x -lfi");
    EXPECT_NE(m_folder.read("log.txt").find("[init] server console and session"), std::string::npos);
    m_videoDriver = "dummy";

    // A game folder that does not exist ends the start-up.
    const std::string missing = std::string("'") + ZQ_BINARY_DIR + "/app/brimel' -gamedir:/nonexistent/zq -portable -cy"
                                " </dev/null >/dev/null 2>&1";
    const int status = std::system(missing.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);

    fs::remove(m_folder.root() / "scripts/loadGfx.script");
    ToolRun failed = run("");
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find("Error in InitLoadScript:\nCannot find script-file 'Scripts\\include\\loadGfx.script'...\n"), std::string::npos);
}

#ifdef ZQ_MASTER
// zq_master on a free port serving a folder's files; ended with SIGTERM.
class MasterNodeProcess {
public:
    explicit MasterNodeProcess(const std::string& filesFolder)
    {
        const std::string out = m_temp.path() + "/master.txt";
        const std::string shell = std::string("exec '") + ZQ_MASTER + "' -port:0 -for:120 -files:'" + filesFolder +
                                  "' >'" + out + "' 2>&1";
        m_pid = fork();
        if (m_pid == 0) {
            execl("/bin/sh", "sh", "-c", shell.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(out);
            std::string line;
            while (std::getline(in, line))
                if (line.rfind("zq_master: port ", 0) == 0)
                    m_port = std::atoi(line.c_str() + 16);
            if (m_port)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~MasterNodeProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    int port() const { return m_port; }

private:
    zq::platform::test::TempFolder m_temp;
    pid_t m_pid = -1;
    int m_port = 0;
};

TEST_F(BrimelTest, TheStartUpUpdateTakesTheMastersNewerFeedAndDeclinesItsOfferHeadless)
{
    zq::platform::test::TempFolder served;
    const std::string newer = "cols;2\nitem;0\n0;7\nitem;1\n0;TIP_1\n1;A tip from the master.\n";
    std::ofstream(served.path() + "/tdb_feed.txt", std::ios::binary) << newer;
    MasterNodeProcess master(served.path());
    ASSERT_NE(master.port(), 0);
    const std::string ini = (m_folder.root() / "Brimel.ini").string();
    const std::string address = "127.0.0.1:" + std::to_string(master.port());
    ASSERT_TRUE(zq::platform::iniWriteString(ini, "MultiPlayer", "reachabilityHost", "127.0.0.1"));
    ASSERT_TRUE(zq::platform::iniWriteString(ini, "MultiPlayer", "masterServer", address.c_str()));

    // "-fu" asks with 1000, so the build's version table offers its update; headless it is declined.
    ToolRun server = runGame("-ds:update -lfi -fu");
    const std::string all = server.out + server.err + m_folder.read("log.txt");
    EXPECT_TRUE(inOrder(all, {"Updating feeds...", "feed updated to version 7", "Checking for updates...",
                              "declined: no display to ask on", "[init] window presentation"}))
        << all;
    EXPECT_EQ(m_folder.read("misc/tdb_feed.txt"), newer);

    // Switched off, the start goes on at once: nothing is asked.
    ASSERT_TRUE(zq::platform::iniWriteString(ini, "MultiPlayer", "onlineChecks", "0"));
    ToolRun quiet = runGame("-ds:update -lfi -fu");
    const std::string quietAll = quiet.out + quiet.err + m_folder.read("log.txt");
    EXPECT_NE(quietAll.find("online checks switched off"), std::string::npos) << quietAll;
    EXPECT_EQ(quietAll.find("Updating feeds..."), std::string::npos);
}
#endif

TEST_F(BrimelTest, ALanguageNameThatIsNoNameFallsBackToEnglish)
{
    ASSERT_TRUE(zq::platform::iniWriteString((m_folder.root() / "Brimel.ini").string(), "General", "Language", ".."));
    ToolRun player = runGame("-lfi");
    EXPECT_NE(player.err.find("[init] the language '..' is no valid language name; English is used\n"), std::string::npos)
        << player.err;
}

// With a video driver that has OpenGL the game opens its graphics device on the game window and
// runs menu frames until the window is closed; the exit sequence then releases the device.
TEST_F(BrimelTest, ThePlayersGameDrawsMenuFramesUntilItsWindowCloses)
{
    zq::gapiUseHeadlessGL();
    m_videoDriver = "offscreen";
    ToolRun player = runGame("-lfi -windowed", 1500);
    EXPECT_EQ(player.exitCode, 0) << player.err;
    const std::string log = m_folder.read("log.txt");
    EXPECT_TRUE(inOrder(log, {"[init] window mode", "CGfxEngine::init (fullscreen:0, rx: ", "[init] window presentation",
                              "** Entering GameExit()...", "Releasing gfx caches...\n", "Updating logs()...\n"}))
        << log;
    EXPECT_EQ(log.find("no OpenGL"), std::string::npos) << log;
    EXPECT_EQ(log.find("zqgapi::subapi_init failed"), std::string::npos) << log;
    EXPECT_EQ(player.err.find("LeakSanitizer"), std::string::npos) << player.err;
    EXPECT_FALSE(m_folder.exists("crash.txt")) << m_folder.read("crash.txt");

    // Without OpenGL (the dummy driver) the game runs without a device.
    m_videoDriver = "dummy";
    ToolRun plain = runGame("-lfi -windowed", 200);
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_NE(m_folder.read("log.txt").find("has no OpenGL: running without a graphics device"), std::string::npos);
}

// The first menu frame starts the console script at "consoleInit" and the menu script at "main";
// from then on every menu frame runs "menu_update ();", which prints at its 100th call.
TEST_F(BrimelTest, TheMenuScriptStartsOnTheFirstFrameAndUpdatesEachFrame)
{
    zq::gapiUseHeadlessGL();
    m_videoDriver = "offscreen";
    // The sample intro plays first, once.
    zq::platform::iniWriteString((m_folder.root() / "Brimel.ini").string(), "General", "disableVideos", "0");
    // Standard output is line-buffered: the game runs until the 100th call has printed, however
    // slow the machine, then ends as a closed window does.
    ToolRun player = runUntilOutput("-lfi -windowed", "menu: menu_update, 100 calls\n", SIGINT);
    EXPECT_EQ(player.exitCode, 0) << player.err;
    EXPECT_TRUE(inOrder(player.out, {"console ready\n", "menu: main\n", "menu: menu_update, 100 calls\n"})) << player.out;
    // The intro video played: the setting that guards it is back at 0.
    EXPECT_EQ(zq::platform::iniGetInt((m_folder.root() / "Brimel.ini").string(), "General", "disableVideos", -1), 0);
}

// game::exit, as the menu's Quit calls it: the calling script stops, the screen and the music fade
// out, and the exit sequence ends the program with exit code 0. What the script printed before is
// in the log too.
TEST_F(BrimelTest, GameExitEndsTheProgramThroughTheExitSequence)
{
    zq::gapiUseHeadlessGL();
    m_videoDriver = "offscreen";
    m_folder.write("scripts/quit.script",
                   "print(\"quit: asking\\n\");\ngame::exit();\nprint(\"quit: still running\\n\");\n");
    fs::remove(m_folder.root() / "log.txt");
    // Nothing ends it from outside: the run waits for the program's own end (a generous limit).
    ToolRun player = runWhile("-lfi -windowed '-rf:scripts\\quit.script'", 120, [] { return true; }, 0, SIGKILL);
    EXPECT_EQ(player.exitCode, 0) << player.err;
    EXPECT_NE(player.out.find("quit: asking\n"), std::string::npos) << player.out;
    EXPECT_EQ(player.out.find("quit: still running"), std::string::npos) << player.out;
    EXPECT_TRUE(inOrder(m_folder.read("log.txt"), {"quit: asking\n", "LeaveGame", "** Entering GameExit()...",
                                                   "Fade out and stop sounds...\n", "Updating logs()...\n"}))
        << m_folder.read("log.txt");
    EXPECT_EQ(player.err.find("LeakSanitizer"), std::string::npos) << player.err;
}

// A dedicated server runs its console script, which starts the sample level with its placed objects;
// the level script prints a line per second of game time while the server's status lines show its
// frames. SIGTERM ends it in order.
TEST_F(BrimelTest, TheDedicatedServerPlaysTheSampleLevelUntilTerminated)
{
    ToolRun server = runUntilOutput("-ds:tick -lfi", "skirmish1: game second 5 ", SIGTERM);
    EXPECT_EQ(server.exitCode, 0) << server.err;
    EXPECT_TRUE(inOrder(server.out, {"console script loaded\n", "skirmish1: level started\n", "  vfps: ",
                                     "skirmish1: game second 1 \n", "skirmish1: game second 5 \n"}))
        << server.out;
    // The level script reaches the game's objects through the object class.
    EXPECT_TRUE(inOrder(server.out, {"skirmish1: unit a x 1000 y 1000 energy 300 \n",
                                     "skirmish1: unit b x 1200 y 1000 energy 300 \n",
                                     "skirmish1: a thread holds unit a: 1 \n",
                                     "skirmish1: unit a held after its thread ended: 0 \n",
                                     "skirmish1: unit b after kill has energy 0 \n", "skirmish1: game second 1 \n"}))
        << server.out;
    const size_t fps = server.out.find("  vfps: ");
    ASSERT_NE(fps, std::string::npos);
    EXPECT_GT(std::atoi(server.out.c_str() + fps + 8), 0) << server.out;
    EXPECT_TRUE(inOrder(m_folder.read("log.txt"), {"sm_startMap 'Levels\\skirmish1.ini' 'Skirmish Valley' 1",
                                                   "[level] graphics of 46 object types loaded",
                                                   "[level] placed object opsid 1: type 19, party 1 at 256,960",
                                                   "[level] placed object opsid 7: type 4, party 1 at 384,968",
                                                   "[level] placed object opsid 14: type 2, party 2 at 1600,1024",
                                                   "[level] placed object opsid 21: type 699, party 0 at 1024,800",
                                                   "[level] 30 placed objects created",
                                                   "[level] 'skirmish1' started", "** Entering GameExit()..."}));
}

// A line the operator types on the dedicated server's terminal once the level runs is a script
// line below the level script: it reads the energy of the unit the level script made and holds.
TEST_F(BrimelTest, AnOperatorsLineReadsTheLevelScriptsUnit)
{
    const std::string terminal = (m_folder.root() / ".." / "terminal.fifo").string();
    ASSERT_EQ(mkfifo(terminal.c_str(), 0600), 0);
    const std::string shell = command("-ds:operator -lfi", "", "terminal.fifo");
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", shell.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const int typing = open(terminal.c_str(), O_WRONLY);
    ASSERT_GE(typing, 0);
    const auto waitFor = [this](const char* text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (std::chrono::steady_clock::now() < deadline) {
            if (m_folder.read("../out.txt").find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    const bool started = waitFor("skirmish1: game second 1 ");
    const std::string line = "print(\"operator: unit a energy \", heldUnit.sEnergy, \"\\n\");\n";
    ASSERT_EQ(write(typing, line.data(), line.size()), ssize_t(line.size()));
    const bool answered = started && waitFor("operator: unit a energy 300 \n");
    // The console's commands: a listing through the log, and the shell for the operator's own line.
    const std::string commands = "con_showcmds(\"snd\");\nprint(\"operator: system \", system(\"exit 3\"), \"\\n\");\n";
    ASSERT_EQ(write(typing, commands.data(), commands.size()), ssize_t(commands.size()));
    const bool shellRan = answered && waitFor("operator: system 3 \n");
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    close(typing);
    const ToolRun server = result(status);
    EXPECT_TRUE(started) << server.out;
    EXPECT_TRUE(answered) << server.out;
    EXPECT_TRUE(shellRan) << server.out;
    const std::string logged = server.out + m_folder.read("log.txt");
    EXPECT_TRUE(inOrder(logged, {"Console commands: snd\n", "snd::setEvent", "snd::load", "snd::setMaxPan"})) << logged;
    EXPECT_EQ(server.exitCode, 0) << server.err;
}

// In a window the level starts from the menu through a script given on the command line.
TEST_F(BrimelTest, AScriptFromTheCommandLineStartsTheLevelFromTheMenu)
{
    zq::gapiUseHeadlessGL();
    m_videoDriver = "offscreen";
    // Standard output is line-buffered: the game runs until the level script's first game second has
    // printed, however slow the frames, then ends as a closed window does.
    ToolRun player =
        runUntilOutput("-lfi -windowed -rf:scripts\\\\startlevel.script", "skirmish1: game second 1 \n", SIGINT);
    EXPECT_EQ(player.exitCode, 0) << player.err;
    EXPECT_TRUE(inOrder(player.out, {"startlevel: starting the sample level\n", "skirmish1: level started\n",
                                     "skirmish1: game second 1 \n"}))
        << player.out;
    EXPECT_EQ(player.err.find("LeakSanitizer"), std::string::npos) << player.err;
}

#ifdef ZQ_SESSION_PEER
// A dedicated server hosts the game session: a peer process on 127.0.0.1 joins, readies and leaves,
// and the server's console and log tell each step.
TEST_F(BrimelTest, ADedicatedServerTakesAPeerThatJoinsReadiesAndLeaves)
{
    const int port = zq::platform::iniGetInt((m_folder.root() / "Brimel.ini").string(), "MultiPlayer", "portUdp", 0);
    ASSERT_GT(port, 0);
    fs::remove(m_folder.root() / "log.txt");
    pid_t peer = 0;
    int peerStatus = -1;
    const auto waiting = [&] {
        if (peer == 0) {
            if (m_folder.read("log.txt").find("[init] window presentation") == std::string::npos)
                return true;
            peer = fork();
            if (peer == 0) {
                const std::string portText = std::to_string(port);
                const std::string folder = (m_folder.root() / "..").string();
                execl(ZQ_SESSION_PEER, ZQ_SESSION_PEER, "visit", "leave", "31", folder.c_str(), portText.c_str(),
                      static_cast<char*>(nullptr));
                _exit(127);
            }
            return peer > 0;
        }
        return waitpid(peer, &peerStatus, WNOHANG) != peer;
    };
    ToolRun server = runWhile("-ds:session -lfi", 90, waiting, 500, SIGINT);
    if (peer > 0 && peerStatus == -1) {
        kill(peer, SIGKILL);
        waitpid(peer, &peerStatus, 0);
    }
    ASSERT_TRUE(WIFEXITED(peerStatus));
    EXPECT_EQ(WEXITSTATUS(peerStatus), 0);
    EXPECT_EQ(server.exitCode, 0) << server.err;
    EXPECT_TRUE(inOrder(server.out, {"Player '' is ready...\n", "Player '' has left the session...\n"})) << server.out;
    EXPECT_TRUE(
        inOrder(m_folder.read("log.txt"), {"ZQP_C_JOIN - 127.0.0.1:", "ZQP_C_LEAVE - client left: 127.0.0.1:"}));
}

// SIGTERM to a dedicated server that hosts a joined player while its level runs: the server leaves
// its session, which tells the player, tears the session down and closes its log in order.
TEST_F(BrimelTest, ATerminatedDedicatedServerTellsItsPlayerAndClosesItsLog)
{
    const int port = zq::platform::iniGetInt((m_folder.root() / "Brimel.ini").string(), "MultiPlayer", "portUdp", 0);
    ASSERT_GT(port, 0);
    fs::remove(m_folder.root() / "log.txt");
    const std::string peerOut = (m_folder.root() / ".." / "peer.txt").string();
    pid_t peer = 0;
    const auto waiting = [&] {
        if (peer == 0) {
            if (m_folder.read("../out.txt").find("skirmish1: level started") == std::string::npos)
                return true;
            peer = fork();
            if (peer == 0) {
                const int out = open(peerOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                dup2(out, STDOUT_FILENO);
                const std::string portText = std::to_string(port);
                const std::string folder = (m_folder.root() / "..").string();
                execl(ZQ_SESSION_PEER, ZQ_SESSION_PEER, "visit", "stay", "37", folder.c_str(), portText.c_str(),
                      static_cast<char*>(nullptr));
                _exit(127);
            }
            return peer > 0;
        }
        return m_folder.read("../peer.txt").find("visitor ready in slot ") == std::string::npos;
    };
    ToolRun server = runWhile("-ds:stop -lfi", 90, waiting, 0, SIGTERM);
    int peerStatus = -1;
    if (peer > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (waitpid(peer, &peerStatus, WNOHANG) != peer && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!WIFEXITED(peerStatus)) {
            kill(peer, SIGKILL);
            waitpid(peer, &peerStatus, 0);
        }
    }
    const std::string told = m_folder.read("../peer.txt");
    ASSERT_TRUE(WIFEXITED(peerStatus)) << told;
    EXPECT_EQ(WEXITSTATUS(peerStatus), 0) << told;
    EXPECT_NE(told.find("game control 60: net_process_connectionClosed (-1, "), std::string::npos) << told;
    EXPECT_EQ(server.exitCode, 0) << server.err;
    EXPECT_TRUE(inOrder(server.out, {"skirmish1: level started\n", "Player '' is ready...\n"})) << server.out;
    const std::string log = m_folder.read("log.txt");
    EXPECT_TRUE(inOrder(log, {"ZQP_C_JOIN - 127.0.0.1:", "css_quit...", "StopDedicatedSession",
                              "** Entering GameExit()...", "Updating logs()...\n"}))
        << log;
    EXPECT_EQ(server.err.find("LeakSanitizer"), std::string::npos) << server.err;
}
#endif

// A player's game started with "-xfjs:" finds the dedicated server's session, joins it and asks for
// the sample level, which both start together. SIGTERM to the server then tells the player, whose
// level script stops the map: the player leaves the level for the menu and runs on; the server's log
// closes in order.
TEST_F(BrimelTest, APlayerOfATerminatedDedicatedServerLeavesTheLevelForTheMenu)
{
    const std::string ini = (m_folder.root() / "Brimel.ini").string();
    const int port = zq::platform::iniGetInt(ini, "MultiPlayer", "portUdp", 0);
    ASSERT_GT(port, 0);
    zq::test::GameFolder player{true};
    zq::platform::iniWriteString((player.root() / "Brimel.ini").string(), "MultiPlayer", "portUdp",
                                 std::to_string(port + 1).c_str());
    const std::string playerBase = (player.root() / "..").string();
    const auto playerOut = [&] { return player.read("../out.txt"); };
    fs::remove(m_folder.root() / "log.txt");
    pid_t client = 0;
    bool signalled = false;
    // Runs until the player is in the level; the server is then sent SIGTERM.
    const auto waiting = [&] {
        if (client == 0) {
            if (m_folder.read("../out.txt").find("skirmish1: level started") == std::string::npos)
                return true;
            const std::string shell = "SDL_VIDEODRIVER=dummy exec '" + std::string(ZQ_BINARY_DIR) +
                                      "/app/brimel' -gamedir:'" + player.root().string() +
                                      "' -portable -lfi -windowed -xfjs:127.0.0.1:" + std::to_string(port) +
                                      " </dev/null >'" + playerBase + "/out.txt' 2>'" + playerBase + "/err.txt'";
            client = fork();
            if (client == 0) {
                execl("/bin/sh", "sh", "-c", shell.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            return client > 0;
        }
        return playerOut().find("skirmish1: level joined") == std::string::npos;
    };
    ToolRun server = runWhile("-ds:stop -lfi", 150, waiting, 0, SIGTERM);
    int clientStatus = -1;
    if (client > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (std::chrono::steady_clock::now() < deadline && !signalled) {
            if (playerOut().find("menu: menu_gotoMenuEntry 0") != std::string::npos) {
                kill(client, SIGINT);  // as a closed window
                signalled = true;
            } else if (waitpid(client, &clientStatus, WNOHANG) == client) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!signalled && clientStatus == -1)
            kill(client, SIGKILL);
        if (clientStatus == -1)
            waitpid(client, &clientStatus, 0);
    }
    const std::string out = playerOut();
    const std::string log = player.read("log.txt");
    EXPECT_TRUE(inOrder(out, {"menu: joined the session at 127.0.0.1:", "skirmish1: level joined",
                              "skirmish1: connection closed, slot -1 player ", "menu: menu_switchToMainMenu",
                              "menu: menu_gotoMenuEntry 0"}))
        << out << player.read("../err.txt");
    EXPECT_TRUE(inOrder(log, {"ZQP_S_SHUTDOWN - service shutdown initiated: 127.0.0.1:", "game::stopMap() called...",
                              "processing GCC_STOPSESSION...", "LeaveGame"}))
        << log;
    EXPECT_TRUE(signalled) << "the player's game ended before it was back in the menu";
    ASSERT_TRUE(WIFEXITED(clientStatus));
    EXPECT_EQ(WEXITSTATUS(clientStatus), 0) << player.read("../err.txt");
    EXPECT_EQ(server.exitCode, 0) << server.err;
    EXPECT_TRUE(inOrder(m_folder.read("log.txt"), {"ZQP_C_JOIN - 127.0.0.1:", "css_quit...", "StopDedicatedSession",
                                                   "** Entering GameExit()...", "Updating logs()...\n"}))
        << m_folder.read("log.txt");
}

namespace {

// A network of its own that has nothing but the loopback interface: a user and network namespace
// held by a sleeping process. Runs started through launcher() share it, so what they send, a local
// network's broadcast among it, reaches no other machine.
class LoopbackOnlyNetwork {
public:
    explicit LoopbackOnlyNetwork(const fs::path& folder)
    {
        const fs::path ready = folder / "network.ready";
        fs::remove(ready);
        const std::string shell = "exec unshare --user --map-root-user --net sh -c 'ip link set lo up && touch \"" +
                                  ready.string() + "\" && exec sleep 600' >/dev/null 2>&1";
        m_pid = fork();
        if (m_pid == 0) {
            execl("/bin/sh", "sh", "-c", shell.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_pid > 0 && !fs::exists(ready) && std::chrono::steady_clock::now() < deadline) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;  // no namespaces on this machine
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_ready = m_pid > 0 && fs::exists(ready);
    }
    ~LoopbackOnlyNetwork()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    LoopbackOnlyNetwork(const LoopbackOnlyNetwork&) = delete;
    LoopbackOnlyNetwork& operator=(const LoopbackOnlyNetwork&) = delete;

    bool ready() const { return m_ready; }
    // The command prefix that runs a program inside (it keeps the process id).
    std::string launcher() const
    {
        return "nsenter --preserve-credentials --user --net --target " + std::to_string(m_pid) + " ";
    }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

// Waits until the file holds the text (at most the given seconds).
bool waitForText(const std::function<std::string()>& read, const std::string& text, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (read().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace

// A player's game started with "-xfjs:lan:" asks the local network for sessions, finds the
// dedicated server on the same machine, joins it as "Player" of party 2 and asks for the sample
// level. A custom message the operator sends from the server's terminal reaches the player's level
// script with its two values and its parameter.
TEST_F(BrimelTest, APlayerFindsTheDedicatedServerOnTheLocalNetworkAndGetsTheOperatorsCustomMessage)
{
    LoopbackOnlyNetwork network(m_folder.root() / "..");
    if (!network.ready())
        GTEST_SKIP() << "this machine gives no user and network namespace (unshare, nsenter, ip)";
    m_launcher = network.launcher();
    const int port = zq::platform::iniGetInt((m_folder.root() / "Brimel.ini").string(), "MultiPlayer", "portUdp", 0);
    ASSERT_GT(port, 0);
    // Both are set to the same port: the server holds it, the player's game binds another and asks
    // the set one on every adapter's broadcast address.
    zq::test::GameFolder player{true};
    zq::platform::iniWriteString((player.root() / "Brimel.ini").string(), "MultiPlayer", "portUdp",
                                 std::to_string(port).c_str());
    const std::string playerBase = (player.root() / "..").string();
    const auto serverOut = [this] { return m_folder.read("../out.txt"); };
    const auto playerOut = [&] { return player.read("../out.txt"); };

    const std::string terminal = (m_folder.root() / ".." / "terminal.fifo").string();
    ASSERT_EQ(mkfifo(terminal.c_str(), 0600), 0);
    const std::string serverShell = command("-ds:lan -lfi", "", "terminal.fifo");
    const pid_t server = fork();
    if (server == 0) {
        execl("/bin/sh", "sh", "-c", serverShell.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const int typing = open(terminal.c_str(), O_WRONLY);
    ASSERT_GE(typing, 0);
    const auto type = [typing](const std::string& line) {
        return write(typing, line.data(), line.size()) == ssize_t(line.size());
    };

    pid_t client = -1;
    const bool started = waitForText(serverOut, "skirmish1: level started", 90);
    if (started) {
        const std::string shell = "SDL_VIDEODRIVER=dummy exec " + m_launcher + "'" + std::string(ZQ_BINARY_DIR) +
                                  "/app/brimel' -gamedir:'" + player.root().string() +
                                  "' -portable -lfi -windowed -xfjs:lan: </dev/null >'" + playerBase + "/out.txt' 2>'" +
                                  playerBase + "/err.txt'";
        client = fork();
        if (client == 0) {
            execl("/bin/sh", "sh", "-c", shell.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    const bool joined = client > 0 && waitForText(playerOut, "skirmish1: level joined", 120);
    const bool sent = joined && type("game::hostSendCustom(7, -1, 513);\n");
    const bool received = sent && waitForText(playerOut, "skirmish1: custom message a ", 60);
    // A second one: the parameter is signed and the values come as the operator typed them.
    const bool sentAgain = received && type("game::hostSendCustom(-3, 1, -2);\n");
    const bool receivedAgain = sentAgain && waitForText(playerOut, "skirmish1: custom message a -3 ", 60);
    // The host's player table has the party the player's game set for its slot.
    const bool tableRead = receivedAgain && type("print(\"operator: slot 1 plays party \", game::getPlayerParty(1), \"\\n\");\n");
    const bool partySeen = tableRead && waitForText(serverOut, "operator: slot 1 plays party ", 60);

    int clientStatus = -1;
    if (client > 0) {
        kill(client, SIGINT);  // as a closed window
        waitpid(client, &clientStatus, 0);
    }
    kill(server, SIGTERM);
    int serverStatus = 0;
    waitpid(server, &serverStatus, 0);
    close(typing);
    const ToolRun ended = result(serverStatus);

    const std::string out = playerOut();
    const std::string told = out + player.read("../err.txt") + player.read("log.txt");
    EXPECT_TRUE(started) << ended.out << ended.err;
    EXPECT_TRUE(joined) << told;
    EXPECT_TRUE(received) << told;
    EXPECT_TRUE(receivedAgain) << told;
    EXPECT_TRUE(partySeen) << ended.out;
    EXPECT_NE(ended.out.find("operator: slot 1 plays party 2 \n"), std::string::npos) << ended.out;
    EXPECT_TRUE(inOrder(out, {"menu: looking for sessions on the local network\n",
                              "menu: found the session 'dedicated session' v1098 \n",
                              "menu: joined the session at the local network\n",
                              "menu: playing in slot 1 as 'Player' of party 2 \n", "skirmish1: level joined\n",
                              "skirmish1: custom message a 7 b -1 param 513 \n",
                              "skirmish1: custom message a -3 b 1 param -2 \n"}))
        << told;
    EXPECT_NE(player.read("log.txt").find("[level] 'skirmish1' started for party 2\n"), std::string::npos) << told;
    EXPECT_EQ(told.find("version mismatch"), std::string::npos) << told;
    EXPECT_TRUE(inOrder(m_folder.read("log.txt"), {"ZQP_C_JOIN - 127.0.0.1:", "StopDedicatedSession"}))
        << m_folder.read("log.txt");
    ASSERT_TRUE(WIFEXITED(clientStatus)) << told;
    EXPECT_EQ(WEXITSTATUS(clientStatus), 0) << told;
    EXPECT_EQ(ended.exitCode, 0) << ended.err;
}

// ---- broken game files ---------------------------------------------------------------------------------

namespace {

enum class Damage { kMissing, kTruncated, kGarbage, kEmpty, kBadScriptLine };

// Damages a file of the game folder copy: removed, cut to a little more than half its bytes (never a
// whole number of tile placement records), overwritten with as many bytes of text, emptied, or (a
// script) given a last line that does not compile, a lone closing brace.
void damage(const fs::path& file, Damage how)
{
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    const auto size = fs::file_size(file);
    switch (how) {
    case Damage::kMissing:
        fs::remove(file);
        break;
    case Damage::kTruncated:
        fs::resize_file(file, size / 2 + 1);
        break;
    case Damage::kEmpty:
        fs::resize_file(file, 0);
        break;
    case Damage::kBadScriptLine:
        std::ofstream(file, std::ios::binary | std::ios::app) << "\n}\n";
        break;
    case Damage::kGarbage: {
        std::string text;
        while (text.size() < size)
            text += "garbage ";
        text.resize(size);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        break;
    }
    }
}

// The log lines of the level start's steps that fail, and the end of the line before a failure.
constexpr const char* kGroundStep = "reading level-data...";
constexpr const char* kObjectsStep = "[levelstart] object definitions\n";
constexpr const char* kScriptStep = "init & compiling AI...";

// A level file of the sample level, damaged, and the start of what the game says about it.
struct BrokenLevelFile {
    const char* name;     // the test's name
    const char* file;     // below the game folder, as it lies on the disk
    Damage damage;
    const char* problem;  // the file as the game names it and what is wrong
    bool server;          // started by the dedicated server's console script, else from the menu
    const char* step = kGroundStep;  // the log line of the step that fails
};

const BrokenLevelFile kBrokenLevelFiles[] = {
    {"LevelFileMissing", "Levels/skirmish1.lvd", Damage::kMissing, "Levels\\skirmish1.lvd: missing", false},
    {"LevelFileTruncated", "Levels/skirmish1.lvd", Damage::kTruncated, "Levels\\skirmish1.lvd: truncated: ", false},
    {"LevelFileGarbage", "Levels/skirmish1.lvd", Damage::kGarbage, "Levels\\skirmish1.lvd: not a level file", false},
    {"PlacementsMissing", "Levels/skirmish1.act", Damage::kMissing, "Levels\\skirmish1.act: missing", false},
    {"PlacementsTruncated", "Levels/skirmish1.act", Damage::kTruncated, "Levels\\skirmish1.act: truncated: ", false},
    {"PlacementsGarbage", "Levels/skirmish1.act", Damage::kGarbage,
     "Levels\\skirmish1.act: not a tile placement file: record 1 (byte 0) has the unknown kind ", false},
    {"TileSetMissing", "gfx/Ground.tsn", Damage::kMissing, "GFX\\Ground.tsn: missing", false},
    {"TileSetTruncated", "gfx/Ground.tsn", Damage::kTruncated, "GFX\\Ground.tsn: truncated: ", false},
    {"TileSetGarbage", "gfx/Ground.tsn", Damage::kGarbage, "GFX\\Ground.tsn: not a tile set file", false},
    {"ServerLevelFileTruncated", "Levels/skirmish1.lvd", Damage::kTruncated, "Levels\\skirmish1.lvd: truncated: ", true},
    {"ServerPlacementsGarbage", "Levels/skirmish1.act", Damage::kGarbage, "Levels\\skirmish1.act: not a tile placement",
     true},
    {"ServerTileSetMissing", "gfx/HumanBuildings.tsn", Damage::kMissing, "GFX\\HumanBuildings.tsn: missing", true},
    {"PlacementsEmpty", "Levels/skirmish1.act", Damage::kEmpty,
     "Levels\\skirmish1.act: empty: the level has no tile placements", false},
    {"ObjectDefinitionsMissing", "Levels/skirmish1.OBD", Damage::kMissing, "Levels\\skirmish1.OBD: missing", false,
     kObjectsStep},
    {"ObjectDefinitionsTruncated", "Levels/skirmish1.OBD", Damage::kTruncated,
     "Levels\\skirmish1.OBD: truncated: ", false, kObjectsStep},
    {"ObjectDefinitionsGarbage", "Levels/skirmish1.OBD", Damage::kGarbage,
     "Levels\\skirmish1.OBD: not an object definition file (it does not begin as a chunk file)", false, kObjectsStep},
    {"ObjectDefinitionsEmpty", "Levels/skirmish1.OBD", Damage::kEmpty, "Levels\\skirmish1.OBD: empty", false,
     kObjectsStep},
    {"LevelScriptDoesNotCompile", "Levels/skirmish1.script", Damage::kBadScriptLine,
     "the level script cannot serve: Levels\\skirmish1.script(", false, kScriptStep},
    {"ServerPlacementsEmpty", "Levels/skirmish1.act", Damage::kEmpty,
     "Levels\\skirmish1.act: empty: the level has no tile placements", true},
    {"ServerObjectDefinitionsTruncated", "Levels/skirmish1.OBD", Damage::kTruncated,
     "Levels\\skirmish1.OBD: truncated: ", true, kObjectsStep},
    {"ServerLevelScriptDoesNotCompile", "Levels/skirmish1.script", Damage::kBadScriptLine,
     "the level script cannot serve: Levels\\skirmish1.script(", true, kScriptStep},
};

void PrintTo(const BrokenLevelFile& c, std::ostream* out)
{
    *out << c.name;
}

class BrokenLevelFileTest : public BrimelTest, public ::testing::WithParamInterface<BrokenLevelFile> {};

}  // namespace

// A level file that is missing, empty, cut short or not of its format, or a level script that does
// not compile, stops the level start: the game names the file and what is wrong (in one message box,
// on a test run's standard error, and in the log), and the player is back in the main menu, the game
// ending in order when asked to; a dedicated server says it on its console and ends by itself in
// order with exit code 1.
TEST_P(BrokenLevelFileTest, StopsTheLevelStartAndNamesTheFile)
{
    const BrokenLevelFile& c = GetParam();
    damage(m_folder.root() / c.file, c.damage);
    const std::string logged = std::string("[E] the level 'Skirmish Valley' cannot start: ") + c.problem;
    ToolRun game;
    if (c.server) {
        // Killed (no exit code) when it does not end by itself.
        game = runWhile("-ds:broken -lfi", 90, [] { return true; }, 0, SIGKILL);
        EXPECT_NE(game.out.find(logged), std::string::npos) << game.out;
        EXPECT_EQ(game.exitCode, 1) << game.err;
        EXPECT_NE(m_folder.read("log.txt").find("** Entering GameExit()"), std::string::npos);
    } else {
        zq::gapiUseHeadlessGL();
        m_videoDriver = "offscreen";
        // The start fails in the menu's frame; the menu then goes back to its main entry.
        game = runUntilOutput("-lfi -windowed -rf:scripts\\\\startlevel.script", "menu: menu_gotoMenuEntry 0 \n", SIGINT);
        const std::string box = std::string("[Error]\nThe level 'Skirmish Valley' cannot start:\n") + c.problem;
        EXPECT_NE(game.err.find(box), std::string::npos) << game.err;
        EXPECT_TRUE(inOrder(game.out, {"startlevel: starting the sample level\n", "menu: menu_switchToMainMenu\n",
                                       "menu: menu_gotoMenuEntry 0 \n"}))
            << game.out;
        EXPECT_EQ(game.out.find("menu: menu_switchToInGameMenu"), std::string::npos) << game.out;
        // One box: the level start's, no other of the same file.
        EXPECT_EQ(game.err.find("[Error]", game.err.find(box) + 1), std::string::npos) << game.err;
        EXPECT_EQ(game.err.find("[Oops...]"), std::string::npos) << game.err;
        EXPECT_EQ(game.exitCode, 0) << game.err;
    }
    EXPECT_EQ(game.out.find("skirmish1: level started"), std::string::npos) << game.out;
    const std::string log = m_folder.read("log.txt");
    if (c.step == kObjectsStep)
        EXPECT_TRUE(inOrder(log, {c.step, logged.c_str()})) << log;
    else
        EXPECT_TRUE(inOrder(log, {c.step, "failed", logged.c_str()})) << log;
    EXPECT_EQ(log.find("[level] '"), std::string::npos) << log;
    EXPECT_FALSE(m_folder.exists("crash.txt")) << m_folder.read("crash.txt");
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenLevelFileTest, ::testing::ValuesIn(kBrokenLevelFiles),
                         [](const ::testing::TestParamInfo<BrokenLevelFile>& info) { return info.param.name; });

// A damaged item database stops the start before the menu, in a player's game and on a dedicated
// server alike: one message names "bmdb.idb" and the byte where the damage was found (a missing one
// the file), in a box (on a test run's standard error) and in the log; it is no crash, and the exit
// code is 1.
TEST_F(BrimelTest, ADamagedItemDatabaseStopsTheStartNamingTheByte)
{
    const fs::path database = m_folder.root() / "bmdb.idb";
    const std::string good = m_folder.read("bmdb.idb");
    // What the message says, in this order.
    struct Case {
        Damage damage;
        std::vector<std::string> problem;
    };
    const Case cases[] = {
        // Cut short: wherever the cut lies, the byte and the file's length are named.
        {Damage::kTruncated,
         {"bmdb.idb is damaged at byte ", " (the file has " + std::to_string(good.size() / 2 + 1) + " bytes): "}},
        // "ga", "rb": 24935 properties and 25202 items; the first item's name would be "ge" bytes long.
        {Damage::kGarbage,
         {"bmdb.idb is damaged at byte 5 (the file has " + std::to_string(good.size()) +
          " bytes): text length 25959 out of range 0 to 1024\n"}},
        {Damage::kMissing, {"bmdb.idb cannot be opened\n"}},
    };
    // Whether the text holds the parts in order from `at` on.
    const auto says = [](const std::string& text, size_t at, const std::vector<std::string>& parts) {
        for (const std::string& part : parts) {
            at = text.find(part, at);
            if (at == std::string::npos)
                return false;
        }
        return true;
    };
    for (const Case& c : cases) {
        for (const char* mode : {"-lfi -windowed", "-ds:broken -lfi"}) {
            std::ofstream(database, std::ios::binary | std::ios::trunc) << good;
            damage(database, c.damage);
            fs::remove(m_folder.root() / "log.txt");
            const ToolRun game = run(mode);
            EXPECT_EQ(game.exitCode, 1) << mode << "\n" << game.err;
            const size_t shown = game.err.find("[Error]\nThe game cannot start:\n");
            ASSERT_NE(shown, std::string::npos) << mode << "\n" << game.err;
            EXPECT_TRUE(says(game.err, shown, c.problem)) << mode << "\n" << game.err;
            EXPECT_EQ(game.err.find("[Error]", shown + 1), std::string::npos) << mode << "\n" << game.err;
            const std::string log = m_folder.read("log.txt");
            const size_t line = log.find("[E] the game cannot start: ");
            ASSERT_NE(line, std::string::npos) << mode << "\n" << log;
            EXPECT_TRUE(says(log, line, c.problem)) << mode << "\n" << log;
            EXPECT_EQ(log.find("[init] game window\n"), std::string::npos) << mode << "\n" << log;
            EXPECT_EQ(log.find("[init] start-up load script"), std::string::npos) << mode << "\n" << log;
            EXPECT_FALSE(m_folder.exists("crash.txt")) << mode << "\n" << m_folder.read("crash.txt");
        }
    }
}
