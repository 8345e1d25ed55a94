// The sample game's main menu end to end: the menu frames on the OpenGL device under the software
// renderer at 800 x 600 on a fixed frame time, the first GUI frame that shows the menu (the 11th)
// drawn and compared with its golden before it is presented, then the mouse through the window's
// message queue: over Options (its hover look and sound), a click (the options screen, a second
// golden), the check box, Back. The options' slider, sorted list and open drop-down and the multiplayer
// screen's selected name, chosen level and chat with users and messages on loopback (two more goldens).
// Also the logo and a caption seen in the frame's pixels, the wide background and the German
// captions.

#include "app/startup/commandline.h"
#include "app/startup/displaysetup.h"
#include "app/frame/gamewindow.h"
#include "app/frame/gametick.h"
#include "app/menu/guihostapp.h"
#include "app/typedata/itemdbloader.h"
#include "app/frame/mainloop.h"
#include "app/menu/menuframe.h"
#include "app/input/mouse.h"
#include "app/input/mousehandlersets.h"
#include "app/control/gamecontrol.h"
#include "app/scripts/scriptengineslot.h"
#include "app/settings/settings.h"
#include "app/scripts/startscripts.h"
#include "app/settings/videosettings.h"
#include "app/tests/headlesswindow.h"
#include "apptestfolder.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/sprites/puregfxsplitimg.h"
#include "gfx/fonts/standardfonts.h"
#include "gfx/engine/gfxcache.h"
#include "gfx/tests/golden.h"
#include "gui/widgets/buttonwidget.h"
#include "gui/manager/guihost.h"
#include "gui/manager/guimanager.h"
#include "gui/text/contentbm.h"
#include "gui/widgets/guistate.h"
#include "zqgen_lib/markup/content.h"
#include "gui/widgets/inputwidgets.h"
#include "gui/widgets/listwidgets.h"
#include "gui/widgets/textwidgets.h"
#include "sound/soundnet.h"
#include "net/chatclients.h"
#include "net/inet.h"
#include "net/tests/servicenodes.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "platform/threads/clock.h"
#include "platform/files/files.h"
#include "platform/window/windowsystem.h"
#include "platform/window/winmsg.h"
#include "scriptif/tests/samplefonts.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/perfcounter.h"
#include "zqgen_lib/resources/resptrlist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace zq;
using namespace zq::platform;

namespace {

int64_t g_fakeNs = 0;
int64_t fakeCounter()
{
    return g_fakeNs;
}

std::vector<int32_t> g_sounds;
int32_t recordSound(int32_t, _datastream& payload, void*)
{
    int32_t number = 0;
    payload >> number;
    g_sounds.push_back(number);
    return 0;
}

int64_t makeLParam(int32_t x, int32_t y)
{
    return int64_t((uint32_t(y) << 16) | (uint32_t(x) & 0xFFFF));
}

class MenuGuiTest : public ::testing::Test {
protected:
    void start(int32_t width, int32_t height, const char* language)
    {
        // The first GUI frame of the program: the frame count and the golden frame depend on it.
        ASSERT_EQ(g_guiManager, nullptr) << "an earlier test left its GUI manager behind";
        ASSERT_EQ(g_guiFrames, 0) << "an earlier test left its GUI frames counted";
        ResetMenuFrameState();
        shellScripts().resetAll();
        AddStartupIncludeFolders();
        std::strncpy(g_language, language, sizeof g_language - 1);
        LoadTextDbs();
        // Applying the window mode opens the device and creates the program's texture caches.
        ASSERT_TRUE(zq::test::OpenHeadlessGameWindow(m_windows, width, height, true));
        ASSERT_FALSE(g_gfxEngine.pureGfxCaches().empty());
        zq::test::LoadSampleFonts();
        standardFonts().bind(g_resGfx);
        BindGuiFonts();
        InstallGuiHost();
        SetMenuMouseHandlers();
        SetFrameHandlers({MenuFrame, nullptr});
        g_gameState = kGameStateMenu;
        perfCounterInit();
        g_fakeNs = platform::perfCounter();
        platform::setCounterSource(fakeCounter);
        // The clocks measure from the fake counter's start, whatever earlier clocks left behind.
        ResetGameTicks();
        _message::getInstance().addListener(kGuiSoundMessageType, recordSound);
        // The multiplayer screen's search broadcasts on this machine's loopback only.
        _ADAPTER loopback;
        loopback.address = 0x7F000001;
        loopback.mask = 0xFFFFFFFF;
        _inet::setAdapters({loopback});
        m_started = true;
    }
    void TearDown() override
    {
        if (!m_started)
            return;
        _message::getInstance().removeListener(kGuiSoundMessageType, recordSound, nullptr);
        _inet::readAdapters();
        GuiShutdown();
        platform::setCounterSource(nullptr);
        g_guiFrames = 0;
        SetGuiHost(nullptr);
        UnbindGuiFonts();
        standardFonts().reset();
        g_resGfx.freeAll();
        SetFrameHandlers({});
        // The menu's mouse handlers and drag threshold, its pressed buttons.
        for (int32_t slot = 0; slot < MS_SLOT_COUNT; ++slot)
            g_mouse.setHandler(slot, nullptr);
        g_mouse.setDragThreshold(CMouse::kDefaultDragThreshold);
        g_mouse.reset();
        g_gameState = 0;
        ReleaseGraphicsEngine();
        m_windows.shutdown();
        g_gameWindow = 0;
        g_fullScreen = true;
        shellScripts().resetAll();
        ResetMenuFrameState();
        std::strncpy(g_language, "en", sizeof g_language - 1);
    }

    // One turn of the main loop, the clock 16 ms on.
    void step()
    {
        g_fakeNs += 16 * 1000000LL;
        MainLoopStep();
    }
    // Turns the loop until the GUI has run the given number of frames.
    void runGuiFrames(int32_t frames)
    {
        for (int32_t turn = 0; turn < 200 && g_guiFrames < frames; ++turn)
            step();
        ASSERT_EQ(g_guiFrames, frames);
    }
    void post(uint32_t message, uint64_t wParam, int32_t x, int32_t y)
    {
        m_windows.postMessage(g_gameWindow, message, wParam, makeLParam(x, y));
    }
    // One loop turn of the GUI alone: the window's messages, then one GUI frame recorded and
    // replayed on the game window's engine as the menu frame does it; gives the picture before it
    // is presented.
    std::vector<uint8_t> guiFrame()
    {
        PumpMessages();
        CGfxEngineBrimel& gfx = g_gfxEngine;
        gfx.beginPipe();
        gfx.sceneBegin();
        gfx.setViewport(0, 0, gfx.screenWidth(), gfx.screenHeight(), 0);
        GuiFrame();
        gfx.sceneEnd();
        gfx.endPipe();
        gfx.flushPipe();
        return capture();
    }
    std::vector<uint8_t> capture()
    {
        std::vector<uint8_t> pixels(size_t(g_gfxEngine.api().screen_getMem()), 0);
        pixels.resize(size_t(std::max(g_gfxEngine.api().screen_capture(pixels.data()), 0)));
        return pixels;
    }
    std::vector<int32_t> takeSounds()
    {
        _message::getInstance().dispatchAll(kGuiSoundMessageType);
        std::vector<int32_t> out;
        out.swap(g_sounds);
        return out;
    }
    bool visible(const char* path) { return g_guiManager->getWidget(path)->isVisible(); }

    zq::test::GameFolder m_folder{true};
    platform::WindowSystem m_windows;
    bool m_started = false;
};

}  // namespace

TEST_F(MenuGuiTest, MainMenuAnswersTheMouse)
{
    start(800, 600, "en");
    if (HasFatalFailure())
        return;
    runGuiFrames(10);
    ASSERT_NE(g_guiManager, nullptr);
    EXPECT_EQ(g_guiManager->drawCount(), 5);
    // The program's own menu frames put what they cached into the cache textures: none is left
    // waiting for its upload.
    for (const auto& cache : g_gfxEngine.pureGfxCaches())
        EXPECT_FALSE(cache->isLocked()) << "a menu frame drew from a cache it did not upload";
    EXPECT_TRUE(visible("screen.mainMenu"));
    zq::test::expectGolden("menu_main", guiFrame(), 800, 600, "app/tests/golden");
    takeSounds();

    // Over Options: its hover look and the enter sound.
    post(WM_MOUSEMOVE, 0, 400, 340);
    guiFrame();
    Widget* options = g_guiManager->getWidget("screen.mainMenu.options");
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->isHovered());
    EXPECT_EQ(takeSounds(), std::vector<int32_t>{2});

    // A click: the click sound, the options screen instead of the main menu.
    post(WM_LBUTTONDOWN, MK_LBUTTON, 400, 340);
    post(WM_LBUTTONUP, 0, 400, 340);
    guiFrame();
    std::vector<int32_t> sounds = takeSounds();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), 1), sounds.end());
    EXPECT_TRUE(visible("screen.options"));
    EXPECT_FALSE(visible("screen.mainMenu"));
    zq::test::expectGolden("menu_options", guiFrame(), 800, 600, "app/tests/golden");

    // The check box (Music, ticked by default) toggles with its sound; the sound engine takes it at
    // once.
    auto* music = dynamic_cast<CheckBoxWidget*>(g_guiManager->getWidget("screen.options.music"));
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->checked);
    post(WM_MOUSEMOVE, 0, 216, 158);
    guiFrame();
    post(WM_LBUTTONDOWN, MK_LBUTTON, 216, 158);
    post(WM_LBUTTONUP, 0, 216, 158);
    guiFrame();
    EXPECT_FALSE(music->checked);
    sounds = takeSounds();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), 4), sounds.end());
    EXPECT_FLOAT_EQ(g_soundEngine.getVolMusic(), 0.0f);

    // Back to the main menu.
    post(WM_MOUSEMOVE, 0, 400, 470);
    guiFrame();
    post(WM_LBUTTONDOWN, MK_LBUTTON, 400, 470);
    post(WM_LBUTTONUP, 0, 400, 470);
    guiFrame();
    EXPECT_TRUE(visible("screen.mainMenu"));
    EXPECT_FALSE(visible("screen.options"));
    // The sound engine's volumes are the options': music off, effects 60, voices 80.
    EXPECT_FLOAT_EQ(g_soundEngine.getVolMusic(), 0.0f);
    EXPECT_FLOAT_EQ(g_soundEngine.getVolSFX(), 0.6f);
    EXPECT_FLOAT_EQ(g_soundEngine.getVolVoice(), 0.8f);

    EXPECT_FALSE(std::filesystem::exists(m_folder.root() / "GUI" / "parse_error.txt"));
    EXPECT_FALSE(std::filesystem::exists(m_folder.root() / "GUI" / "script_error.txt"));
}

// In the level the menu's panels are hidden: a click where the Quit button stood reaches no button
// (it would end the program); back from the level the main menu shows again.
TEST_F(MenuGuiTest, TheMenuHidesInTheLevelSoAClickThereReachesNoButton)
{
    start(800, 600, "en");
    if (HasFatalFailure())
        return;
    runGuiFrames(10);
    ASSERT_NE(g_guiManager, nullptr);
    ASSERT_TRUE(visible("screen.mainMenu"));
    RunMenuScriptText("menu_switchToInGameMenu();");
    EXPECT_FALSE(visible("screen"));
    takeSounds();
    post(WM_MOUSEMOVE, 0, 400, 400);
    guiFrame();
    post(WM_LBUTTONDOWN, MK_LBUTTON, 400, 400);
    post(WM_LBUTTONUP, 0, 400, 400);
    guiFrame();
    EXPECT_EQ(takeSounds(), std::vector<int32_t>{}) << "no button heard the pointer or the click";
    EXPECT_FALSE(g_guiManager->getWidget("screen.mainMenu.quit")->isHovered());
    RunMenuScriptText("menu_switchToMainMenu();menu_gotoMenuEntry(0);");
    EXPECT_TRUE(visible("screen"));
    EXPECT_TRUE(visible("screen.mainMenu"));
}

// The options' widgets and the multiplayer screen: a slider pressed, the languages sorted by a title
// click, the resolutions opened; then the multiplayer screen with part of the name selected and the
// chat of the lobby's client with two users and their messages.
TEST_F(MenuGuiTest, OptionsAndTheMultiplayerScreenShowTheirWidgets)
{
    start(800, 600, "en");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(LoadItemDb());
    // The rich text's pieces, as the program's start-up installs them.
    setContentFactory(_content_bm::create);
    runGuiFrames(10);
    auto clickAt = [&](int32_t x, int32_t y) {
        post(WM_MOUSEMOVE, 0, x, y);
        guiFrame();
        post(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
        post(WM_LBUTTONUP, 0, x, y);
        guiFrame();
    };
    clickAt(400, 340);
    ASSERT_TRUE(visible("screen.options"));

    // The options panel lies at (180, 100): the music slider from x 390, 200 wide with a 14-pixel knob.
    auto* music = dynamic_cast<SliderWidget*>(g_guiManager->getWidget("screen.options.musicVolume"));
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->value, 80);
    clickAt(440, 192);
    EXPECT_EQ(music->value, 23);
    auto* languages = dynamic_cast<ListBoxWidget*>(g_guiManager->getWidget("screen.options.languages"));
    ASSERT_NE(languages, nullptr);
    clickAt(420, 309);
    EXPECT_EQ(languages->sortColumn(), 0);
    EXPECT_STREQ(languages->getItemText(0, 0), "Deutsch");
    EXPECT_STREQ(languages->getSelectedText(1), "en");
    auto* resolution = dynamic_cast<DropDownListWidget*>(g_guiManager->getWidget("screen.options.resolution"));
    ASSERT_NE(resolution, nullptr);
    EXPECT_STREQ(resolution->getSelectedText(), "800 x 600");
    clickAt(450, 284);
    EXPECT_TRUE(resolution->isOpen());
    post(WM_MOUSEMOVE, 0, 450, 324);
    guiFrame();
    zq::test::expectGolden("menu_options_widgets", guiFrame(), 800, 600, "app/tests/golden");
    clickAt(450, 324);
    EXPECT_FALSE(resolution->isOpen());
    EXPECT_STREQ(resolution->getSelectedText(), "1280 x 720");

    // Back (400, 470), then Multiplayer (400, 220): the multiplayer screen, which joins the lobby chat.
    clickAt(400, 470);
    ASSERT_TRUE(visible("screen.mainMenu"));
    clickAt(400, 220);
    ASSERT_TRUE(visible("screen.multiplayer"));

    // The lobby's chat: its client on loopback with a second user, both having spoken, in place of the
    // client the screen made.
    zq::test::ServiceHarness h;
    zq::test::ServiceNode& hostNode = h.add();
    zq::test::ServiceNode& otherNode = h.add();
    hostNode.dispatch = false;
    otherNode.dispatch = false;
    CUSHChatService service(*hostNode.layer, &hostNode.bus);
    CUSHChatClient mine(*hostNode.layer, "127.0.0.1", hostNode.address.port, 128, "Player", &hostNode.bus);
    CUSHChatClient other(*otherNode.layer, "127.0.0.1", hostNode.address.port, 128,
                         "Morgan", &otherNode.bus);
    h.each = [&] {
        service.update();
        mine.update();
        other.update();
    };
    ASSERT_TRUE(h.until([&] { return mine.users().size() == 2; }));
    other.say("Anyone up for the valley?");
    ASSERT_TRUE(h.until([&] { return CUSHChatClient::entryCount(mine.text) == 1; }));
    mine.say("+Ready when you are");
    ASSERT_TRUE(h.until([&] { return CUSHChatClient::entryCount(mine.text) == 2; }));
    delete g_chatClients[0];
    g_chatClients[0] = &mine;

    // The screen lies at (20, 118): the name field from (120, 163).
    clickAt(200, 174);
    auto* name = dynamic_cast<TextInputWidget*>(g_guiManager->getWidget("screen.multiplayer.playerName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(g_guiState.focused(), name);
    g_guiManager->dispatchEvent(GuiEvent{GUI_EV_KEY, 35, 0, 0});
    for (int32_t i = 0; i < 3; ++i)
        g_guiManager->dispatchEvent(GuiEvent{GUI_EV_KEY, 37, 0, 4});
    EXPECT_EQ(name->getSelectedText(), "yer");
    auto* levels = dynamic_cast<ListBoxWidget*>(g_guiManager->getWidget("screen.multiplayer.levels"));
    ASSERT_NE(levels, nullptr);
    // The second level of the list (from y 256: the title row, then a row every 9 pixels).
    clickAt(100, 278);
    EXPECT_EQ(levels->getSelected(), 1);
    EXPECT_EQ(g_guiState.focused(), nullptr) << "a press elsewhere took the focus away";
    clickAt(200, 174);
    g_guiManager->dispatchEvent(GuiEvent{GUI_EV_KEY, 35, 0, 0});
    for (int32_t i = 0; i < 3; ++i)
        g_guiManager->dispatchEvent(GuiEvent{GUI_EV_KEY, 37, 0, 4});
    post(WM_MOUSEMOVE, 0, 790, 590);
    guiFrame();
    guiFrame();
    auto* chat = dynamic_cast<ChatBoxWidget*>(g_guiManager->getWidget("screen.multiplayer.lobbyChat"));
    ASSERT_NE(chat, nullptr);
    ASSERT_EQ(chat->chatLog().rowCount(), 1);
    EXPECT_NE(chat->userLog().rows()[0].find("2 user(s)"), std::string::npos);
    zq::test::expectGolden("menu_multiplayer", guiFrame(), 800, 600, "app/tests/golden");
    g_chatClients[0] = nullptr;
    g_itemDb.clear();
    setContentFactory(nullptr);
}

// Counts the pixels of the rectangle [x0, x1) x [y0, y1) of an 800-wide RGB capture that pass the test.
template <typename Test>
int32_t countPixels(const std::vector<uint8_t>& rgb, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Test test)
{
    int32_t count = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const size_t at = (size_t(y) * 800 + size_t(x)) * 3;
            if (at + 2 < rgb.size() && test(rgb[at], rgb[at + 1], rgb[at + 2]))
                ++count;
        }
    return count;
}

// The running menu draws from the program's own texture caches and fonts: the logo's gold and the
// white caption of Options, neither of which the dark blue background has.
TEST_F(MenuGuiTest, MenuFrameShowsImagesAndCaptions)
{
    start(800, 600, "en");
    if (HasFatalFailure())
        return;
    runGuiFrames(10);
    const std::vector<uint8_t> frame = guiFrame();
    ASSERT_EQ(frame.size(), size_t(800 * 600 * 3));
    auto gold = [](uint8_t r, uint8_t g, uint8_t b) { return r > 200 && g > 90 && b < 110; };
    auto white = [](uint8_t r, uint8_t g, uint8_t b) { return r > 220 && g > 220 && b > 220; };
    EXPECT_GT(countPixels(frame, 280, 36, 520, 108, gold), 500) << "the logo";
    EXPECT_GT(countPixels(frame, 360, 270, 440, 290, white), 20) << "the Options caption";
    EXPECT_EQ(countPixels(frame, 0, 0, 800, 600, gold), countPixels(frame, 280, 36, 520, 108, gold))
        << "gold only in the logo";
}

TEST_F(MenuGuiTest, WideScreenBackgroundAndGermanCaptions)
{
    start(1280, 800, "de");
    if (HasFatalFailure())
        return;
    runGuiFrames(1);
    ASSERT_NE(g_guiManager, nullptr);
    ASSERT_EQ(g_guiManager->hugeImages().size(), 1u);
    ASSERT_NE(g_guiManager->hugeImages()[0].image, nullptr);
    EXPECT_EQ(g_guiManager->hugeImages()[0].image->sCols, 5) << "the 16:10 background, 640 wide";
    auto* skirmish = dynamic_cast<ButtonWidget*>(g_guiManager->getWidget("screen.mainMenu.skirmish"));
    ASSERT_NE(skirmish, nullptr);
    EXPECT_EQ(skirmish->caption, "Gefecht");
    // Captions are drawn in the program's standard fonts.
    EXPECT_EQ(g_guiState.font(2), gameFont("fnt_ig2"));
    EXPECT_EQ(g_guiState.font(16), gameFont("fnt_system"));
}

// A change of the window mode to another aspect class brings the background of that class.
TEST_F(MenuGuiTest, AWindowModeOfAnotherAspectReloadsTheBackground)
{
    start(800, 600, "en");
    if (HasFatalFailure())
        return;
    runGuiFrames(1);
    ASSERT_NE(g_guiManager, nullptr);
    ASSERT_EQ(g_guiManager->hugeImages().size(), 1u);
    ASSERT_NE(g_guiManager->hugeImages()[0].image, nullptr);
    const int32_t narrow = g_guiManager->hugeImages()[0].image->sCols;
    VideoSettings wide;
    wide.width = 1280;
    wide.height = 800;
    ASSERT_TRUE(ApplyWindowMode(false, wide, false));
    ASSERT_NE(g_guiManager->hugeImages()[0].image, nullptr);
    EXPECT_EQ(g_guiManager->hugeImages()[0].image->sCols, 5) << "the 16:10 background, 640 wide";
    EXPECT_NE(narrow, 5);
}
