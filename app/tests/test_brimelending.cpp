// The game executable in a real window on a private X server ends in order when it is asked to from
// outside, whatever it is doing: when its X server goes away (one log line saying the display was
// lost, the exit sequence, exit code 1), and on SIGTERM while the intro video plays or while a
// message box waits for an answer (exit code 0, the box gone with it).

#include "app/startup/gameexit.h"
#include "app/tests/gameonxvfb.h"
#include "app/tests/textorder.h"
#include "platform/files/ini.h"
#include "tools/aviwriter.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>

using namespace std::chrono_literals;

namespace {

// A generous bound for the end after the request (the game ends in well under 5 s; a game that
// keeps running without its display, or waits for the intro's or the box's end, never makes it).
constexpr auto kEndLimit = 30s;

class GameEndingTest : public zq::test::GameOnXvfbTest {
protected:
    // Waits for the game's end after the request; answers its exit code (-2: it did not end).
    int waitForEnd()
    {
        const auto asked = std::chrono::steady_clock::now();
        if (!zq::test::waitUntil(kEndLimit, [&] { return !m_game.running(); }))
            return -2;
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count();
        RecordProperty("end_ms", std::to_string(ms));
        std::printf("the game ended %lld ms after the request\n", static_cast<long long>(ms));
        return m_game.stop(SIGKILL);
    }

    bool inOrder(const std::vector<std::string>& parts) const { return zq::partsInOrder(log(), parts); }

    // Whether a top-level window of the title shows on the display (its UTF-8 name, as SDL sets it).
    bool windowShows(const std::string& title) const
    {
        Display* x = XOpenDisplay(m_display.name().c_str());
        if (!x)
            return false;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        bool shows = false;
        if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && !shows; ++i) {
                XTextProperty name{};
                XWindowAttributes attributes{};
                if (!XGetWMName(x, children[i], &name) || !name.value)
                    continue;
                shows = std::string(reinterpret_cast<const char*>(name.value), name.nitems) == title &&
                        XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable;
                XFree(name.value);
            }
            if (children)
                XFree(children);
        }
        XCloseDisplay(x);
        return shows;
    }
};

}  // namespace

TEST_F(GameEndingTest, EndsInOrderWhenItsDisplayGoesAway)
{
    ASSERT_TRUE(startGame({"SDL_AUDIODRIVER=dummy"}));
    ASSERT_FALSE(waitForWindow().empty()) << report();
    // The menu runs.
    ASSERT_TRUE(zq::test::waitUntil(60s, [&] { return logHas("menu: ") || !m_game.running(); })) << report();
    ASSERT_TRUE(m_game.running()) << report();

    m_display.stop();
    EXPECT_EQ(waitForEnd(), zq::kExitCodeDisplayLost) << report();
    EXPECT_EQ(logCount("[exit] the connection to the display was lost"), 1u) << report();
    EXPECT_TRUE(inOrder({"[exit] the connection to the display was lost: the game ends\n",
                         "** Entering GameExit()...", "Updating logs()...\n"}))
        << report();
}

TEST_F(GameEndingTest, EndsOnSigtermWhileTheIntroVideoPlays)
{
    // An intro of four minutes: the game ends long before it would.
    zq::AviSource intro;
    intro.width = 160;
    intro.height = 90;
    intro.rate = 1;
    intro.frames = zq::introFrames(160, 90, 240);
    intro.mjpeg = true;
    ASSERT_TRUE(zq::writeAviFile((m_folder.root() / "video" / "zqintro.avi").string(), intro));
    const std::string settings = (m_folder.root() / "Brimel.ini").string();
    zq::platform::iniWriteString(settings, "General", "disableVideos", "0");

    ASSERT_TRUE(startGame({"SDL_AUDIODRIVER=dummy"}));
    ASSERT_TRUE(zq::test::waitUntil(120s, [&] { return logHas("introVideo_open\n") || !m_game.running(); }))
        << report();
    ASSERT_TRUE(m_game.running()) << report();

    kill(m_game.pid(), SIGTERM);
    EXPECT_EQ(waitForEnd(), 0) << report();
    EXPECT_TRUE(inOrder({"introVideo_open\n", "[exit] asked to end by a signal\n", "** Entering GameExit()...",
                         "Updating logs()...\n"}))
        << report();
    // The video's guard against a crash is taken back: the next start plays it again.
    EXPECT_EQ(zq::platform::iniGetInt(settings, "General", "disableVideos", -1), 0);
}

TEST_F(GameEndingTest, EndsOnSigtermWhileAMessageBoxWaits)
{
    // A level whose level file is garbage: its start stops with an error box.
    std::ofstream(m_folder.root() / "Levels" / "skirmish1.lvd", std::ios::binary | std::ios::trunc)
        << "not a level file";
    ASSERT_TRUE(startGame({"SDL_AUDIODRIVER=dummy"}, {"-rf:scripts\\startlevel.script"}));
    ASSERT_TRUE(zq::test::waitUntil(120s, [&] { return windowShows("Error") || !m_game.running(); })) << report();
    ASSERT_TRUE(m_game.running()) << report();
    EXPECT_TRUE(logHas("[E] the level 'Skirmish Valley' cannot start: ")) << report();

    kill(m_game.pid(), SIGTERM);
    EXPECT_EQ(waitForEnd(), 0) << report();
    EXPECT_TRUE(inOrder({"[E] the level 'Skirmish Valley' cannot start: ", "[exit] asked to end by a signal\n",
                         "** Entering GameExit()...", "Updating logs()...\n"}))
        << report();
    // The box went with the game.
    EXPECT_TRUE(zq::test::waitUntil(20s, [&] { return !windowShows("Error"); }));
}
