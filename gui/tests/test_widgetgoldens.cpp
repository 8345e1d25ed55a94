// A small panel with a button, a label and a checked check box drawn on the OpenGL device under
// the software renderer and compared exactly with its golden fingerprint.
#include <gtest/gtest.h>

#include <memory>

#include "gfx/engine/gfxcache.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/fonts/font.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/tests/golden.h"
#include "gui/widgets/buttonwidget.h"
#include "gui/widgets/guistate.h"
#include "gui/widgets/panelwidget.h"

namespace zq {
namespace {

// Draws a small widget tree through the real engine and compares the captured picture with a
// stored fingerprint. The glyphs are computed here, so the picture depends on no font file. The
// widgets find engine and font through g_guiState, which the fixture fills before the test and
// empties after it. The test builds the tree, lays it out, sends one pointer move, and only then
// draws, executes the pipe and captures.
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 200;

// A glyph with a pattern of opaque white pixels that depends on the character.
PUREGFX* glyphSprite(int32_t code)
{
    PUREGFX* sprite = pureGfx_new(2, 6, 9);
    auto* pixels = reinterpret_cast<uint16_t*>(sprite->pData);
    // The top row and left column are always white; elsewhere the remainder decides. For 'A' (65),
    // x 1 and y 1 give 75 % 5 = 0, white, while x 2 and y 1 give 82 % 5 = 2, empty. Codes a
    // multiple of 5 apart share a pattern.
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 6; ++x)
            pixels[y * 6 + x] = ((x * 7 + y * 3 + code) % 5 < 2 || x == 0 || y == 0) ? 0xFFFF : 0;
    // Compressing must wait until the loop has written its plain pixels.
    pureGfx_compress(sprite);
    return sprite;
}

std::unique_ptr<GuiGfxElement> rect(uint32_t colour, bool filled, int32_t blend = 110)
{
    auto element = std::make_unique<GuiGfxElement>();
    element->kind = GuiGfxElementDef::kRect;
    element->color.colors[0] = colour;
    element->filled = filled;
    element->blend = blend;
    return element;
}

class WidgetGoldens : public test::GLEngineTest {
protected:
    WidgetGoldens() : GLEngineTest(kWidth, kHeight) {}

    void SetUp() override
    {
        GLEngineTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // the code below would still use the engine.
        if (HasFatalFailure())
            return;
        engine->gfxCachesCreate(2, GFXCACHE_NORMAL, 256, 256);
        for (int32_t c = 33; c < 127; ++c)
            glyphs.setAt(size_t(c), glyphSprite(c));
        // The space is narrower than the other glyphs, 4 pixels instead of 6, and gets no pattern.
        glyphs.setAt(' ', pureGfx_new(2, 4, 9));
        font.setGlyphs(&glyphs);
        g_guiState.gfx = engine.get();
        g_guiState.setFont(0, &font);
    }
    void TearDown() override
    {
        // The shared state holds plain pointers, so they are cleared before the engine and the
        // font go away.
        g_guiState.gfx = nullptr;
        g_guiState.setFont(0, nullptr);
        GLEngineTest::TearDown();
    }

    // Declared before the font, which points to it, and therefore destroyed after it.
    CPureGfxList glyphs;
    CFont font;
};

TEST_F(WidgetGoldens, PanelWithButtonLabelAndCheckBox)
{
    PanelWidget panel("panel", 10, 10, 300, 180);
    panel.addGfxElement(0, rect(0xFF203040, true));
    panel.addGfxElement(0, rect(0xFF6E96BE, false));

    auto button = std::make_unique<ButtonWidget>("button", 0, 20, 160, 30, "Options");
    // Mode 3 centres the button: 10 + (300 - 160) / 2 = 80, so it covers x 80 to 240 and y 30 to
    // 60.
    button->setModes(3, 0, 0, 0);
    button->addGfxElement(1, rect(0xFF3060A0, true));
    button->addGfxElement(2, rect(0xFF4080C0, true));
    auto label = std::make_unique<LabelWidget>("label", 20, 70, 200, 24, "Music and sound");
    // Vertical mode 4, set below, puts the bottom edge on the panel's at 190.
    auto check = std::make_unique<CheckBoxWidget>("check", 20, -90, 20, 20, "Music");
    check->setModes(0, 4, 0, 0);
    check->addGfxElement(1, rect(0xFFC0C0C0, false));
    check->addGfxElement(4, rect(0xFF40E040, true));
    check->checked = true;
    GuiFontDef white;
    white.color.colors[0] = 0xFFFFFFFF;
    white.blend = 3;
    button->setFont(white);
    check->setFont(white);
    // The moves leave the local pointers null, so each widget must be fully set up before this.
    panel.addChild(std::move(button));
    panel.addChild(std::move(label));
    panel.addChild(std::move(check));
    // The pointer rests on the button: it shows its hover look.
    panel.layoutTree(nullptr);
    // Needs the layout done first, since the hit test uses screen positions; 160, 45 is the middle
    // of the button.
    panel.handleEvent(GuiEvent{GUI_EV_MOVE, 160, 45, 0});

    engine->resetBlendFx();
    engine->beginPipe();
    engine->sceneBegin();
    engine->setViewport(0, 0, kWidth, kHeight, 0);
    engine->setBlendFx(110);
    engine->setColor(0xFF000000);
    // Black over the whole area gives pixels outside the panel a fixed value too.
    engine->drawRect(0, 0, kWidth - 1, kHeight - 1);
    panel.draw(nullptr);
    engine->sceneEnd();
    engine->endPipe();
    engine->gfxCachesUnlock();
    // Must run before capture(), which reads the finished picture.
    engine->executePipe();
    engine->clearPipe();
    test::expectGolden("widget_panel", capture(), kWidth, kHeight, "gui/tests/golden");
}

}  // namespace
}  // namespace zq
