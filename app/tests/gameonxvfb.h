#pragma once
// A test fixture that runs the game executable on a copy of the sample game folder in a real window
// on a private X server: the game's log and output, its window, and the pointer over a menu button.

#include "app/tests/apptestfolder.h"
#include "app/tests/xvfbdisplay.h"
#include "platform/files/ini.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace zq::test {

class GameOnXvfbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!XvfbDisplay::installed())
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it): no X display to run the "
                            "game's window on";
        ASSERT_FALSE(findInPath("xdotool").empty()) << "xdotool is missing: scripts/install-deps.sh installs it";
        std::string error;
        ASSERT_TRUE(m_display.start((m_base / "xvfb.txt").string(), error)) << error;
        // A UDP port of its own (from the process id and the test's name), so that runs in parallel do not meet.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const int port = 20000 + int((unsigned(getpid()) * 131u + std::hash<std::string>{}(name)) % 30000u);
        platform::iniWriteString((m_folder.root() / "Brimel.ini").string(), "MultiPlayer", "portUdp",
                                 std::to_string(port).c_str());
        // The multiplayer screen's search asks this machine only, never the local network.
        platform::iniWriteString((m_folder.root() / "Brimel.ini").string(), "MultiPlayer", "lanSearch",
                                 ("127.0.0.1:" + std::to_string(port)).c_str());
    }

    // Starts the game windowed on the display, its log written at once, with `env` on top and
    // `args` after its own switches.
    bool startGame(const std::vector<std::string>& env, const std::vector<std::string>& args = {})
    {
        const std::string brimel = std::string(ZQ_BINARY_DIR) + "/app/brimel";
        std::vector<std::string> all = {"DISPLAY=" + m_display.name(), "SDL_VIDEODRIVER=x11"};
        all.insert(all.end(), env.begin(), env.end());
        std::vector<std::string> argv = {brimel, "-gamedir:" + m_folder.root().string(), "-portable", "-windowed",
                                         "-lfi"};
        argv.insert(argv.end(), args.begin(), args.end());
        return m_game.start(argv, all, (m_base / "game.txt").string());
    }

    std::string log() const { return m_folder.read("log.txt"); }
    bool logHas(const std::string& part) const { return log().find(part) != std::string::npos; }
    size_t logCount(const std::string& part) const
    {
        const std::string text = log();
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
    // What a failed wait shows: the end of the game's log and its output.
    std::string report() const
    {
        const std::string text = log();
        return "\n--- log.txt (end) ---\n" + text.substr(text.size() > 3000 ? text.size() - 3000 : 0) +
               "\n--- output ---\n" + m_folder.read("../game.txt").substr(0, 3000);
    }

    // The game's window once it shows (empty when the game ended first or none came in 120 s).
    std::string waitForWindow()
    {
        using namespace std::chrono_literals;
        std::string found;
        waitUntil(120s, [&] {
            return (m_display.xdotool("search --onlyvisible --name Brimel", &found) && !found.empty()) ||
                   !m_game.running();
        });
        return m_game.running() ? found.substr(0, found.find('\n')) : std::string();
    }

    // Moves the pointer from below the menu onto (x, y) of the 800 x 600 window until the game's
    // interface hears it enter the button there (its hover sound is played): the menu lays its
    // buttons out a few frames after it starts. Answers whether it did.
    bool hoverMenuButton(const std::string& window, int x, int y)
    {
        using namespace std::chrono_literals;
        const std::string hoverLine = "CSoundEngine::play 1272\n";
        for (int attempt = 0; attempt < 30 && m_game.running(); ++attempt) {
            const size_t seen = logCount(hoverLine);
            if (!m_display.xdotool("mousemove --window " + window + " 400 580") ||
                !m_display.xdotool("mousemove --window " + window + " " + std::to_string(x) + " " +
                                   std::to_string(y)))
                return false;
            if (waitUntil(3s, [&] { return logCount(hoverLine) > seen; }))
                return true;
        }
        return false;
    }

    GameFolder m_folder{true};
    std::filesystem::path m_base = m_folder.root().parent_path();
    XvfbDisplay m_display;
    ChildProcess m_game;
};

}  // namespace zq::test
