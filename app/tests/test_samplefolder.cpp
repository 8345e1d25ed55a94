// The readers and loaders on the game's own sample folder, as the build assembles it.

#include <gtest/gtest.h>

#include <cstring>

#include "app/settings/settings.h"
#include "app/settings/videosettings.h"
#include "app/typedata/idtables.h"
#include "app/typedata/itemdbloader.h"
#include "app/typedata/typetables.h"
#include "apptestfolder.h"
#include "behaviour/orders/objectactions.h"
#include "gfx/meshes/meshes.h"
#include "sound/directsound.h"
#include "sound/soundbuffersfx.h"
#include "sound/soundengine.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/textitemdb.h"
#include "zqgen_lib/resources/resptrlist.h"

namespace zq {
namespace {

// Each test reads a copy of the sample folder, the working and write folder meanwhile, with HOME and
// the XDG folders inside the test's temporary folder: a settings file in the user's data folder (a
// copy that the game or an earlier test wrote there) would otherwise take the sample's place.
class SampleFolder : public ::testing::Test {
protected:
    void SetUp() override { ResetSettingsToStartValues(); }
    void TearDown() override
    {
        FreeTypeTileGroupsAndNames();
        g_typeMeshes.clear();
        g_typeTextures.clear();
        g_resGfx.freeAll();
        ResetSettingsToStartValues();
    }
    test::GameFolder m_folder{true};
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

    ASSERT_EQ(g_itemDb.items.size(), 1291u);  // the sounds take rows up to 1290
    // The sample's units run their class's handlers (no column 111 or 112 of their own).
    EXPECT_EQ(g_itemDb.getLong(1, 111, 0), 0);
    EXPECT_EQ(g_itemDb.getLong(2, 112, 0), 0);
    EXPECT_EQ(g_itemDb.getLong(1, 326, 0), g_idsHandler.getId("fn:(bool)evtHuBuildBot(_OBJECT*,long)"));
    EXPECT_EQ(g_itemDb.getLong(1, kIdbColFlags, 0), 533);  // 512: enabled for every party
    EXPECT_STREQ(g_typeTables.complexNames[1]->getName(), "Complex_GROUP_HU_BUILDBOT");
    // The sample's units (Buildbot, Har, Extractor, Drone) are enabled for every party without any
    // item state; the armour upgrade waits for its own.
    for (int16_t row : {1, 2, 3, 1000})
        EXPECT_TRUE(isTypeItemEnabled(row, 1)) << row;
    EXPECT_FALSE(isTypeItemEnabled(1003, 1));

    LoadMeshes();
    const CMeshes* body = g_typeMeshes.find(g_itemDb.getLong(1, kIdbColMeshes, 0));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->meshes.size(), 2u);
    EXPECT_NE(g_resGfx.findResource("\x01tex\x01gfx\\unit.g3d\x01unittex"), nullptr);
    const CMeshes* turret = g_typeMeshes.find(g_itemDb.getLong(2, kIdbColMeshes, 0));
    ASSERT_NE(turret, nullptr);
    EXPECT_EQ(turret->lRenderFlags, 4);

    setSoundOutputKind(SoundOutputKind::Virtual);
    CSoundEngine engine;
    LoadSounds(engine, g_itemDb);
    const auto* click = dynamic_cast<const CSoundBufferSFX*>(engine.getBuffer(1));
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->copyCount(), 2);
    EXPECT_FALSE(engine.isLoaded(3));  // column 250
    for (int32_t n : {107, 911, 1272, 1273, 1274, 1275, 1276, 1277, 1278}) {
        const auto* effect = dynamic_cast<const CSoundBufferSFX*>(engine.getBuffer(n));
        ASSERT_NE(effect, nullptr) << n;
        EXPECT_GE(effect->copyCount(), 1) << n;
    }
    EXPECT_EQ(engine.getBufferFlags(1278) & ~SBA_STATE_MASK, SBA_CAT_SFX | SBA_LOOP);
}

TEST_F(SampleFolder, TextsOfTheChosenLanguageOverEnglish)
{
    std::strcpy(g_language, "de");
    LoadAllTextDbs();
    EXPECT_STREQ(g_tdb.getString(1, 1, 0), "Spiel starten");
    EXPECT_STREQ(g_tdb.getString(3, 1, 0), "Quit");
    EXPECT_STREQ(g_tdb.getString(100, 1, 0), "Testfeld");
    EXPECT_STREQ(g_tdbFeed.getString(2, 0, 0), "TIP_2");
    EXPECT_STREQ(g_tdbMisc.getString(1, 0, 1), "2");
    EXPECT_STREQ(g_tdbMisc.getString(2, 6, 0), "construction.wav");

    std::strcpy(g_language, "en");
    LoadTextDbs();
    EXPECT_STREQ(g_tdb.getString(1, 1, 0), "Start game");
    EXPECT_STREQ(g_tdb.getString(100, 1, 0), "Test field");
}

}  // namespace
}  // namespace zq
