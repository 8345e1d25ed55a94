/*
 * Checks how Brimel.ini and the two video settings files become the program's global settings. The
 * tests write files into the fixture's game folder, run the readers and compare the globals, which
 * are put back to their start values around each test because they outlive it. The readers take
 * their surroundings from a SettingsContext: the item database loader, the display mode list and
 * the windowed flag of the command line. The last tests count repeated section names and let a
 * script read and write keys through the application's shell.
 */
#include "app/settings/settings.h"
#include "app/control/appgameshell.h"
#include "commands/gameshell.h"
#include "platform/files/ini.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/tests/scriptrecorder.h"

#include <gtest/gtest.h>

#include <string>

#include "app/settings/videosettings.h"
#include "app/tests/gamefolder.h"
#include "gfx/display/displaymodeenumerator.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/sprites/tgautility.h"
#include "net/httpurl.h"
#include "zqgen_lib/colour/pixellayout16.h"

namespace zq {
namespace {

// Global because the loader hook is a free function that cannot reach the fixture; SetUp zeroes it
// so that each test counts its own loads.
int g_itemDbLoads = 0;

// Takes the place of the item database loader: it returns true without loading anything, so a test
// needs no item files.
bool countItemDbLoad()
{
    ++g_itemDbLoads;
    return true;
}

class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A key that is missing or unreadable can leave the previous value standing, so values
        // left by an earlier test would show up here as wrong results.
        ResetSettingsToStartValues();
        g_itemDbLoads = 0;
        context.loadItemDb = &countItemDbLoad;
    }
    void TearDown() override { ResetSettingsToStartValues(); }

    // Runs the three readers in a fixed order. Only the last one takes the context, so a test must
    // fill the context before this call.
    void readAll()
    {
        ReadUdpPortSetting();
        ReadStartSettings();
        ReadSettings(context);
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so the readers have
    // their folder for the whole test.
    test::ScopedGameFolder folder;
    SettingsContext context;
};

TEST_F(Settings, WithoutSettingsFile)
{
    readAll();
    EXPECT_EQ(g_portUdp, kDefaultUdpPort);
    EXPECT_STREQ(g_masterServer, "127.0.0.1:27960");
    EXPECT_EQ(_httpUrl::getExtraCaFile(), "");
    EXPECT_STREQ(g_language, "en");
    EXPECT_STREQ(g_languageSet, "en");
    EXPECT_STREQ(g_languageVoice, "en");
    EXPECT_EQ(g_forcedPixelFormat, -1);
    EXPECT_EQ(g_screenPosX, 0);
    EXPECT_EQ(g_screenPosY, 0);
    EXPECT_EQ(g_netClientLatency, 0);
    EXPECT_EQ(g_gfxEngine.texIncrement(0), 0.0f);
    EXPECT_EQ(g_gfxEngine.texIncrement(3), 0.0f);
    EXPECT_EQ(CGfxEngineBrimel::shadowMinification, 2);
    EXPECT_EQ(CGfxEngineBrimel::vidmemMax, 64);
    EXPECT_FLOAT_EQ(CGfxEngineBrimel::vidmemUsage, 0.8f);
    EXPECT_TRUE(g_fullScreen);
    EXPECT_EQ(g_videoSettings, VideoSettings{});
    EXPECT_EQ(g_itemDbLoads, 1);
    EXPECT_STREQ(g_gfxFolderName, "GFX\\");
    EXPECT_EQ(CTGAUtility::gfxFolder(), "GFX\\");  // the TGA reader's fallback folder follows

    // With the forced format at -1, passing false gives layout 2, whose red mask 0x7C00 covers
    // bits 10 to 14. The TGA reader's target format must carry the same number.
    SelectPixelLayout(false);
    EXPECT_EQ(g_pixelLayout16.selector, 2);
    EXPECT_EQ(g_pixelLayout16.redMask, 0x7C00);
    EXPECT_EQ(CTGAUtility::targetFormat(), 2);
}

TEST_F(Settings, ValuesOfTheFile)
{
    // The file name and section names are spelled here in another case than in the other tests, so
    // finding the values also shows that case does not matter.
    folder.write("brimel.INI",
                 "[general]\r\n"
                 "ShadowMinification=4\r\n"
                 "ForcedPixelFormat=1\r\n"
                 "ScreenPosX=-20\r\n"
                 "Language=german\r\n"
                 "LanguageSet=\"en;de\"\r\n"
                 "LanguageVoice=d\r\n"
                 "[Texture]\r\n"
                 "ftu1Incr=0.25\r\n"
                 "ftv2Incr=-0.5\r\n"
                 "vidmem_usage=0.5\r\n"
                 "vidmem_max=128\r\n"
                 "[Multiplayer]\r\n"
                 "NetClientLatency=150\r\n"
                 "portUdp=4000\r\n"
                 "masterServer=  master.example:27000;127.0.0.1:1\t \r\n"
                 "httpsCaFile=certs\\extra.pem\r\n");
    // Set beforehand so that the check after readAll proves that reading the settings clears the
    // bit, not that it was clear all along.
    g_gfxEngine.setStaticAttr(CGfxEngineBrimel::kAttributeBit3);
    readAll();
    EXPECT_FALSE(g_gfxEngine.testStaticAttr(CGfxEngineBrimel::kAttributeBit3));
    EXPECT_EQ(g_portUdp, 4000);  // "MultiPlayer" and "Multiplayer" are one section
    // The blanks and the tab around the value are cut off, while the semicolon between the two
    // servers stays part of it.
    EXPECT_STREQ(g_masterServer, "master.example:27000;127.0.0.1:1");
    EXPECT_EQ(_httpUrl::getExtraCaFile(), "certs/extra.pem");
    // The language code keeps two letters, so "german" becomes "ge"; the single letter of
    // LanguageVoice below is taken as it is.
    EXPECT_STREQ(g_language, "ge");
    EXPECT_STREQ(g_languageSet, "en;de");
    EXPECT_STREQ(g_languageVoice, "d");
    EXPECT_EQ(g_forcedPixelFormat, 1);
    EXPECT_EQ(g_screenPosX, -20);
    EXPECT_EQ(g_netClientLatency, 150);
    EXPECT_EQ(CGfxEngineBrimel::shadowMinification, 4);
    EXPECT_FLOAT_EQ(g_gfxEngine.texIncrement(0), 0.25f);
    // Index 3 is fed by ftv2Incr and index 0 by ftu1Incr, so a swapped index would show up as a
    // wrong sign.
    EXPECT_FLOAT_EQ(g_gfxEngine.texIncrement(3), -0.5f);
    EXPECT_FLOAT_EQ(CGfxEngineBrimel::vidmemUsage, 0.5f);
    EXPECT_EQ(CGfxEngineBrimel::vidmemMax, 128);

    SelectPixelLayout(false);
    EXPECT_EQ(g_pixelLayout16.redMask, 0xF800);
    EXPECT_EQ(g_pixelLayout16.greyUnit, 0x0841);
    EXPECT_EQ(CTGAUtility::targetFormat(), 1);  // TGA images are read into the display's layout
    // Passing true gives layout 2 although the file still forces format 1, so the argument
    // outranks the setting.
    SelectPixelLayout(true);
    EXPECT_EQ(g_pixelLayout16.redMask, 0x7C00);
    EXPECT_EQ(CTGAUtility::targetFormat(), 2);
}

TEST_F(Settings, EdgeValues)
{
    // Longer than the language set can hold: 127 of the 200 characters must remain, cut off rather
    // than written past the end.
    const std::string longSet(200, 'x');
    folder.write("Brimel.ini",
                 "[General]\n"
                 "ShadowMinification=0\n"
                 "ForcedPixelFormat=abc\n"
                 "Language=\n"
                 "LanguageSet=" + longSet + "\n"
                 "[Texture]\n"
                 "vidmem_usage=0\n"
                 "vidmem_max=0\n"
                 "[MultiPlayer]\n"
                 "portUdp=0\n"
                 "masterServer= \t \t\n");
    // Zeros for the port, the shadow and the video memory keys, and a server list of blanks only,
    // must all end at the same values as a missing file.
    readAll();
    EXPECT_EQ(g_portUdp, kDefaultUdpPort);
    EXPECT_STREQ(g_masterServer, kDefaultMasterServer);
    EXPECT_STREQ(g_language, "en");                  // empty keeps the previous code
    EXPECT_EQ(std::string(g_languageSet), longSet.substr(0, 127));
    EXPECT_EQ(g_forcedPixelFormat, -1);               // not a number: unchanged
    EXPECT_EQ(CGfxEngineBrimel::shadowMinification, 2);
    EXPECT_FLOAT_EQ(CGfxEngineBrimel::vidmemUsage, 0.8f);
    EXPECT_EQ(CGfxEngineBrimel::vidmemMax, 64);
}

TEST_F(Settings, NonNumericPortKeepsThePreviousValue)
{
    folder.write("Brimel.ini", "[MultiPlayer]\nportUdp=5000\n");
    ReadUdpPortSetting();
    EXPECT_EQ(g_portUdp, 5000);
    // No reset happens between the two files, so the 5000 from the first one must survive a value
    // that is not a number.
    folder.write("Brimel.ini", "[MultiPlayer]\nportUdp=none\n");
    ReadStartSettings();
    EXPECT_EQ(g_portUdp, 5000);
}

TEST_F(Settings, FullScreenModeFallsBackWhenTheDisplayLacksIt)
{
    FakeDisplayModeSource source;
    // The first adapter has 1280x1024 at 75 and 1024x768 at 60; 800x600 exists only on the second,
    // which the later step relies on.
    source.adapterModes = {{{0, 1280, 1024, 75}, {0, 1024, 768, 60}}, {{0, 800, 600, 60}}};
    DisplayModeEnumeratorFrom modes(source);
    ASSERT_EQ(modes.enumerate(), 1);
    context.displayModes = &modes;
    context.windowedFromCommandLine = true;

    folder.write("video-settings.txt", "resolution 1280 1024\nbitdepth 16\n");
    folder.write("video-settings_w.txt", "resolution 640 480\n");
    ReadSettings(context);
    EXPECT_FALSE(g_fullScreen);
    // Accepted although the adapter lists this size only at 75: the refresh rate of 60, which the
    // file leaves out, does not rule the mode out.
    EXPECT_EQ(g_videoSettings, (VideoSettings{1280, 1024, 16, 60, 1, 0}));
    EXPECT_EQ(g_videoSettingsW, (VideoSettings{640, 480, 32, 60, 1, 0}));  // never checked

    // Only the first adapter counts.
    folder.write("video-settings.txt", "resolution 800 600\nrefreshrate 85\nvsync 0\nskipframes 2\n");
    ReadSettings(context);
    // The whole record is replaced, not just the size: the file's 85, 0 and 2 are dropped together
    // with 800x600.
    EXPECT_EQ(g_videoSettings, (VideoSettings{1024, 768, 32, 60, 1, 0}));

    // Without a display-mode list (or on a dedicated server) nothing is checked ...
    context.displayModes = nullptr;
    ReadSettings(context);
    EXPECT_EQ(g_videoSettings, (VideoSettings{800, 600, 32, 85, 0, 2}));

    // ... except that a size without area is never used.
    folder.write("video-settings.txt", "resolution 800\n");
    // One file lacks the height and the other has a width of 0; each falls back to a complete
    // default record, the windowed one included.
    folder.write("video-settings_w.txt", "resolution 0 480\n");
    ReadSettings(context);
    EXPECT_EQ(g_videoSettings, VideoSettings{});
    EXPECT_EQ(g_videoSettingsW, VideoSettings{});
}


TEST_F(Settings, RepeatedSectionNamesAreCountedWithoutCase)
{
    // Four headers with two distinct names give two repeats; the indented header counts as well.
    folder.write("Brimel.ini", "[General]\nLanguage=en\n[Multiplayer]\nNetClientLatency=1\n"
                               "  [MultiPlayer]\nportUdp=1\n[general]\n");
    EXPECT_EQ(LogRepeatedSettingsSections(SettingsFilePath()), 2);
    // A name that merely begins with another section's name is a section of its own, so nothing is
    // repeated.
    folder.write("Brimel.ini", "[General]\n[MultiPlayer]\n[MultiplayerLevels]\n");
    EXPECT_EQ(LogRepeatedSettingsSections(SettingsFilePath()), 0);
}

TEST_F(Settings, TheSampleSettingsFileHasNoRepeatedSection)
{
    // Reads the sample in the source tree, not the fixture's folder, so a section repeated there
    // by a later edit fails this test.
    EXPECT_EQ(LogRepeatedSettingsSections(std::string(ZQ_SOURCE_DIR) + "/data/Brimel.ini"), 0);
}

// The scripts' settings functions go through the application's shell: a key or value that would add
// lines to the file is refused and the file keeps its lines; a key not in the file reads empty.
TEST_F(Settings, ScriptsReadAndWriteGeneralKeysAndCannotAddLines)
{
    folder.write("Brimel.ini", "[General]\nLanguage=en\n[MultiPlayer]\nportUdp=27961\n");
    InstallAppGameShell();
    scriptRecord().clear();
    CScriptIG script;
    // The doubled backslashes reach the script as its own escapes, so the script passes real line
    // breaks, once in a value and once in a key.
    const bool ran = runScriptText(script,
                                   "string s;\n"
                                   "game::setIni(\"Mood\", \"calm\");\n"
                                   "game::setIni(\"Mood\", \"x\\n[MultiPlayer]\\nportUdp=1\");\n"
                                   "game::setIni(\"Mo\\nod\", \"y\");\n"
                                   "s = game::getIni(\"Mood\"); record(s.length());\n"
                                   "s = game::getIni(\"Absent\"); record(s.length());\n");
    // Taken out before the assertion, which leaves the test on failure and would otherwise keep
    // the shell installed for later tests.
    installGameShell(nullptr);
    ASSERT_TRUE(ran) << script.getError();
    // 4 is the length of "calm", so the refused write did not replace it; 0 is the absent key.
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{4, 0}));
    EXPECT_EQ(platform::iniGetInt(SettingsFilePath(), "MultiPlayer", "portUdp", 0), 27961);
    EXPECT_EQ(LogRepeatedSettingsSections(SettingsFilePath()), 0) << "no section was added";
}

}  // namespace
}  // namespace zq
