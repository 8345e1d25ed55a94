// The game executable in a real window on a private X server: a click on the main menu's Quit
// fades the menu out to black and ends the program with exit code 0 through its exit sequence.

#include "app/tests/gameonxvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

uint32_t bigEndian(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

class BrimelQuitTest : public zq::test::GameOnXvfbTest {
protected:
    void SetUp() override
    {
        GameOnXvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_FALSE(zq::test::findInPath("xwd").empty()) << "xwd is missing: scripts/install-deps.sh installs it";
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
};

}  // namespace

TEST_F(BrimelQuitTest, QuitFadesTheMenuOutAndEndsTheProgram)
{
    ASSERT_TRUE(startGame({"SDL_AUDIODRIVER=dummy"}));
    const std::string window = waitForWindow();
    ASSERT_FALSE(window.empty()) << report();

    // Over Quit (400, 400 of the 800 x 600 window).
    ASSERT_TRUE(hoverMenuButton(window, 400, 400)) << "the pointer over Quit never reached the button" << report();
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
