// The game executable in a real window on a private X server, its sound through SDL's disk audio
// driver: a hover over a menu button and a click on it are heard in the written samples (the music
// unticked, nothing else), and the music plays in the menu and in a level.

#include "app/tests/gameonxvfb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

class BrimelAudioTest : public zq::test::GameOnXvfbTest {
protected:
    fs::path m_audio = m_base / "audio.raw";
};

}  // namespace

TEST_F(BrimelAudioTest, HoverAndClickOnAMenuButtonAreHeard)
{
    // Music unticked in the options, as the settings keep it: the menu is silent until the pointer comes.
    zq::platform::iniWriteString((m_folder.root() / "Brimel.ini").string(), "General", "Music", "0");
    ASSERT_TRUE(startGame({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + m_audio.string()}));

    // The audio device opens at start-up, the first menu frame loads the sounds of the item database.
    ASSERT_TRUE(zq::test::waitUntil(120s, [&] { return logHas(" sounds loaded\n") || !m_game.running(); }))
        << report();
    ASSERT_TRUE(m_game.running()) << report();
    EXPECT_TRUE(logHas("[sound] audio device open: SDL driver \"disk\"")) << report();
    EXPECT_FALSE(logHas("[i] 0 sounds loaded")) << report();
    const std::string window = waitForWindow();
    ASSERT_FALSE(window.empty()) << report();

    // Over Options (400, 340 of the 800 x 600 window).
    const uintmax_t beforeHover = fileSize(m_audio);
    ASSERT_TRUE(hoverMenuButton(window, 400, 340)) << "the pointer over Options never reached the button" << report();
    // A second of sound after the hover, then the click.
    const uintmax_t hoverHeard = fileSize(m_audio) + kBytesPerSecond;
    ASSERT_TRUE(zq::test::waitUntil(30s, [&] { return fileSize(m_audio) >= hoverHeard; }))
        << "the disk audio file stopped growing at " << fileSize(m_audio) << report();
    const uintmax_t beforeClick = fileSize(m_audio);

    ASSERT_TRUE(m_display.xdotool("click 1"));
    ASSERT_TRUE(zq::test::waitUntil(30s, [&] { return logHas("CSoundEngine::play 1273\n"); })) << report();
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

// The menu's music loop is heard from the first menu frames; Skirmish and Start bring the sample
// level, whose calm loop follows; back in the menu its loop is heard again. The effects and voices are
// at 0 in the settings, so that nothing but the music is heard.
TEST_F(BrimelAudioTest, TheMusicPlaysInTheMenuAndInALevel)
{
    const std::string ini = (m_folder.root() / "Brimel.ini").string();
    zq::platform::iniWriteString(ini, "General", "EffectsVolume", "0");
    zq::platform::iniWriteString(ini, "General", "VoicesVolume", "0");
    ASSERT_TRUE(startGame({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + m_audio.string()}));
    ASSERT_TRUE(zq::test::waitUntil(120s, [&] { return logHas("menu: the menu music plays\n") || !m_game.running(); }))
        << report();
    EXPECT_TRUE(logHas("menu: settings music 1 music volume 80 effects volume 0 voices volume 0")) << report();
    const std::string window = waitForWindow();
    ASSERT_FALSE(window.empty()) << report();

    // Two seconds of the menu.
    const uintmax_t menuFrom = fileSize(m_audio);
    ASSERT_TRUE(zq::test::waitUntil(60s, [&] { return fileSize(m_audio) >= menuFrom + 2 * kBytesPerSecond; })) << report();
    const int64_t menuLoud = loudSamples(m_audio, menuFrom, menuFrom + 2 * kBytesPerSecond);

    // Skirmish (400, 160), then the set-up's Start (300, 400).
    ASSERT_TRUE(hoverMenuButton(window, 400, 160)) << report();
    ASSERT_TRUE(m_display.xdotool("click 1"));
    ASSERT_TRUE(zq::test::waitUntil(60s, [&] { return logHas("menu: skirmish set-up") || !m_game.running(); })) << report();
    ASSERT_TRUE(m_display.xdotool("mousemove --window " + window + " 300 400 click 1"));
    ASSERT_TRUE(zq::test::waitUntil(240s, [&] {
        return logHas("skirmish1: the level's music plays, 2 streams loaded") || !m_game.running();
    })) << report();
    // Two seconds of the level, a moment after its music started.
    const uintmax_t levelFrom = fileSize(m_audio) + kBytesPerSecond / 2;
    ASSERT_TRUE(zq::test::waitUntil(60s, [&] { return fileSize(m_audio) >= levelFrom + 2 * kBytesPerSecond; }))
        << report();
    const int64_t levelLoud = loudSamples(m_audio, levelFrom, levelFrom + 2 * kBytesPerSecond);

    // Escape, then Leave to menu (400, 370) of the in-game menu: the level's sounds fade out, the
    // menu's music comes back at the volume of the options.
    ASSERT_TRUE(m_display.xdotool("mousemove --window " + window + " 150 450"));
    ASSERT_TRUE(m_display.xdotool("key Escape"));
    ASSERT_TRUE(zq::test::waitUntil(60s, [&] { return logHas("(i) the in-game menu is open") || !m_game.running(); }))
        << report();
    ASSERT_TRUE(m_display.xdotool("mousemove --window " + window + " 400 370 click 1"));
    ASSERT_TRUE(zq::test::waitUntil(120s, [&] {
        return logCount("menu: the menu music plays\n") >= 2 || !m_game.running();
    })) << report();
    // Past the second the level's sounds take to fade out.
    const uintmax_t backFrom = fileSize(m_audio) + 2 * kBytesPerSecond;
    ASSERT_TRUE(zq::test::waitUntil(60s, [&] { return fileSize(m_audio) >= backFrom + 2 * kBytesPerSecond; }))
        << report();
    const int64_t backLoud = loudSamples(m_audio, backFrom, backFrom + 2 * kBytesPerSecond);
    m_game.stop(SIGINT);

    // Music fills most of every second: far more than any short sound would.
    constexpr int64_t kMusic = kBytesPerSecond / 2 / 4;  // a quarter of the samples of a second
    EXPECT_GE(menuLoud, 2 * kMusic) << "the menu is silent" << report();
    EXPECT_GE(levelLoud, 2 * kMusic) << "the level is silent" << report();
    EXPECT_GE(backLoud, 2 * kMusic) << "the menu is silent after the level" << report();
    EXPECT_FALSE(logHas("[sound] can not load")) << report();
}
