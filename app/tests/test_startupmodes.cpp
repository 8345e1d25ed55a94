// Runs the game executable to see how it starts: which folder it takes as the game folder, when it
// stops for want of a display, where "-ue" writes the word file, and that tool modes run no online
// check.

#include "apptestfolder.h"
#include "platform/files/ini.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class StartupModesTest : public ::testing::Test {
protected:
    StartupModesTest()
    {
        // A UDP port of its own, so that runs of tests in parallel do not meet.
        static int runs = 0;
        const int port = 20000 + (int(getpid()) * 137 + runs++ * 19) % 30000;
        zq::platform::iniWriteString((m_folder.root() / "Brimel.ini").string(), "MultiPlayer", "portUdp",
                                     std::to_string(port).c_str());
        fs::create_directories(elsewhere());
    }

    fs::path base() const { return m_folder.root().parent_path(); }
    // A folder beside the game folder that holds no game.
    fs::path elsewhere() const { return base() / "elsewhere"; }

    // The shell line that runs "brimel <arguments>" (as the shell reads them) in the folder, with no
    // display and no video driver named but those in `environment` ("NAME=value ...").
    std::string command(const fs::path& folder, const std::string& environment, const std::string& arguments) const
    {
        return "cd '" + folder.string() + "' && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
               environment + " '" + ZQ_BINARY_DIR + "/app/brimel' " + arguments + " </dev/null >'" +
               (base() / "out.txt").string() + "' 2>'" + (base() / "err.txt").string() + "'";
    }

    Outcome result(int status) const
    {
        Outcome r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = m_folder.read("../out.txt");
        r.err = m_folder.read("../err.txt");
        return r;
    }

    // Runs the executable until it ends, or until its standard error holds `until` (when not empty),
    // at most 90 seconds; one still running then is asked to end as a closed window does, and waited
    // for.
    Outcome run(const fs::path& folder, const std::string& environment, const std::string& arguments,
                const std::string& until = "") const
    {
        fs::remove(base() / "err.txt");
        const std::string shell = command(folder, environment, arguments);
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", shell.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (std::chrono::steady_clock::now() < deadline &&
               (until.empty() || m_folder.read("../err.txt").find(until) == std::string::npos)) {
            if (waitpid(pid, &status, WNOHANG) == pid)
                return result(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid, SIGINT);
        waitpid(pid, &status, 0);
        return result(status);
    }

    zq::test::GameFolder m_folder{true};
};

}  // namespace

// Without "-gamedir:" the current folder is the game folder when it holds "Brimel.ini"; a folder
// that is none stops the start with one line that says how to name one. A player's game without a
// display stops the same way; tool modes need no display.
TEST_F(StartupModesTest, TheGameFolderAndTheDisplayAreFoundOrTheStartStopsWithOneLine)
{
    const std::string check = "-portable '-sn:Levels\\default.script'";
    const auto noGameFolderIn = [](const fs::path& folder) {
        return "brimel: no game folder found: '" + folder.string() +
               "' holds no Brimel.ini; start the game in its game folder or name it with -gamedir:<folder>\n";
    };
    const std::string noDisplay = "brimel: no display: ";
    struct Case {
        const char* name;
        fs::path folder;
        std::string environment;
        std::string arguments;
        int exitCode;
        std::string line;  // the one line on standard error, or empty for a start that goes on
    } cases[] = {
        {"the game folder, no -gamedir", m_folder.root(), "", check, 0, ""},
        {"a sub-folder of the game folder, no -gamedir", m_folder.root() / "scripts", "", check, 1,
         noGameFolderIn(m_folder.root() / "scripts")},
        {"another folder, no -gamedir", elsewhere(), "", check, 1, noGameFolderIn(elsewhere())},
        {"-gamedir: names the game folder", elsewhere(), "", "-gamedir:'" + m_folder.root().string() + "' " + check, 0,
         ""},
        {"-gamedir: names a folder without Brimel.ini", m_folder.root(), "",
         "-gamedir:'" + elsewhere().string() + "' " + check, 1,
         "brimel: '" + elsewhere().string() + "' is no game folder: it holds no Brimel.ini"},
        {"-gamedir: names no folder", m_folder.root(), "", "-gamedir:/nonexistent/zq " + check, 1,
         "brimel: cannot enter the game folder '/nonexistent/zq' named by -gamedir:\n"},
        {"a player's game without a display", m_folder.root(), "", "-portable -windowed", 1, noDisplay},
        {"a player's game without a display, a tool switch after a script for the menu", m_folder.root(), "",
         "-portable '-rf:scripts\\startlevel.script' -cy", 1, noDisplay},
        {"a tool mode without a display", m_folder.root(), "", "-portable -ss:find", 0, ""},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.folder, c.environment, c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.out << r.err;
        if (c.line.empty()) {
            EXPECT_EQ(r.err.find("brimel: "), std::string::npos) << c.name << "\n" << r.err;
            continue;
        }
        EXPECT_NE(r.err.find(c.line), std::string::npos) << c.name << "\n" << r.err;
        EXPECT_EQ(countOf(r.err, "brimel: "), 1u) << c.name << "\n" << r.err;
        EXPECT_EQ(r.err.find("Cannot find script-file"), std::string::npos) << c.name << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.name;
    }
}

// A display named by WAYLAND_DISPLAY or DISPLAY, or a video driver chosen, lets a player's game
// past the display check; a dedicated server needs none of them.
TEST_F(StartupModesTest, AnyNamedDisplayOrVideoDriverOrTheDedicatedServerGoesOnWithTheStart)
{
    const char* const passed = "[start] UDP layer on port";
    struct Case {
        const char* environment;
        const char* arguments;
    } cases[] = {
        {"WAYLAND_DISPLAY=zq-test-no-such-socket", "-portable -windowed"},
        {"DISPLAY=:5987", "-portable -windowed"},
        {"SDL_VIDEODRIVER=dummy", "-portable -windowed"},
        {"", "-portable -ds:nodisplay"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(m_folder.root(), c.environment, c.arguments, passed);
        EXPECT_EQ(r.err.find("brimel: no display"), std::string::npos) << c.environment << " " << c.arguments << "\n"
                                                                        << r.err;
        EXPECT_NE(r.err.find(passed), std::string::npos) << c.environment << " " << c.arguments << "\n" << r.err;
    }
}

// "-ue" writes the word file to "brimel.uew" below the write folder, "-ue:<file>" to that file
// there; the terminal names the path. A file outside the write folder is refused.
TEST_F(StartupModesTest, TheWordFileGoesToTheDefaultNameOrTheNamedFileBelowTheWriteFolder)
{
    const fs::path userData = fs::path(std::getenv("XDG_DATA_HOME")) / "Brimel";
    struct Case {
        const char* arguments;
        fs::path file;  // empty: refused
    } cases[] = {
        {"-portable -ue", m_folder.root() / "brimel.uew"},
        {"-portable -ue:", m_folder.root() / "brimel.uew"},
        {"-portable -ue:zq.uew", m_folder.root() / "zq.uew"},
        {"-portable '-ue:words\\zq.uew'", m_folder.root() / "words" / "zq.uew"},
        {"-ue", userData / "brimel.uew"},
        {"-portable '-ue:..\\zq.uew'", {}},
        {"-portable -ue:/tmp/zq.uew", {}},
    };
    for (const Case& c : cases) {
        if (!c.file.empty())
            fs::remove(c.file);
        const Outcome r = run(m_folder.root(), "", c.arguments);
        if (c.file.empty()) {
            EXPECT_EQ(r.exitCode, 1) << c.arguments;
            EXPECT_NE(r.out.find("[E] cannot write the word file '"), std::string::npos) << c.arguments << "\n" << r.out;
            continue;
        }
        EXPECT_EQ(r.exitCode, 0) << c.arguments << "\n" << r.err;
        EXPECT_EQ(r.out, "Word file written: " + c.file.string() + "\n") << c.arguments;
        const std::string text = m_folder.read(fs::relative(c.file, m_folder.root()).string());
        EXPECT_NE(text.find("/C1\"Commands\"\n"), std::string::npos) << c.arguments;
        EXPECT_NE(text.find("array.string.find\n"), std::string::npos) << c.arguments;
    }
    EXPECT_FALSE(fs::exists(base() / "zq.uew"));
}

// The word file of the sample folder equals the golden file (ZQ_UPDATE_GOLDEN=1 rewrites it): the
// header with one percent sign on its second line, the keywords, the console engine's rows in
// registration order (the game functions, then the console's), only the built-ins for the level
// engine, then the class names of both.
TEST_F(StartupModesTest, TheWordFileOfTheSampleFolderEqualsTheGoldenFile)
{
    const Outcome r = run(m_folder.root(), "", "-portable -ue:words.txt");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string text = m_folder.read("words.txt");
    const fs::path golden = fs::path(ZQ_SOURCE_DIR) / "app" / "tests" / "golden" / "words.txt";
    if (const char* update = std::getenv("ZQ_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::ofstream(golden, std::ios::binary) << text;
        return;
    }
    std::ifstream in(golden, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, expected);
    EXPECT_EQ(text.substr(text.find('\n') + 1, 37), "/Function String = \"%^{function^}*(\"\n");
    const size_t commands = text.find("#print\n\n");
    ASSERT_NE(commands, std::string::npos);
    EXPECT_LT(text.find("\ngame::pause\n", commands), text.find("\ncon_info\n", commands));
    EXPECT_LT(text.find("\ncon_info\n", commands), text.find("\nsystem\n", commands));
    const size_t level = text.find("\n\n", text.find("\nsystem\n", commands));
    const size_t vartypes = text.find("/C2\"Vartypes\"\n");
    EXPECT_EQ(text.find("game::pause", level), std::string::npos) << "the level engine has only the built-ins";
    EXPECT_LT(level, vartypes);
}

// Tool modes skip the online start-up: no reachability test and no announcement to the master
// servers with its wait; a player's game announces itself (the sample folder's master server is
// on this machine).
TEST_F(StartupModesTest, ToolModesStartNoOnlineCheck)
{
    const char* const toolLine = "[start] tool mode: no online checks\n";
    const char* const announcement = "[start] start-up update: announcing to the master servers '127.0.0.1:27960'\n";
    m_folder.write("deep/old.txt", "old");
    struct Case {
        const char* arguments;
        int exitCode;
    } cases[] = {
        {"'-sc:Levels\\default.script'", 0}, {"'-sn:Levels\\default.script'", 0}, {"-ss:find", 0},
        {"-ue", 0},                          {"-dcry", 0},                        {"-delta:soon", 1},
        {"-windowed -ue:zq.uew", 0},
    };
    for (const Case& c : cases) {
        const Outcome r = run(m_folder.root(), "", std::string("-portable ") + c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(toolLine), std::string::npos) << c.arguments << "\n" << r.err;
        EXPECT_EQ(r.err.find("[start] start-up update"), std::string::npos) << c.arguments << "\n" << r.err;
        EXPECT_EQ(r.err.find("[start] reachability test"), std::string::npos) << c.arguments << "\n" << r.err;
    }
    EXPECT_TRUE(m_folder.exists("deep/old.txt"));

    // A script for the menu ends the evaluation: the tool switch after it is not read, and the
    // player's game announces itself.
    fs::remove(m_folder.root() / "brimel.uew");
    const Outcome game =
        run(m_folder.root(), "SDL_VIDEODRIVER=dummy", "-portable '-rf:scripts\\startlevel.script' -ue", announcement);
    EXPECT_NE(game.err.find(announcement), std::string::npos) << game.err;
    EXPECT_EQ(game.err.find(toolLine), std::string::npos) << game.err;
    EXPECT_FALSE(m_folder.exists("brimel.uew"));
}
