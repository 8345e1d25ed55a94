// The sample game's menu screens as the build assembles them: they parse, their images load in
// the form for the screen's aspect, their captions come from the language files, and a broken
// copy shows the error screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "gfx/sprites/puregfxsplitimg.h"
#include "gui/description/grammarfile.h"
#include "gui/manager/guihost.h"
#include "gui/manager/guimanager.h"
#include "gui/tests/guifolder.h"
#include "gui/widgets/buttonwidget.h"
#include "gui/widgets/panelwidget.h"
#include "zqgen_lib/itemdb/textitemdb.h"

namespace zq {
namespace {

// Builds the sample menu from a copy of the built data and looks widgets up by their dotted paths.
// The host stands in for the game: it has no engine and hands out a screen size and a text
// database that a test can change. A test therefore fills in the host first and calls
// CreateGuiManager afterwards, because captions and background form are settled while the screens
// are built. Copying the data lets a test damage a file without touching the build's own.
class SampleHost : public GuiHost {
public:
    CGfxEngine* engine() override { return nullptr; }
    int32_t pointerX() override { return 0; }
    int32_t pointerY() override { return 0; }
    int32_t frameMs() override { return 20; }
    int32_t screenWidth() override { return width; }
    int32_t screenHeight() override { return height; }
    void drawLoadingScreen() override {}
    CScriptThread* scriptParent() override { return nullptr; }
    const CTextItemDb* languageTexts() override { return texts; }

    // The default 800 by 600 is a 4:3 screen; 1280 by 800 is 16:10 and selects the other
    // background.
    int32_t width = 800;
    int32_t height = 600;
    // Borrowed: the database belongs to the test that sets it. It may stay null, as in the error
    // screen test.
    const CTextItemDb* texts = nullptr;
};

class SampleMenu : public ::testing::Test {
protected:
    // Installs the host but creates no manager, since the tests still have to set texts and size.
    void SetUp() override
    {
        const std::filesystem::path data = std::filesystem::path(ZQ_BINARY_DIR) / "data";
        std::filesystem::copy(data / "GUI", std::filesystem::path(folder.path()) / "GUI",
                              std::filesystem::copy_options::recursive);
        std::filesystem::copy(data / "lng", std::filesystem::path(folder.path()) / "lng",
                              std::filesystem::copy_options::recursive);
        SetGuiHost(&host);
    }
    // The manager goes before the host is taken away, and the global text pointer is cleared so
    // that nothing carries over to the next test.
    void TearDown() override
    {
        GuiShutdown();
        SetGuiHost(nullptr);
        g_grammarTextDb = nullptr;
    }
    std::string caption(const char* path) const
    {
        auto* button = dynamic_cast<ButtonWidget*>(g_guiManager->getWidget(path));
        return button ? button->caption : "<none>";
    }

    test::GuiFolder folder;
    SampleHost host;
};

TEST_F(SampleMenu, BuildsTheMenuScreens)
{
    CTextItemDb texts;
    ASSERT_TRUE(CTextItemDb::parseTextFile("lng\\en\\tdb_general.txt", texts));
    host.texts = &texts;
    CreateGuiManager();
    ASSERT_NE(g_guiManager, nullptr);
    for (const char* path : {"screen.mainMenu", "screen.gameLogo", "screen.background"})
        EXPECT_TRUE(g_guiManager->getWidget(path)->isVisible()) << path;
    EXPECT_FALSE(g_guiManager->getWidget("screen.options")->isVisible());
    EXPECT_EQ(caption("screen.mainMenu.options"), "Options");
    EXPECT_EQ(g_guiManager->getWidget("screen.mainMenu.options")->tooltip(), "Music, sound and display.");
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_NE(g_guiManager->getImage(i), nullptr) << i;
    ASSERT_EQ(g_guiManager->hugeImages().size(), 1u);
    // Columns are 128 pixels wide: 512 / 128 is 4, and the wide form has 640 / 128, so 5.
    EXPECT_EQ(g_guiManager->hugeImages()[0].image->sCols, 4) << "the 4:3 background, 512 wide";
    EXPECT_FALSE(folder.exists("GUI\\parse_error.txt"));
    EXPECT_TRUE(folder.exists("GUI\\expanded.txt"));

    // Swaps the background in the running manager, without building the screens again.
    g_guiManager->reloadResolutionDependentImages(1280, 800);
    EXPECT_EQ(g_guiManager->hugeImages()[0].image->sCols, 5) << "the 16:10 background, 640 wide";
}

TEST_F(SampleMenu, WideScreensAndGermanCaptions)
{
    CTextItemDb texts;
    ASSERT_TRUE(CTextItemDb::parseTextFile("lng\\en\\tdb_general.txt", texts));
    // The order matters: the German texts replace English ones already in the database.
    ASSERT_TRUE(CTextItemDb::parseTextFile_overwriteExisting("lng\\de\\tdb_general.txt", texts));
    host.texts = &texts;
    host.width = 1280;
    host.height = 800;
    CreateGuiManager();
    EXPECT_EQ(g_guiManager->hugeImages()[0].image->sCols, 5);
    EXPECT_EQ(caption("screen.mainMenu.skirmish"), "Gefecht");
    EXPECT_EQ(caption("screen.options.back"), "Zurueck");
}

TEST_F(SampleMenu, BrokenCopyShowsTheErrorScreen)
{
    const std::string text = folder.read("GUI\\widgets.txt");
    // Keeps the file up to its first "checkbox" and ends it with a definition that lacks
    // 'position', so the parser reaches the closing brace still looking for it.
    folder.write("GUI\\widgets.txt", text.substr(0, text.find("checkbox")) + "checkbox broken {\n  size 1 1 bogus }\n");
    CreateGuiManager();
    Widget* label = g_guiManager->getWidget("screen.errorLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(g_guiManager->getWidget("screen")->isVisible());
    const std::string error = folder.read("GUI\\parse_error.txt");
    EXPECT_NE(error.find("GUI\\widgets.txt\n("), std::string::npos) << error;
    EXPECT_NE(error.find("End of section reached while looking for symbol 'position'"), std::string::npos);
    // The player's error screen names the broken file too.
    EXPECT_EQ(static_cast<LabelWidget*>(label)->caption, error);
    // After a parse error the normal menu does not exist; the screen holds the error label
    // instead.
    EXPECT_EQ(g_guiManager->getWidget("screen.mainMenu"), nullptr);
}

}  // namespace
}  // namespace zq
