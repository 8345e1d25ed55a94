/*
 * Checks how the loader, console, menu and game scripts are found, loaded and started, by calling
 * the Init functions on a real folder tree and then looking at the slots of shellScripts(). A slot
 * tells which file was loaded, which labels were started, which slot is its parent and which
 * include folders it searches. Inputs arrive through level ini files and through globals such as
 * g_gameScriptFile, g_gameScriptOwnFolder and g_modToLoad. Failures are read from the return value
 * and from the queued message boxes. Those globals and the slots outlive a test, so the fixture
 * resets them on both sides of it.
 */
#include "app/scripts/startscripts.h"

#include "app/scripts/scriptengineslot.h"
#include "app/startup/commandline.h"
#include "apptestfolder.h"
#include "platform/testsupport/queuedmsgbox.h"
#include "scriptif/gamefunctions/modtoload.h"
#include "zqgen_lib/io/crypter.h"
#include "zqgen_lib/resources/resptrlist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace zq;

namespace {

class StartScriptsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetCommandLineValues();
        mods_setModToLoad(nullptr);
        shellScripts().resetAll();
    }
    void TearDown() override
    {
        ResetCommandLineValues();
        mods_setModToLoad(nullptr);
        shellScripts().resetAll();
        // The start-up loader registers its named sprite lists and meshes.
        g_resGfx.freeAll();
        g_resMeshes.freeAll();
    }

    // With true the folder comes filled: tests read and remove scripts here that they never wrote.
    test::GameFolder m_folder{true};
    // Collects the error boxes in the order they are shown, so a test can compare their texts.
    platform::ScopedQueuedMessageBox m_box;
};

}  // namespace

TEST_F(StartScriptsTest, TheSampleFolderHoldsTheStartUpScripts)
{
    // The tests that expect InitLoadScript to succeed add the include folders first.
    AddStartupIncludeFolders();
    EXPECT_TRUE(InitLoadScript());
    EXPECT_EQ(shellScripts().loader.startedLabels(), std::vector<std::string>{"Load_AtAppStart"});
    EXPECT_TRUE(InitConsoleScript(false));
    EXPECT_EQ(shellScripts().console.startedLabels(), std::vector<std::string>{"consoleInit"});
    EXPECT_TRUE(InitMenuScript(false));
    EXPECT_EQ(shellScripts().menu.startedLabels(), std::vector<std::string>{"mainDummy"});
    EXPECT_EQ(shellScripts().menu.parent(), &shellScripts().console);
    EXPECT_TRUE(m_box.box.shown().empty());
}

TEST_F(StartScriptsTest, AMissingScriptShowsTheErrorBoxOfItsFunction)
{
    std::filesystem::remove(m_folder.root() / "scripts/menu.script");
    std::filesystem::remove(m_folder.root() / "scripts/loadGfx.script");
    EXPECT_FALSE(InitMenuScript(true));
    EXPECT_FALSE(InitLoadScript());
    const auto shown = m_box.box.shown();
    ASSERT_EQ(shown.size(), 2u);
    // Boxes come in call order, menu first and loader second. Each text names the function that
    // failed, so the two missing files cannot be mixed up.
    EXPECT_EQ(shown[0].text, "Error in InitMenuScript:\nCannot find script-file 'scripts\\menu.script'...\n");
    EXPECT_EQ(shown[1].text, "Error in InitLoadScript:\nCannot find script-file 'scripts\\loadGfx.script'...\n");
}

TEST_F(StartScriptsTest, AScrambledScriptIsAcceptedWhenItsTextIsMissing)
{
    const std::string text = m_folder.read("scripts/loadGfx.script");
    ASSERT_TRUE(CCrypter().writeFile((m_folder.root() / "scripts/loadGfx.scry").c_str(), text.data(),
                                     int32_t(text.size())));
    // The text was read and scrambled above, so it can go now. With only the .scry file left, a
    // successful load must have come from it.
    std::filesystem::remove(m_folder.root() / "scripts/loadGfx.script");
    AddStartupIncludeFolders();
    EXPECT_TRUE(InitLoadScript());
    EXPECT_EQ(shellScripts().loader.loadedPath(), "scripts\\loadGfx.scry");
}

TEST_F(StartScriptsTest, GameScriptFileDefinesAndLabels)
{
    // No script value in the level settings and none on the command line: the default script.
    m_folder.write("Levels/campaign/m1.ini", "[General]\nName=M1\n");
    ASSERT_TRUE(InitGameScript("campaign\\m1"));
    CScriptEngineSlot& game = shellScripts().game;
    EXPECT_EQ(game.loadedPath(), "Levels\\default.script");
    // The define leads from the script's own folder to the mod script, quotes included.
    // Levels\default.script lies one folder deep, which gives one "..\"; m2.script in
    // Levels\campaign below lies two deep and gets two.
    EXPECT_STREQ(game.getDefine("__MOD_SCRIPT__"), "\"..\\mod.script\"");
    EXPECT_EQ(game.startedLabels(), std::vector<std::string>{"main"});
    // The console script was not started in this test; the game slot is hung below the console
    // slot all the same.
    EXPECT_EQ(game.parent(), &shellScripts().console);
    EXPECT_EQ(game.includeFolders().back(), "Levels\\campaign");

    // The level's own script, then a mod.
    m_folder.write("Levels/campaign/m2.ini", "[General]\nscript=Levels\\campaign\\m2.script\n");
    m_folder.write("Levels/campaign/m2.script", "function main() { }\n");
    ASSERT_TRUE(mods_setModToLoad("bigmod"));
    ASSERT_TRUE(InitGameScript("campaign\\m2"));
    EXPECT_EQ(game.loadedPath(), "Levels\\campaign\\m2.script");
    EXPECT_STREQ(game.getDefine("__MOD_SCRIPT__"), "\"..\\..\\custom\\mods\\bigmod\\mod.script\"");
    // A refused name returns false and leaves the earlier mod in place instead of clearing it.
    EXPECT_FALSE(mods_setModToLoad("..\\evil"));
    EXPECT_STREQ(g_modToLoad, "bigmod");

    // The command line's script wins; a missing one shows the box.
    std::strcpy(g_gameScriptFile, "Levels\\nothere.script");
    EXPECT_FALSE(InitGameScript("campaign\\m2"));
    ASSERT_EQ(m_box.box.shown().size(), 1u);
    // The box shows the bare file name in the level's folder, Levels\campaign, although the value
    // named Levels itself.
    EXPECT_EQ(m_box.box.shown()[0].text, "Error in InitGameScript:\nCannot find script-file 'Levels\\campaign\\nothere.script'...\n");

    // A level name that is no safe name never becomes a path, nor does a script value that leaves
    // the game folder.
    EXPECT_FALSE(InitGameScript("..\\..\\x"));
    // The command line's script must be cleared, since it wins over the ini value. Otherwise the
    // calls below would fail over nothere.script and prove nothing about the values in the loop.
    g_gameScriptFile[0] = 0;
    // The file really exists beside the game folder, so the two relative values are refused for
    // where they lead, not because nothing is there. From Levels, "..\.." ends at the same file as
    // the plain "..\outside.script".
    m_folder.write("../outside.script", "function main() { }\n");
    for (const char* value : {"..\\outside.script", "/etc/x.script", "Levels\\..\\..\\outside.script"}) {
        m_folder.write("Levels/campaign/m3.ini", std::string("[General]\nscript=") + value + "\n");
        EXPECT_FALSE(InitGameScript("campaign\\m3")) << value;
        // A failed start leaves the slot empty; the path of a script loaded earlier does not
        // linger.
        EXPECT_EQ(game.loadedPath(), "") << value;
    }
}

TEST_F(StartScriptsTest, EachLevelSearchesItsOwnFolderOnly)
{
    AddStartupIncludeFolders();
    // Both levels name their script by the same bare file name. If the first level's folder stayed
    // in the search list, the second level could pick up the wrong level.script.
    m_folder.write("Levels/first/a.ini", "[General]\nscript=level.script\n");
    m_folder.write("Levels/first/level.script", "function main() { }\n");
    m_folder.write("Levels/second/b.ini", "[General]\nscript=level.script\n");
    m_folder.write("Levels/second/level.script", "function main() { }\n");
    CScriptEngineSlot& game = shellScripts().game;
    ASSERT_TRUE(InitGameScript("first\\a"));
    EXPECT_EQ(game.loadedPath(), "Levels\\first\\level.script");
    ASSERT_TRUE(InitGameScript("second\\b"));
    EXPECT_EQ(game.loadedPath(), "Levels\\second\\level.script");
    EXPECT_EQ(game.includeFolders(), (std::vector<std::string>{"Scripts\\include", "Levels\\second"}));

    // The own-folder mode replaces the level folders the same way.
    g_gameScriptOwnFolder = true;
    ASSERT_TRUE(InitGameScript("first\\a"));
    // The repeated call shows that the own-folder entries are replaced, not appended a second
    // time.
    ASSERT_TRUE(InitGameScript("first\\a"));
    EXPECT_EQ(game.includeFolders(),
              (std::vector<std::string>{"Scripts\\include", "scripts", "scripts\\include", "Levels\\first"}));
}

TEST_F(StartScriptsTest, OwnFolderModeKeepsTheGameScriptAliveBelowItsOwnParent)
{
    m_folder.write("Levels/mine/own.script", "function main() { }\n");
    std::strcpy(g_gameScriptFile, "own.script");
    g_gameScriptOwnFolder = true;
    ASSERT_TRUE(InitGameScript("mine\\level"));
    CScriptEngineSlot& game = shellScripts().game;
    EXPECT_EQ(game.parent(), &shellScripts().keepAlive);
    EXPECT_EQ(shellScripts().keepAlive.loadedPath(), "<direct>");
    // Without AddStartupIncludeFolders the list lacks the leading "Scripts\include" seen in the
    // test above; these three entries come from the own-folder mode itself.
    EXPECT_EQ(game.includeFolders(), (std::vector<std::string>{"scripts", "scripts\\include", "Levels\\mine"}));
    EXPECT_EQ(game.loadedPath(), "Levels\\mine\\own.script");
}
