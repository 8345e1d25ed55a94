// The game executable in a real window on a private X server, its sound through SDL's disk audio
// driver: a hover over a menu button and a click on it are heard in the written samples.

#include "app/tests/apptestfolder.h"
#include "app/tests/xvfbdisplay.h"
#include "platform/files/ini.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// 22,050 frames a second of two 16-bit samples.
constexpr uintmax_t kBytesPerSecond = 88200;
// A sample this far from 0 is sound, not rounding noise.
constexpr int kLoud = 200;
// Half of the sample menu's shortest sound, the click (40 frames of two samples).
constexpr int64_t kHeard = 40;

uintmax_t fileSize(const fs::path& path)
{
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    return error ? 0 : size;
}

// The samples of the file's bytes [from, to) that are loud.
int64_t loudSamples(const fs::path& path, uintmax_t from, uintmax_t to)
{
    std::ifstream in(path, std::ios::binary);
    in.seekg(std::streamoff(from & ~uintmax_t(1)));
    std::vector<int16_t> samples((to - from) / 2);
    in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * 2));
    samples.resize(size_t(in.gcount() / 2));
    return std::count_if(samples.begin(), samples.end(), [](int16_t s) { return std::abs(int(s)) > kLoud; });
}

size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class BrimelAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!zq::test::XvfbDisplay::installed())
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it): no X display to run the "
                            "game's window on";
        ASSERT_FALSE(zq::test::findInPath("xdotool").empty())
            << "xdotool is missing: scripts/install-deps.sh installs it";
        std::string error;
        ASSERT_TRUE(m_display.start((m_base / "xvfb.txt").string(), error)) << error;
        // A UDP port of its own, so that runs in parallel do not meet.
        const int port = 20000 + (int(getpid()) * 131 + 7) % 30000;
        zq::platform::iniWriteString((m_folder.root() / "Brimel.ini").string(), "MultiPlayer", "portUdp",
                                     std::to_string(port).c_str());
    }

    std::string log() const { return m_folder.read("log.txt"); }
    std::string output() const { return m_folder.read("../game.txt"); }
    // What a failed wait shows: the end of the game's log and its output.
    std::string report() const
    {
        const std::string text = log();
        return "\n--- log.txt (end) ---\n" + text.substr(text.size() > 3000 ? text.size() - 3000 : 0) +
               "\n--- output ---\n" + output().substr(0, 3000);
    }
    bool logHas(const std::string& part) const { return log().find(part) != std::string::npos; }

    zq::test::GameFolder m_folder{true};
    fs::path m_base = m_folder.root().parent_path();
    fs::path m_audio = m_base / "audio.raw";
    zq::test::XvfbDisplay m_display;
    zq::test::ChildProcess m_game;
};

}  // namespace

TEST_F(BrimelAudioTest, HoverAndClickOnAMenuButtonAreHeard)
{
    const std::string brimel = std::string(ZQ_BINARY_DIR) + "/app/brimel";
    ASSERT_TRUE(m_game.start({brimel, "-gamedir:" + m_folder.root().string(), "-portable", "-windowed", "-lfi"},
                             {"DISPLAY=" + m_display.name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=disk",
                              "SDL_DISKAUDIOFILE=" + m_audio.string()},
                             (m_base / "game.txt").string()));

    // The audio device opens at start-up, the first menu frame loads the sounds of the item database.
    ASSERT_TRUE(zq::test::waitUntil(120s, [&] { return logHas(" sounds loaded\n") || !m_game.running(); }))
        << report();
    ASSERT_TRUE(m_game.running()) << report();
    EXPECT_TRUE(logHas("[sound] audio device open: SDL driver \"disk\"")) << report();
    EXPECT_FALSE(logHas("[i] 0 sounds loaded")) << report();
    std::string window;
    ASSERT_TRUE(zq::test::waitUntil(30s, [&] {
        return m_display.xdotool("search --onlyvisible --name Brimel", &window) && !window.empty();
    })) << report();
    window = window.substr(0, window.find('\n'));

    // Over Options (400, 280 of the 800 x 600 window), from below the menu, until the game's
    // interface hears the pointer enter: the menu lays its buttons out a few frames after it starts.
    const uintmax_t beforeHover = fileSize(m_audio);
    const std::string hoverLine = "(call) CSoundEngine::play 1272\n";
    bool hovered = false;
    for (int attempt = 0; attempt < 30 && !hovered && m_game.running(); ++attempt) {
        const size_t seen = countOf(log(), hoverLine);
        ASSERT_TRUE(m_display.xdotool("mousemove --window " + window + " 400 580"));
        ASSERT_TRUE(m_display.xdotool("mousemove --window " + window + " 400 280"));
        hovered = zq::test::waitUntil(3s, [&] { return countOf(log(), hoverLine) > seen; });
    }
    ASSERT_TRUE(hovered) << "the pointer over Options never reached the button" << report();
    // A second of sound after the hover, then the click.
    const uintmax_t hoverHeard = fileSize(m_audio) + kBytesPerSecond;
    ASSERT_TRUE(zq::test::waitUntil(30s, [&] { return fileSize(m_audio) >= hoverHeard; }))
        << "the disk audio file stopped growing at " << fileSize(m_audio) << report();
    const uintmax_t beforeClick = fileSize(m_audio);

    ASSERT_TRUE(m_display.xdotool("click 1"));
    ASSERT_TRUE(zq::test::waitUntil(30s, [&] { return logHas("(call) CSoundEngine::play 1273\n"); })) << report();
    const uintmax_t clickHeard = fileSize(m_audio) + kBytesPerSecond;
    ASSERT_TRUE(zq::test::waitUntil(30s, [&] { return fileSize(m_audio) >= clickHeard; })) << report();
    const uintmax_t end = fileSize(m_audio);
    m_game.stop(SIGINT);

    // Nothing plays in the menu before the pointer comes; the hover's tone and the click follow.
    EXPECT_EQ(loudSamples(m_audio, 0, beforeHover), 0) << "sound before the hover" << report();
    EXPECT_GE(loudSamples(m_audio, beforeHover, beforeClick), kHeard) << "no hover sound" << report();
    EXPECT_GE(loudSamples(m_audio, beforeClick, end), kHeard) << "no click sound" << report();
    EXPECT_FALSE(logHas("[sound] can not load")) << report();
}
