// The state commands: what each does when it executes, the stacks and the attribute words.

#include <gtest/gtest.h>

#include <cmath>

#include "gfx/tests/enginetest.h"

namespace zq {
namespace {

using StateTest = test::NullEngineTest;

// Only whole calls count, arguments included; each comparison adds 0 or 1.
int countCalls(const zqgapi_bm_null& null, const std::string& call) {
  int n = 0;
  for (const std::string& c : null.calls()) n += c == call;
  return n;
}

// The engine remembers the mode last given to the device and skips a repeat. The reset changes it
// to 110, so the same mode 4 has to be sent again, which makes the count 2.
TEST_F(StateTest, BlendModesReachTheDeviceOnce) {
  engine->setBlendFx(4);
  engine->setBlendFx(4);
  EXPECT_EQ(countCalls(*null, "pipe_setRenderType(23)"), 1);
  engine->resetBlendFx();
  EXPECT_EQ(engine->deviceBlendMode(), 110);
  engine->setBlendFx(4);
  EXPECT_EQ(countCalls(*null, "pipe_setRenderType(23)"), 2);

  engine->setDebugSwitch(GFXDBG_NODEVICESTATE);
  null->clearCalls();
  // Mode 3 differs from the current 4, so the missing call is due to the switch and not to the
  // skipped repeat.
  engine->setBlendFx(3);
  engine->setColor(0xFF123456);
  EXPECT_TRUE(null->calls().empty());
  EXPECT_EQ(engine->color(2), 0xFF123456u) << "the stored colours change";
}

TEST_F(StateTest, BlendModeTable) {
  const std::pair<int, int> table[] = {{0, 12},  {1, 21},  {2, 22},  {3, 14},  {4, 23},  {5, 24},  {6, 25},
                                       {7, 10},  {8, 13},  {9, 11},  {20, 32}, {21, 35}, {22, 36}, {23, 34},
                                       {24, 37}, {25, 38}, {26, 39}, {27, 30}, {28, 33}, {29, 31}, {50, 2},
                                       {51, 1},  {52, 0},  {53, 3},  {102, 16}, {110, 7}, {111, 5}, {112, 6},
                                       {113, 8}};
  int withEntry = 0;
  for (int mode = -1; mode <= 120; ++mode) withEntry += CGfxEngine::blendModeRenderType(mode) >= 0;
  // The table lists 29 different modes, so this count shows that every other mode from -1 to 120
  // has no entry. The test uses >= 0 because 0 is a valid type, that of mode 52.
  EXPECT_EQ(withEntry, 29);
  for (auto [mode, type] : table) EXPECT_EQ(CGfxEngine::blendModeRenderType(mode), type) << mode;

  null->clearCalls();
  engine->setBlendFx(15);  // no entry: the device mode is noted, nothing is sent
  EXPECT_EQ(engine->deviceBlendMode(), 15);
  EXPECT_TRUE(null->calls().empty());
}

TEST_F(StateTest, ColoursAndLineWidth) {
  engine->setColors4(1, 2, 3, 4);
  EXPECT_TRUE(engine->testAttr(GFXF_COLORS4));
  // Four corner colours and the set with a centre exclude each other; the fifth value is the
  // centre and is kept at index 4.
  engine->setColorsCenter(5, 6, 7, 8, 9);
  EXPECT_FALSE(engine->testAttr(GFXF_COLORS4));
  EXPECT_TRUE(engine->testAttr(GFXF_CENTERCOLOR));
  EXPECT_EQ(engine->color(0), 5u);
  EXPECT_EQ(engine->color(4), 9u);
  // A single colour fills all corners, ends the centre mode and goes to the device at once.
  engine->setColor(0xFFAABBCC);
  EXPECT_FALSE(engine->testAttr(GFXF_CENTERCOLOR));
  EXPECT_EQ(engine->color(3), 0xFFAABBCCu);
  EXPECT_EQ(null->calls().back(), "pipe_setColor(0xFFAABBCC)");

  // A width below 1 is raised to 1.
  engine->setLineWidth(0);
  EXPECT_EQ(engine->lineWidth(), 1);
  engine->setLineWidth(3);
  EXPECT_EQ(engine->lineWidth(), 3);
}

// The screen is 800 x 600. A viewport that starts left of it loses the hidden part, so -10 with
// width 100 becomes 0 with width 90; one that runs past the edge is cut there, unless the flag
// 0x40000000 lets it through.
TEST_F(StateTest, ViewportClamps) {
  struct Case {
    int32_t x, y, w, h;
    uint32_t flags;
    bool result;
    int32_t wantX, wantY, wantW, wantH;
  };
  // The order matters: the last two cases are empty after clamping and expect the viewport left by
  // the fourth.
  const Case cases[] = {
      {-10, 0, 100, 50, 0, true, 0, 0, 90, 50},
      {600, 0, 500, 100, 0, true, 600, 0, 200, 100},
      {600, 0, 500, 100, 0x40000000, true, 600, 0, 500, 100},
      {0, 550, 100, 100, 0, true, 0, 550, 100, 50},
      {0, -20, 100, 10, 0, false, 0, 550, 100, 50},   // empty: keeps the last viewport
      {900, 0, 100, 100, 0, false, 0, 550, 100, 50},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine->setViewport(c.x, c.y, c.w, c.h, c.flags), c.result);
    EXPECT_EQ(engine->viewX(), c.wantX);
    EXPECT_EQ(engine->viewY(), c.wantY);
    EXPECT_EQ(engine->viewWidth(), c.wantW);
    EXPECT_EQ(engine->viewHeight(), c.wantH);
    // Right and bottom are the last pixels inside, hence the - 1.
    EXPECT_EQ(engine->viewRight(), c.wantX + c.wantW - 1);
    EXPECT_EQ(engine->viewBottom(), c.wantY + c.wantH - 1);
  }
  null->clearCalls();
  engine->setViewport(10, 20, 100, 50, 0);
  ASSERT_GE(null->calls().size(), 3u);
  EXPECT_EQ(null->calls()[0], "pipe_setViewPort(10,20,100,50)");
  // The scales are 2 / 100 and -2 / 50, and the offsets -1 - 10 x 0.02 = -1.2 and 1 + 20 x 0.04 =
  // 1.8. Pixel x = 10 thus maps to -1 and y = 20 to 1, with y pointing down on the screen.
  EXPECT_EQ(null->calls()[1].rfind("pipe_setProjectionMatrix(0.02,0,0,0,0,-0.04,0,0,0,0,1,0,-1.2,1.8,0,1)", 0), 0u)
      << null->calls()[1];
  // The third row is all zero, so depth has no influence.
  EXPECT_EQ(null->calls()[2].rfind("pipe_setViewMatrix(1,0,0,0,0,1,0,0,0,0,0,0,0,0,0,1)", 0), 0u);
}

TEST_F(StateTest, ViewportStack) {
  engine->pushViewport(100, 100, 50, 50, 0);
  EXPECT_EQ(engine->viewX(), 100);
  engine->pushViewport(0, -100, 10, 10, 0);  // empty: nothing changes, the old one is pushed
  EXPECT_EQ(engine->viewX(), 100);
  // Even a push that changed nothing has to be matched by a pop, or the next one would restore the
  // wrong viewport.
  engine->popViewport(0);
  EXPECT_EQ(engine->viewX(), 100);
  engine->popViewport(0);
  EXPECT_EQ(engine->viewX(), 0);
  EXPECT_EQ(engine->viewWidth(), 800);
  engine->popViewport(0);  // empty stack: -1 everywhere, an empty rectangle, no change
  EXPECT_EQ(engine->viewWidth(), 800);
}

TEST_F(StateTest, ScaleAndInflateExcludeEachOther) {
  // A y scale of -1 means the same as x, so both become 2.
  engine->setScale(2.0f, -1.0f);
  EXPECT_EQ(engine->scaleY(), 2.0f);
  EXPECT_TRUE(engine->testAttr(GFXF_SCALE));
  EXPECT_FALSE(engine->testAttr(GFXF_INFLATE));
  // Here 0x10000 is the value that makes y follow x; -1 would not serve, as an inflation may be
  // negative.
  engine->setInflate(3, 0x10000);
  EXPECT_EQ(engine->inflateY(), 3);
  EXPECT_TRUE(engine->testAttr(GFXF_INFLATE));
  EXPECT_FALSE(engine->testAttr(GFXF_SCALE)) << "testAttr(0x800) is false while inflate is active";
  // A scale of 1 switches scaling off as well as inflation, yet the inflate values of 3 stay
  // stored and are what pushInflate saves below.
  engine->setScale(1.0f, 1.0f);
  EXPECT_FALSE(engine->testAttr(GFXF_INFLATE));
  EXPECT_FALSE(engine->testAttr(GFXF_SCALE));

  engine->pushScale(3.0f, 4.0f, true);
  EXPECT_TRUE(engine->testAttr(GFXF_SCALETOPLEFT));
  // Pushed last and popped first: the pops must run in reverse order, and the depth of 0 shows
  // that each took back all it had pushed.
  engine->pushInflate(5, 6);
  engine->popInflate();
  EXPECT_EQ(engine->inflateX(), 3);  // the values pushed: those left by the last setInflate
  engine->popScale();
  EXPECT_FALSE(engine->testAttr(GFXF_SCALETOPLEFT));
  EXPECT_EQ(engine->scaleX(), 1.0f);
  EXPECT_EQ(engine->stateDepth(), 0u);

  // An empty stack yields -1, as popState shows further down; read as a float, a word with all
  // bits set is not a number. Every push therefore needs exactly one pop.
  engine->popScale();  // empty: top-left set, scale not a number
  EXPECT_TRUE(engine->testAttr(GFXF_SCALETOPLEFT));
  EXPECT_TRUE(std::isnan(engine->scaleX()));
  engine->popInflate();
  EXPECT_EQ(engine->inflateX(), -1);
  EXPECT_EQ(engine->inflateY(), -1);

  engine->setPivot(7, 8);
  EXPECT_TRUE(engine->testAttr(GFXF_PIVOT));
  EXPECT_EQ(engine->pivotY(), 8.0f);
  engine->clearPivot();
  EXPECT_FALSE(engine->testAttr(GFXF_PIVOT));
}

TEST_F(StateTest, SpriteEffects) {
  // From mode 0, this text effect with parameter 1 is noted in the parameter while the mode stays
  // 0.
  engine->setPureGfxEffect(GFXFX_OUTLINEDTEXT, 1);
  EXPECT_EQ(engine->effectMode(), 0u);
  EXPECT_EQ(engine->effectParameter(), 1u);
  engine->setPureGfxEffect(5, 0);
  engine->setPureGfxEffect(GFXFX_SHADOWEDTEXT, 1);  // ignored: an effect without parameter wins
  EXPECT_EQ(engine->effectMode(), 5u);
  // Setting 0 always gets through and is the way to end mode 5, which the text effect above could
  // not replace.
  engine->setPureGfxEffect(0, 0);
  EXPECT_EQ(engine->effectMode(), 0u);

  // The address only serves as a full-width pointer value to compare; nothing is read through it.
  // The stack must keep all its bits.
  int record = 0;
  const auto pointer = reinterpret_cast<uintptr_t>(&record);
  engine->setPureGfxEffect(7, pointer);
  engine->pushPureGfxEffect(GFXFX_SHADOWEDTEXT, 2);
  EXPECT_EQ(engine->effectMode(), GFXFX_SHADOWEDTEXT);
  engine->popPureGfxEffect();
  EXPECT_EQ(engine->effectMode(), 7u);
  EXPECT_EQ(engine->effectParameter(), pointer) << "a pointer parameter survives the stack";
  EXPECT_EQ(engine->stateDepth(), 0u);
}

TEST_F(StateTest, AnglesShadowAndMeshState) {
  struct Case {
    float a1, a2, want1, want2;
  };
  // Angles are brought into 0 up to, but not including, 360: -90 becomes 270, -1 becomes 359, and
  // 360, 720 and -360 all become 0.
  const Case cases[] = {{-90, 720, 270, 0}, {-360, 0, 0, 0}, {45.5f, 359, 45.5f, 359}, {360, -1, 0, 359}};
  for (const Case& c : cases) {
    engine->setAngles(c.a1, c.a2);
    EXPECT_FLOAT_EQ(engine->angle1(), c.want1) << c.a1;
    EXPECT_FLOAT_EQ(engine->angle2(), c.want2) << c.a2;
  }
  // The float runs from 0 to 1 over 128 levels, so 0.5 gives 64. A negative float is clamped to 0,
  // whereas the integer -1 below means the full 128.
  engine->setShadowLevelF(0.5f);
  EXPECT_EQ(engine->shadowLevel(), 64);
  engine->setShadowLevelF(-1);
  EXPECT_EQ(engine->shadowLevel(), 0);
  engine->setShadowLevel(-1);
  EXPECT_EQ(engine->shadowLevel(), 128);

  engine->setMeshScale(2.5f);
  engine->setScroll(100, 200, -1);
  engine->setMinTileBlend(33);
  engine->setLayer(12);
  EXPECT_EQ(engine->meshScale(), 2.5f);
  EXPECT_EQ(engine->scrollY(), 200);
  EXPECT_EQ(engine->scrollUnit(), -1);
  EXPECT_EQ(engine->minTileBlend(), 33);
  EXPECT_EQ(engine->layer(), 12);
}

TEST_F(StateTest, AttributeWords) {
  // Static attributes live in the low byte. A local bit is reported in a message box and otherwise
  // has no effect, so the windowed flag set earlier survives.
  engine->setStaticAttr(0x100);
  EXPECT_EQ(boxes(), "Local attributes set for static function\n");
  EXPECT_FALSE(engine->testAttr(0x100)) << "the low byte is 0: nothing changes";
  EXPECT_TRUE(engine->testStaticAttr(GFXSA_WINDOWED));
  engine->setAttr(0x80000 | 0x4 | GFXF_SHOWDRAWRECTS);
  EXPECT_TRUE(engine->testAttr(0x4 | GFXF_SHOWDRAWRECTS));
  EXPECT_FALSE(engine->flags() & 0x80000) << "bit 19 is not an attribute";
  // Clears the two named bits only; the primary flag has to stay.
  engine->clearAttr(0x4 | GFXF_SHOWDRAWRECTS);
  EXPECT_FALSE(engine->testAttr(0x4));
  EXPECT_TRUE(engine->testAttr(GFXF_PRIMARY));

  engine->pushState(42);
  EXPECT_EQ(engine->popState(), 42);
  EXPECT_EQ(engine->popState(), -1);
  EXPECT_TRUE(std::isnan(engine->popStateF()));
}

// A rectangle may lie up to 20 pixels outside the viewport: its left edge counts up to 299 + 20 =
// 319, and its right and bottom edges from 100 - 20 = 80 on.
TEST_F(StateTest, VisibilityAllowsTwentyPixels) {
  engine->setViewport(100, 100, 200, 100, 0);  // right 299, bottom 199
  EXPECT_TRUE(engine->isRectVisible(319, 150, 400, 160));
  EXPECT_FALSE(engine->isRectVisible(320, 150, 400, 160));
  EXPECT_TRUE(engine->isRectVisible(0, 0, 80, 80));
  EXPECT_FALSE(engine->isRectVisible(0, 0, 79, 80));
  engine->beginPipe();
  // The visibility test already applies while recording, so the hidden rectangle never enters the
  // pipe.
  engine->drawRect(-500, -500, -400, -400);
  EXPECT_TRUE(engine->pipe().empty());
  engine->endPipe();

  engine->setAttr(GFXF_EXECUTING);  // while the pipe executes, everything counts as visible
  EXPECT_TRUE(engine->isRectVisible(5000, 5000, 6000, 6000));
  // The null sprite shows that the answer is given before the sprite is looked at.
  EXPECT_TRUE(engine->isPureGfxVisible(nullptr, -9000, 9000));
  engine->clearAttr(GFXF_EXECUTING);
}

TEST_F(StateTest, InitAgainAfterFreeResetsTheDrawingState) {
  // Every value is moved away from its default first, so that the checks after init prove a reset
  // and not a value that was never changed.
  engine->setLineWidth(4);
  engine->setScale(2.0f, 3.0f);
  engine->setColors4(1, 2, 3, 4);
  engine->setPureGfxEffect(9, 0);
  engine->setMeshScale(3.0f);
  engine->setAngles(10, 20);
  engine->setMinTileBlend(5);
  engine->setScroll(1, 2, 3);
  engine->setAttr(GFXF_REGISTERRECTS);
  EXPECT_EQ(engine->free(), 0);
  // free gives up the pools along with the device; init has to create them again, as checked at
  // the end.
  EXPECT_EQ(engine->api().vcp_getPool(0), nullptr);

  ASSERT_EQ(engine->init(nullptr, true, 640, 480, 0, 0, true, 16, 1), 0);
  EXPECT_EQ(engine->flags(), GFXF_PRIMARY) << "the flag word is cleared, then made primary";
  EXPECT_FALSE(engine->testStaticAttr(GFXSA_WINDOWED)) << "full screen";
  EXPECT_EQ(engine->lineWidth(), 1);
  EXPECT_EQ(engine->scaleX(), 1.0f);
  EXPECT_EQ(engine->scaleY(), 1.0f);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(engine->color(i), 0xFFFFFFFFu) << i;
  EXPECT_EQ(engine->effectMode(), 0u);
  EXPECT_EQ(engine->meshScale(), 1.0f);
  EXPECT_EQ(engine->angle1(), 0.0f);
  EXPECT_EQ(engine->minTileBlend(), -1);
  EXPECT_EQ(engine->scrollUnit(), 64);
  EXPECT_EQ(engine->screenWidth(), 640);
  EXPECT_EQ(engine->screenHeight(), 480);
  EXPECT_EQ(engine->api().backBufferFormat(), D3DFMT_R5G6B5) << "16 bits in full screen";
  // Asserted, because the next line reads through the pointer.
  ASSERT_NE(engine->api().vcp_getPool(0), nullptr);
  EXPECT_EQ(engine->api().vcp_getPool(0)->lCapacity, 0x10000);
  EXPECT_NE(engine->api().tp_getPool(0), nullptr);
  EXPECT_NE(engine->api().tp_getPool(1), nullptr);
}

TEST_F(StateTest, SceneControl) {
  engine->sceneBegin();
  EXPECT_TRUE(engine->testStaticAttr(GFXSA_SCENEOPEN));
  engine->sceneFlush();  // inside a scene: nothing
  // A scene cannot be nested: the device gets pipe_end before the second pipe_begin.
  engine->sceneBegin();  // ends the open scene first
  engine->sceneEnd();
  engine->sceneFlush();
  // The complete list is compared, so the flush inside the open scene is proved to send nothing
  // and the one after the end to send exactly one call.
  EXPECT_EQ(null->calls(),
            (std::vector<std::string>{"pipe_begin()", "pipe_end()", "pipe_begin()", "pipe_end()", "pipe_flush()"}));
}

}  // namespace
}  // namespace zq
