// The options as a player changes them, kept in the user's folder: the game in a real window with its
// own HOME and XDG folders (not portable), Music unticked and the effects slider moved in the options,
// the game ended and started again with the same HOME; the settings come back, the options show them
// and the game folder's own "Brimel.ini" is left as it was.

#include "app/tests/gameonxvfb.h"
#include "app/tests/windowshot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class KeptSettingsTest : public zq::test::GameOnXvfbTest {
protected:
    // The game as a player starts it: settings and logs in the user's folders below HOME.
    bool startAsPlayer()
    {
        const std::string brimel = std::string(ZQ_BINARY_DIR) + "/app/brimel";
        const std::string home = m_home.string();
        return m_game.start({brimel, "-gamedir:" + m_folder.root().string(), "-windowed", "-lfi"},
                            {"DISPLAY=" + m_display.name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                             "HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share",
                             "XDG_CONFIG_HOME=" + home + "/.config", "XDG_CACHE_HOME=" + home + "/.cache"},
                            (m_base / "game.txt").string());
    }
    fs::path userFolder() const { return m_home / ".local" / "share" / "Brimel"; }
    std::string userLog() const { return readFile(userFolder() / "log.txt"); }
    std::string userSettings() const { return readFile(userFolder() / "Brimel.ini"); }
    bool userLogHas(const std::string& part) const { return userLog().find(part) != std::string::npos; }
    std::string userReport() const
    {
        const std::string text = userLog();
        return "\n--- log.txt (end) ---\n" + text.substr(text.size() > 3000 ? text.size() - 3000 : 0) +
               "\n--- user settings ---\n" + userSettings();
    }
    // As hoverMenuButton, reading the user's log.
    bool hoverButton(const std::string& window, int x, int y)
    {
        const std::string hoverLine = "CSoundEngine::play 1272\n";
        const auto count = [&] {
            const std::string text = userLog();
            size_t n = 0;
            for (size_t at = text.find(hoverLine); at != std::string::npos; at = text.find(hoverLine, at + 1))
                ++n;
            return n;
        };
        for (int attempt = 0; attempt < 30 && m_game.running(); ++attempt) {
            const size_t seen = count();
            if (!m_display.xdotool("mousemove --window " + window + " 400 580") ||
                !m_display.xdotool("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y)))
                return false;
            if (zq::test::waitUntil(3s, [&] { return count() > seen; }))
                return true;
        }
        return false;
    }
    // Starts the game, waits for its menu and opens the options (Options at (400, 340)).
    std::string startAndOpenOptions()
    {
        if (!startAsPlayer())
            return {};
        const std::string window = waitForWindow();
        if (window.empty() ||
            !zq::test::waitUntil(120s, [&] { return userLogHas("menu: menu_update, 100 calls") || !m_game.running(); }) ||
            !hoverButton(window, 400, 340) || !m_display.xdotool("click 1") ||
            !zq::test::waitUntil(60s, [&] { return userLogHas("display modes, the game runs at") || !m_game.running(); }))
            return {};
        return window;
    }

    fs::path m_home = m_base / "home";
};

}  // namespace

TEST_F(KeptSettingsTest, MusicUntickedAndAMovedSliderComeBackAfterARestartWithTheSameHome)
{
    const std::string gameIni = readFile(m_folder.root() / "Brimel.ini");
    std::string window = startAndOpenOptions();
    ASSERT_FALSE(window.empty()) << userReport();
    EXPECT_TRUE(userLogHas("menu: settings music 1 music volume 80 effects volume 60 voices volume 80")) << userReport();
    // The resolution list names the size the window has.
    EXPECT_TRUE(userLogHas("the game runs at 800x600")) << userReport();

    // The options lie at (180, 100): Music's box at (216, 158), the effects slider from x 390 at y 222.
    ASSERT_TRUE(m_display.xdotool("mousemove --window " + window + " 216 158 click 1"));
    ASSERT_TRUE(zq::test::waitUntil(60s, [&] { return userSettings().find("Music=0") != std::string::npos; }))
        << userReport();
    ASSERT_TRUE(m_display.xdotool("mousemove --window " + window + " 440 222 click 1"));
    ASSERT_TRUE(zq::test::waitUntil(60s, [&] { return userSettings().find("EffectsVolume=23") != std::string::npos; }))
        << userReport();
    m_game.stop(SIGINT);
    EXPECT_EQ(readFile(m_folder.root() / "Brimel.ini"), gameIni) << "the game folder's settings stay as they were";

    // The same HOME again: the settings are read back at start, and the options show them.
    fs::remove(userFolder() / "log.txt");
    window = startAndOpenOptions();
    ASSERT_FALSE(window.empty()) << userReport();
    EXPECT_TRUE(userLogHas("menu: settings music 0 music volume 80 effects volume 23 voices volume 80")) << userReport();
    EXPECT_FALSE(userLogHas("menu: the menu music plays")) << "Music is unticked" << userReport();
    ASSERT_TRUE(m_display.xdotool("mousemove --window " + window + " 150 560"));
    zq::test::RgbImage panel;
    std::string error;
    const bool matched = zq::test::waitUntil(60s, [&] {
        zq::test::RgbImage shot;
        if (!zq::test::captureWindow(m_display.name(), std::stoul(window), shot, error))
            return false;
        panel = zq::test::cropImage(shot, 180, 100, 440, 410);
        if (zq::test::updatingGoldens())
            return true;
        return zq::test::compareWithGolden("window_options_kept", panel, {}, false).matched;
    });
    if (zq::test::updatingGoldens()) {
        ASSERT_TRUE(matched) << error;
        // Let the panel settle before it is written.
        zq::test::RgbImage again;
        ASSERT_TRUE(zq::test::waitUntil(60s, [&] {
            zq::test::RgbImage shot;
            if (!zq::test::captureWindow(m_display.name(), std::stoul(window), shot, error))
                return false;
            again = zq::test::cropImage(shot, 180, 100, 440, 410);
            const bool same = again == panel;
            panel = again;
            return same;
        }));
        EXPECT_TRUE(zq::test::writePng(zq::test::windowGoldenPath("window_options_kept"), panel));
    } else {
        EXPECT_TRUE(matched) << zq::test::compareWithGolden("window_options_kept", panel).message << userReport();
    }
    m_game.stop(SIGINT);
}
