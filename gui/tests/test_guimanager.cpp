// The GUI manager: building from a description, lookup by path, showing and hiding, tooltips,
// tab focus, the loading frames, resolution-dependent images and the error screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/manager/guihost.h"
#include "gui/manager/guimanager.h"
#include "gui/tests/guifolder.h"
#include "gui/widgets/buttonwidget.h"
#include "gui/widgets/panelwidget.h"
#include "gui/widgets/guistate.h"
#include "zqscript_lib/script.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/messaging/messagebus.h"

namespace zq {
namespace {

const char* const kClasses = R"(// widget classes
button menuButton {
  size 200 40
  position 0 0
  gfxElements { rect frame { color #FF202020 filled } }
  tooltip "A button"
}
)";

const char* const kMain = R"(#include "GUI\classes.txt"
panel screen {
  size 100% 100%
  position 0 0
  panel mainMenu {
    size 400 300
    position center center
    menuButton Options { position 10 10 }
    picture pic { size 1 1 position 0 0 }
    panel Sub { size 100 100 position 0 0 label Deep { size 10 10 position 0 0 } }
  }
  panel options {
    size 400 300
    position center -10%
    inputbox name { size 100 20 position 0 0 }
    inputbox other { size 100 20 position 0 30 }
  }
}
panel side {
  size 100 100
  position 0 0
  inputbox one { size 10 10 position 0 0 }
  inputbox two { size 10 10 position 0 20 }
}
)";

// Records the interface sounds posted on the event-sound type while it lives.
class SoundRecorder {
public:
    SoundRecorder()
    {
        _message::getInstance().dispatchAll(kGuiSoundMessageType);
        s_sounds = &m_sounds;
        _message::getInstance().addListener(kGuiSoundMessageType, &SoundRecorder::listen);
    }
    ~SoundRecorder()
    {
        _message::getInstance().removeListener(kGuiSoundMessageType, &SoundRecorder::listen, nullptr);
        s_sounds = nullptr;
    }
    std::vector<int32_t> take()
    {
        _message::getInstance().dispatchAll(kGuiSoundMessageType);
        std::vector<int32_t> out;
        out.swap(m_sounds);
        return out;
    }

private:
    static int32_t listen(int32_t, _datastream& payload, void*)
    {
        int32_t number = 0;
        payload >> number;
        if (s_sounds)
            s_sounds->push_back(number);
        return 0;
    }
    static inline std::vector<int32_t>* s_sounds = nullptr;
    std::vector<int32_t> m_sounds;
};

class FakeHost : public GuiHost {
public:
    CGfxEngine* engine() override { return nullptr; }
    int32_t pointerX() override { return x; }
    int32_t pointerY() override { return y; }
    int32_t frameMs() override { return 20; }
    int32_t screenWidth() override { return width; }
    int32_t screenHeight() override { return height; }
    void drawLoadingScreen() override { ++loadingScreens; }
    CScriptThread* scriptParent() override { return parent; }
    const CTextItemDb* languageTexts() override { return nullptr; }

    CScriptThread* parent = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 800;
    int32_t height = 600;
    int32_t loadingScreens = 0;
};

class GuiManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.write("GUI\\classes.txt", kClasses);
        folder.write("GUI\\main_menu.txt", kMain);
        SetGuiHost(&host);
    }
    void TearDown() override
    {
        GuiShutdown();
        SetGuiHost(nullptr);
        g_guiFrames = 0;
        g_guiState.setFocused(nullptr);
    }
    GuiManager& load()
    {
        manager = std::make_unique<GuiManager>(nullptr);
        EXPECT_TRUE(manager->load());
        return *manager;
    }

    test::GuiFolder folder;
    FakeHost host;
    std::unique_ptr<GuiManager> manager;
};

TEST_F(GuiManagerTest, BuildsPanelsInFileOrderAndFindsWidgetsByPath)
{
    GuiManager& m = load();
    ASSERT_EQ(m.panels().size(), 2u);
    EXPECT_EQ(m.panels()[0]->name(), "screen");
    EXPECT_EQ(m.panels()[1]->name(), "side");
    EXPECT_EQ(folder.read("GUI\\expanded.txt"), std::string(kClasses) + std::string(kMain).substr(26));

    Widget* options = m.getWidget("screen.mainMenu.options");
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->getType(), WIDGET_BUTTON);
    EXPECT_EQ(options->tooltip(), "A button");
    EXPECT_EQ(m.getWidget("screen.MAINMENU.sub.deep")->name(), "Deep");
    EXPECT_EQ(m.getWidget("Screen.mainMenu"), nullptr);
    EXPECT_EQ(m.getWidget("screen.mainMenu.pic"), nullptr);
    // Nested panels at the first level start hidden; deeper ones keep their visibility.
    EXPECT_FALSE(m.getWidget("screen.mainMenu")->isVisible());
    EXPECT_TRUE(m.getWidget("screen.mainMenu.Sub")->isVisible());
    EXPECT_TRUE(m.showPanel("screen.mainMenu"));
    EXPECT_TRUE(m.getWidget("screen.mainMenu")->isVisible());
    EXPECT_FALSE(m.showPanel("screen.mainMenu.Options"));

    g_guiState.setTooltipWidget(options);
    m.hidePanel("screen.mainMenu.Options");
    EXPECT_TRUE(options->isVisible());
    EXPECT_EQ(g_guiState.tooltipWidget(), nullptr);
    m.hidePanel("screen.mainMenu");
    EXPECT_FALSE(m.getWidget("screen.mainMenu")->isVisible());
}

TEST_F(GuiManagerTest, TabMovesTheFocusInEveryVisiblePanel)
{
    GuiManager& m = load();
    m.showPanel("screen.options");
    g_guiState.setFocused(nullptr);
    m.dispatchEvent(GuiEvent{GUI_EV_CHAR, 9, 0, 0});
    // Each visible top-level panel takes one step: "screen" gives the focus to its second input
    // (the first only arms the walk); "side" then finds the focus outside itself and keeps it.
    EXPECT_EQ(g_guiState.focused(), m.getWidget("screen.options.name"));
    m.dispatchEvent(GuiEvent{GUI_EV_CHAR, 9, 0, 0});
    EXPECT_EQ(g_guiState.focused(), m.getWidget("screen.options.other"));
    g_guiState.setFocused(nullptr);
    m.hidePanel("screen");
    m.dispatchEvent(GuiEvent{GUI_EV_CHAR, 9, 0, 0});
    EXPECT_EQ(g_guiState.focused(), m.getWidget("side.one"));
}

TEST_F(GuiManagerTest, TooltipTimer)
{
    GuiManager& m = load();
    m.showPanel("screen.mainMenu");
    m.update(0);
    m.layoutAll();
    Widget* options = m.getWidget("screen.mainMenu.Options");
    const int32_t x = int32_t(options->screenX()) + 5;
    const int32_t y = int32_t(options->screenY()) + 5;
    m.dispatchEvent(GuiEvent{GUI_EV_MOVE, x, y, 0});
    EXPECT_EQ(g_guiState.tooltipWidget(), options);
    EXPECT_EQ(m.idleTime(), 0);
    for (int32_t i = 0; i < 60; ++i)
        m.update(20);
    EXPECT_GE(m.idleTime(), GuiManager::kTooltipDelay);
    m.dispatchEvent(GuiEvent{GUI_EV_MOVE, x + 1, y, 0});
    EXPECT_EQ(m.idleTime(), GuiManager::kTooltipShown);
    // Leaving the button inside its panel.
    m.dispatchEvent(GuiEvent{GUI_EV_MOVE, x, y + 100, 0});
    EXPECT_FALSE(options->isHovered());
    m.dispatchEvent(GuiEvent{GUI_EV_MOVE, x, y, 0});
    EXPECT_EQ(m.idleTime(), 0) << "entering a widget restarts the timer";
}

// Top-level panels drawn one over the other: the one drawn last takes the press and the release
// of its button; the button beneath sees the pointer's moves only.
TEST_F(GuiManagerTest, TheTopPanelsButtonKeepsItsPressAndRelease)
{
    folder.write("GUI\\main_menu.txt", std::string("#include \"GUI\\classes.txt\"\n") +
                                            "panel lower { size 300 300 position 0 0 menuButton a { position 0 0 } }\n"
                                            "panel upper { size 300 300 position 0 0 menuButton b { position 0 0 } }\n");
    GuiManager& m = load();
    m.update(20);  // the GUI clock, which stamps the clicks, runs
    m.layoutAll();
    Widget* lower = m.getWidget("lower.a");
    Widget* upper = m.getWidget("upper.b");
    ASSERT_TRUE(lower && upper);
    m.dispatchEvent(GuiEvent{GUI_EV_MOVE, 20, 20, 0});
    EXPECT_TRUE(lower->isHovered() && upper->isHovered());
    m.dispatchEvent(GuiEvent{GUI_EV_DOWN, 20, 20, 0});
    EXPECT_TRUE(upper->isPressed());
    EXPECT_FALSE(lower->isPressed());
    m.dispatchEvent(GuiEvent{GUI_EV_UP, 20, 20, 0});
    EXPECT_GT(upper->lastClickTime(), 0);
    EXPECT_EQ(lower->lastClickTime(), 0) << "the release never reached the lower button";
    m.dispatchEvent(GuiEvent{GUI_EV_MOVE, 500, 500, 0});
    EXPECT_FALSE(lower->isHovered() || upper->isHovered());
}

// The pointer is read once a frame, its buttons as they come: a click that arrives with the move
// that brought the pointer enters the button (its sound, its tooltip) before it presses it.
TEST_F(GuiManagerTest, AClickWhereThePointerWasNotSeenEntersTheButtonFirst)
{
    GuiManager& m = load();
    m.showPanel("screen.mainMenu");
    m.update(20);
    m.layoutAll();
    Widget* options = m.getWidget("screen.mainMenu.Options");
    const int32_t x = int32_t(options->screenX()) + 5;
    const int32_t y = int32_t(options->screenY()) + 5;
    // The pointer rests where nothing is (the side panel's text inputs at the origin sound when
    // the pointer leaves them).
    m.dispatchEvent(GuiEvent{GUI_EV_MOVE, 300, 5, 0});
    g_guiState.setTooltipWidget(nullptr);
    SoundRecorder sounds;
    m.dispatchEvent(GuiEvent{GUI_EV_DOWN, x, y, 0});
    m.dispatchEvent(GuiEvent{GUI_EV_UP, x, y, 0});
    EXPECT_EQ(sounds.take(), (std::vector<int32_t>{GUI_SOUND_ENTER, GUI_SOUND_CLICK}));
    EXPECT_EQ(g_guiState.tooltipWidget(), options);
    // Pressed there, released elsewhere: the pointer leaves first, and nothing clicks.
    m.dispatchEvent(GuiEvent{GUI_EV_DOWN, x, y, 0});
    m.dispatchEvent(GuiEvent{GUI_EV_UP, x + 300, y, 0});
    EXPECT_EQ(sounds.take(), std::vector<int32_t>{GUI_SOUND_AWAY});
    g_guiState.setTooltipWidget(nullptr);
}

TEST_F(GuiManagerTest, LoadingFramesComeFirst)
{
    host.width = 1024;
    host.height = 768;
    for (int32_t frame = 1; frame <= 11; ++frame) {
        GuiFrame();
        ASSERT_NE(g_guiManager, nullptr);
        PanelWidget* screen = g_guiManager->panels()[0].get();
        if (frame <= 5) {
            EXPECT_EQ(host.loadingScreens, frame);
            EXPECT_EQ(g_guiManager->drawCount(), 0);
        } else {
            EXPECT_EQ(host.loadingScreens, 5);
            EXPECT_EQ(g_guiManager->drawCount(), frame - 5);
            // Panels are first drawn (and so laid out at the screen size) in frame 11.
            EXPECT_EQ(screen->screenWidth(), frame < 11 ? 100.0f : 1024.0f) << frame;
        }
    }
    EXPECT_TRUE(g_guiManager->getWidget("screen.mainMenu")->isVisible());
}

TEST_F(GuiManagerTest, ActionsCompileAgainUnderTheThreadTheHostNamesNow)
{
    // A loaded game replaces the script threads: the thread the manager was made with is gone, and
    // compiling the actions again must not reach it.
    GuiManager& m = load();
    CScript before;
    CScript after;
    g_guiState.scriptParent = before.threads.create("_mainThread");
    host.parent = after.threads.create("_mainThread");
    m.compileScripts();
    EXPECT_EQ(g_guiState.scriptParent, host.parent);
    host.parent = nullptr;
    m.compileScripts();
    EXPECT_EQ(g_guiState.scriptParent, nullptr);
}

TEST_F(GuiManagerTest, ResolutionSuffixes)
{
    EXPECT_STREQ(GuiManager::resolutionSuffix(1440, 960), "_16_10.tga");
    EXPECT_STREQ(GuiManager::resolutionSuffix(149, 100), "_4_3.tga");
    EXPECT_STREQ(GuiManager::resolutionSuffix(800, 600), "_4_3.tga");
    GuiManager& m = load();
    m.reloadResolutionDependentImages(1024, 768);
    EXPECT_EQ(m.screenWidth(), 800) << "the same aspect class changes nothing";
    m.reloadResolutionDependentImages(1280, 800);
    EXPECT_EQ(m.screenWidth(), 1280);
}

TEST_F(GuiManagerTest, BrokenDescriptionShowsTheErrorScreen)
{
    folder.write("GUI\\main_menu.txt", std::string(kMain) + "panel late { size 1 1 position 0 0 bogus }");
    manager = std::make_unique<GuiManager>(nullptr);
    EXPECT_FALSE(manager->load());
    Widget* label = manager->getWidget("screen.errorLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(manager->getWidget("screen")->isVisible());
    const std::string text = static_cast<LabelWidget*>(label)->caption;
    EXPECT_NE(text.find("unknown symbol inside panel definition"), std::string::npos) << text;
    EXPECT_EQ(folder.read("GUI\\parse_error.txt"), text) << "the screen names the file";
    EXPECT_EQ(text.rfind("GUI\\main_menu.txt\n(", 0), 0u) << text;
    EXPECT_EQ(label->fontDef().id, 4);
}

TEST_F(GuiManagerTest, MissingImagesGiveNoIndex)
{
    folder.write("GUI\\main_menu.txt", "img a { file \"GUI\\none.tga\" }\nhugeimg h { file \"GUI\\none\" resdepend }\n"
                                      "panel screen { size 1 1 position 0 0 gfxElements { a x { position 1 1 } h y { repeat } } }");
    GuiManager& m = load();
    EXPECT_EQ(m.getImage(0), nullptr);
    EXPECT_EQ(m.getHugeImage(0), nullptr);
    EXPECT_EQ(m.getImage(-1), nullptr);
    Widget* screen = m.getWidget("screen");
    ASSERT_EQ(screen->gfxElements().size(), 1u);
    EXPECT_EQ(screen->gfxElements()[0][0]->imageIndex, -1);
    EXPECT_EQ(screen->gfxElements()[0][1]->imageIndex, -1);
}

}  // namespace
}  // namespace zq
