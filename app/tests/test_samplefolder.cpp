// The readers and loaders on the game's own sample folder, as the build assembles it.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/idtables.h"
#include "app/itemdbloader.h"
#include "app/settings.h"
#include "app/typetables.h"
#include "app/videosettings.h"
#include "gfx/meshes.h"
#include "platform/files.h"
#include "sound/soundengine.h"
#include "zqgen_lib/idbhelpers.h"
#include "zqgen_lib/resptrlist.h"
#include "zqgen_lib/textitemdb.h"

namespace zq {
namespace {

class SampleFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = platform::currentDirectory();
        ASSERT_TRUE(platform::setCurrentDir(std::string(ZQ_BINARY_DIR) + "/data"));
        ResetSettingsToStartValues();
    }
    void TearDown() override
    {
        FreeTypeTileGroupsAndNames();
        g_typeMeshes.clear();
        g_typeTextures.clear();
        g_resGfx.freeAll();
        ResetSettingsToStartValues();
        platform::setCurrentDir(previous);
    }
    std::string previous;
};

TEST_F(SampleFolder, ReadersAndItemDatabase)
{
    ReadUdpPortSetting();
    ReadStartSettings();
    ReadSettings(SettingsContext{});
    EXPECT_EQ(g_portUdp, 27961);
    EXPECT_STREQ(g_masterServer, "127.0.0.1:27960");
    EXPECT_STREQ(g_language, "en");
    EXPECT_STREQ(g_languageSet, "en;de");
    EXPECT_EQ(g_forcedPixelFormat, -1);
    EXPECT_EQ(g_videoSettings, (VideoSettings{1024, 768, 32, 60, 1, 0}));
    EXPECT_EQ(g_videoSettingsW, (VideoSettings{800, 600, 32, 60, 0, 0}));

    ASSERT_EQ(g_itemDb.items.size(), 525u);
    EXPECT_EQ(g_itemDb.getLong(1, 111, 0), g_idsHandler.getId("fn:ProcessTestUnit(_OBJECT*)"));
    EXPECT_GT(g_itemDb.getLong(2, 111, 0), 0);
    EXPECT_EQ(g_itemDb.getLong(2, 111, 0), g_itemDb.getLong(1, 111, 0));
    EXPECT_EQ(g_itemDb.getLong(1, kIdbColFlags, 0), 21);
    EXPECT_STREQ(g_typeTables.complexNames[1]->getName(), "Complex_GROUP_HU_BUILDBOT");

    LoadMeshes();
    const CMeshes* body = g_typeMeshes.find(g_itemDb.getLong(1, kIdbColMeshes, 0));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->meshes.size(), 2u);
    EXPECT_NE(g_resGfx.findResource("\x01tex\x01gfx\\unit.g3d\x01unittex"), nullptr);
    const CMeshes* turret = g_typeMeshes.find(g_itemDb.getLong(2, kIdbColMeshes, 0));
    ASSERT_NE(turret, nullptr);
    EXPECT_EQ(turret->lRenderFlags, 4);

    CSoundEngine engine;
    LoadSounds(engine, g_itemDb);
    ASSERT_NE(engine.getBuffer(1), nullptr);
    EXPECT_EQ(engine.getBuffer(1)->file, "SFX\\click.wav");
    EXPECT_EQ(engine.getBuffer(3), nullptr);  // column 250
}

TEST_F(SampleFolder, TextsOfTheChosenLanguageOverEnglish)
{
    std::strcpy(g_language, "de");
    LoadAllTextDbs();
    EXPECT_STREQ(g_tdb.getString(1, 1, 0), "Spiel starten");
    EXPECT_STREQ(g_tdb.getString(3, 1, 0), "Quit");
    EXPECT_STREQ(g_tdb.getString(100, 1, 0), "Testfeld");
    EXPECT_STREQ(g_tdbFeed.getString(2, 0, 0), "TIP_2");
    EXPECT_STREQ(g_tdbMisc.getString(1, 1, 0), "development build");

    std::strcpy(g_language, "en");
    LoadTextDbs();
    EXPECT_STREQ(g_tdb.getString(1, 1, 0), "Start game");
    EXPECT_STREQ(g_tdb.getString(100, 1, 0), "Test field");
}

}  // namespace
}  // namespace zq
