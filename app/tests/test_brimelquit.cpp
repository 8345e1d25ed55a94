// The game executable in a real window on a private X server: a click on the main menu's Quit
// fades the menu out to black and ends the program with exit code 0 through its exit sequence.

#include "app/tests/apptestfolder.h"
#include "app/tests/xvfbdisplay.h"
#include "platform/files/ini.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

uint32_t bigEndian(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

class BrimelQuitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!zq::test::XvfbDisplay::installed())
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it): no X display to run the "
                            "game's window on";
        ASSERT_FALSE(zq::test::findInPath("xdotool").empty())
            << "xdotool is missing: scripts/install-deps.sh installs it";
        ASSERT_FALSE(zq::test::findInPath("xwd").empty()) << "xwd is missing: scripts/install-deps.sh installs it";
        std::string error;
        ASSERT_TRUE(m_display.start((m_base / "xvfb.txt").string(), error)) << error;
        // A UDP port of its own, so that runs in parallel do not meet.
        const int port = 20000 + (int(getpid()) * 131 + 11) % 30000;
        zq::platform::iniWriteString((m_folder.root() / "Brimel.ini").string(), "MultiPlayer", "portUdp",
                                     std::to_string(port).c_str());
    }

    std::string log() const { return m_folder.read("log.txt"); }
    bool logHas(const std::string& part) const { return log().find(part) != std::string::npos; }
    std::string report() const
    {
        const std::string text = log();
        return "\n--- log.txt (end) ---\n" + text.substr(text.size() > 3000 ? text.size() - 3000 : 0) +
               "\n--- output ---\n" + m_folder.read("../game.txt").substr(0, 3000);
    }

    // The sum of the colour values of the screen (xwd's dump of the root window); -1 when no dump
    // came.
    int64_t brightness() const
    {
        const fs::path dump = m_base / "screen.xwd";
        const std::string command =
            "DISPLAY=" + m_display.name() + " timeout 20 xwd -root -silent -out '" + dump.string() + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            return -1;
        std::ifstream in(dump, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (bytes.size() < 100)
            return -1;
        // The header's size and its number of colour entries (12 bytes each) come before the pixels.
        const size_t pixels = size_t(bigEndian(bytes, 0)) + size_t(bigEndian(bytes, 76)) * 12;
        if (pixels > bytes.size())
            return -1;
        int64_t sum = 0;
        for (size_t at = pixels; at < bytes.size(); ++at)
            sum += bytes[at];
        return sum;
    }

    zq::test::GameFolder m_folder{true};
    fs::path m_base = m_folder.root().parent_path();
    zq::test::XvfbDisplay m_display;
    zq::test::ChildProcess m_game;
};

}  // namespace

TEST_F(BrimelQuitTest, QuitFadesTheMenuOutAndEndsTheProgram)
{
    const std::string brimel = std::string(ZQ_BINARY_DIR) + "/app/brimel";
    ASSERT_TRUE(m_game.start({brimel, "-gamedir:" + m_folder.root().string(), "-portable", "-windowed", "-lfi"},
                             {"DISPLAY=" + m_display.name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"},
                             (m_base / "game.txt").string()));
    std::string window;
    ASSERT_TRUE(zq::test::waitUntil(120s, [&] {
        return (m_display.xdotool("search --onlyvisible --name Brimel", &window) && !window.empty()) ||
               !m_game.running();
    })) << report();
    ASSERT_TRUE(m_game.running()) << report();
    window = window.substr(0, window.find('\n'));

    // Over Quit (400, 340 of the 800 x 600 window), from below the menu, until the game's interface
    // hears the pointer enter: the menu lays its buttons out a few frames after it starts.
    const std::string hoverLine = "(call) CSoundEngine::play 1272\n";
    bool hovered = false;
    for (int attempt = 0; attempt < 30 && !hovered && m_game.running(); ++attempt) {
        ASSERT_TRUE(m_display.xdotool("mousemove --window " + window + " 400 580"));
        ASSERT_TRUE(m_display.xdotool("mousemove --window " + window + " 400 340"));
        hovered = zq::test::waitUntil(3s, [&] { return logHas(hoverLine); });
    }
    ASSERT_TRUE(hovered) << "the pointer over Quit never reached the button" << report();
    const int64_t lit = brightness();
    ASSERT_GT(lit, 0) << "the menu shows";

    ASSERT_TRUE(m_display.xdotool("click 1"));
    ASSERT_TRUE(zq::test::waitUntil(30s, [&] { return logHas("menu: quit\n") || !m_game.running(); })) << report();
    // Until the program has ended: the menu darkens on its way to black (a fade, not black at
    // once).
    bool darkening = false;
    ASSERT_TRUE(zq::test::waitUntil(120s, [&] {
        const int64_t now = brightness();
        darkening = darkening || (now > lit / 10 && now < lit * 9 / 10);
        return !m_game.running();
    })) << report();
    EXPECT_TRUE(darkening) << "the menu went black at once";
    EXPECT_EQ(m_game.stop(SIGTERM), 0) << report();
    const std::string text = log();
    EXPECT_LT(text.find("menu: quit\n"), text.find("** Entering GameExit()...")) << report();
    EXPECT_NE(text.find("Updating logs()...\n"), std::string::npos) << report();
}
