// The text panels drawn on the OpenGL device under the software renderer: a game log with
// coloured rows, icons, fill codes and an energy bar, the map progress, and the game dialog with
// two portraits mid-fade, compared exactly with their golden fingerprint.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/engine/gfxcache.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/tests/golden.h"
#include "gui/tests/testfonts.h"
#include "gui/text/contentbm.h"
#include "gui/text/contenticonlookup.h"
#include "hud/gamedialog.h"
#include "hud/gamelog.h"
#include "gui/text/hudscreen.h"
#include "hud/mapprogress.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/glheadless.h"
#include "zqgen_lib/markup/content.h"
#include "zqgen_lib/resources/resptrlist.h"

namespace zq {
namespace {

// Device, screen and captured image share this size, so changing it calls for a new golden image.
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

// A sprite of one opaque colour (the top bit keeps it from being keyed out), compressed for the
// caches.
PUREGFX* solid(int32_t width, int32_t height, uint16_t pixel)
{
    // The pixels are written as plain 16-bit values before compression, which works on the sprite
    // in place. The colour 0x7C00 is stored as 0xFC00.
    PUREGFX* s = pureGfx_new(2, width, height);
    for (int32_t i = 0; i < width * height; ++i)
        reinterpret_cast<uint16_t*>(s->pData)[i] = uint16_t(0x8000 | pixel);
    pureGfx_compress(s);
    return s;
}

void addList(const char* name, std::initializer_list<std::pair<int32_t, PUREGFX*>> sprites)
{
    // The list is handed to g_resGfx and goes with freeAll() in TearDown. The helper returns void
    // because ASSERT_TRUE needs that; a failure leaves this helper but not its caller.
    auto* list = new CPureGfxList;
    for (const auto& [index, sprite] : sprites)
        list->setAt(size_t(index), sprite);
    ASSERT_TRUE(g_resGfx.add(name, list));
}

class PanelsGolden : public test::GLEngineTest {
protected:
    PanelsGolden() : GLEngineTest(kWidth, kHeight) {}

    void SetUp() override
    {
        GLEngineTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only. Without this check
        // the lines below would go on to use an engine that may not exist.
        if (HasFatalFailure())
            return;
        engine->gfxCachesCreate(2, GFXCACHE_NORMAL, 256, 256);
        screen.drawEngine = engine.get();
        screen.screenWidth = kWidth;
        screen.screenHeight = kHeight;
        // Must be in place before the test adds rows, since the factory creates the content the
        // rows are made of.
        setContentFactory(_content_bm::create);
        contentIconsReset();
        addList("GUI_sgmisc", {{0, solid(12, 12, 0x7C00)}, {1, solid(16, 16, 0x03E0)}});
        addList("GUI_CharIcons", {{0, solid(40, 40, 0x001F)}, {1, solid(40, 40, 0x7FE0)}});
    }
    void TearDown() override
    {
        setContentFactory(nullptr);
        // The engine goes first, together with its sprite caches, and the sprites are freed after
        // it. TearDown also runs when SetUp failed, and resetting an empty engine pointer does
        // nothing.
        engine.reset();
        g_resGfx.freeAll();
        // Icon lookups are reset on both sides of the lists' life, so none can outlast the sprites
        // just freed.
        contentIconsReset();
        GLEngineTest::TearDown();
    }

    test::TestFonts fonts;
    CHudScreen screen;
};

TEST_F(PanelsGolden, GameLogMapProgressAndDialogMatchTheirGoldenImage)
{
    CGameLog log(true);
    log.screen = &screen;
    log.addRow("<sfh custom=Rf><cf fixwidth=20>[i:3000]</cf><cf>[c:FF8080FF]Enemy[/c] units sighted</cf></sfh>");
    log.addRow("<sfh custom=G><cf fixwidth=20>[i:3001,-2]</cf><cf>[u]Base[/u] [c:FFFF00FF]under attack[/c]</cf></sfh>");
    log.addRow("<sfh><cf fixwidth=80 custom=e1400>hp</cf><cf custom=y>[f:2]Bigger text</cf></sfh>");
    CMapProgress progress;
    progress.screen = &screen;
    progress.addRow("<cf custom=b>Goals</cf>");
    progress.addRow("<cf>[c:80FF80FF]Hold the bridge[/c]</cf>");
    CGameDialog dialog;
    dialog.screen = &screen;
    dialog.addRow("<cf>Commander: the convoy is late.</cf>");
    dialog.setIcon(0);
    // The first portrait gets 1000 ms to settle. The second is then only 400 ms into its change,
    // so both are visible when the dialog is drawn. Different times give a different image.
    dialog.update(1000);
    dialog.setIcon(1);
    dialog.update(400);

    engine->resetBlendFx();
    // From here to endPipe() the calls are only recorded; executePipe() draws them later. The
    // sprite caches are unlocked in between, after the last panel has used them and before
    // anything is drawn from them.
    engine->beginPipe();
    engine->sceneBegin();
    engine->setViewport(0, 0, kWidth, kHeight, 0);
    engine->setBlendFx(110);
    engine->setColor(0xFF203040);
    // Fills the whole target first, so no compared pixel depends on what the device held before.
    // The corners are inclusive, hence the - 1.
    engine->drawRect(0, 0, kWidth - 1, kHeight - 1);
    log.draw();
    dialog.draw();
    progress.draw();
    engine->sceneEnd();
    engine->endPipe();
    engine->gfxCachesUnlock();
    engine->executePipe();
    engine->clearPipe();
    const std::vector<uint8_t> rgb = capture();

    auto at = [&](int x, int y) {
        // The capture holds three bytes per pixel, row after row: pixel 2,2 starts at (2 * 640 +
        // 2) * 3 = 3846.
        const size_t i = (static_cast<size_t>(y) * kWidth + x) * 3;
        return (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
    };
    // Checks one bare pixel apart from the fingerprint. If this fails too, the fault lies in
    // drawing or capturing as a whole and not in a panel.
    EXPECT_EQ(at(2, 2), 0x203040) << "background";

    test::expectGolden("panels", rgb, kWidth, kHeight, "hud/tests/golden");
}

}  // namespace
}  // namespace zq
