// The render pipe: recording, replay, the pipe-order texts, the dispatcher and the arena.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "gfx/sprites/puregfx.h"
#include "gfx/tests/enginetest.h"
#include "zqgen_lib/diagnostics/exception.h"

namespace zq {
namespace {

using PipeTest = test::NullEngineTest;

// A small frame that touches every kind of state and shape the engine draws.
void drawScene(CGfxEngine& e, const TextureRef* texture) {
  // The pushes and pops are balanced and nested, the inflation inside the viewport, so the state
  // stack ends as deep as it began. The replay test relies on that.
  e.sceneBegin();
  e.setViewport(0, 0, 800, 600, 0);
  e.setBlendFx(7);
  e.setColor(0xFF102030);
  e.drawRect(0, 0, 799, 599);
  e.setBlendFx(0);
  e.setColors4(0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF);
  e.setBlendFx(50);
  e.drawRect(10, 10, 109, 59);
  e.setColorsCenter(0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000);
  e.drawRect(120, 10, 219, 109);
  e.setColor(0xFFFFFF00);
  e.setBlendFx(110);
  e.setLineWidth(3);
  e.drawFrame(300, 300, 200, 200, 0);
  e.setLineWidth(1);
  e.drawFrame(10, 200, 60, 250, 0);
  e.drawLine(0, 599, 799, 0, 0);
  e.pushViewport(400, 300, 200, 100, 0);
  e.pushInflate(2, 0x10000);
  e.drawRect(410, 310, 420, 320);
  e.popInflate();
  e.popViewport(0);
  e.setBlendFx(3);
  e.setColor(0x80FFFFFF);
  // The last two numbers are a width and a height, while drawRect takes the inclusive far corner.
  e.drawRectTexture(texture, 500, 50, 64, 64);
  e.drawRect(-500, -500, -400, -400);  // outside: nothing
  e.sceneEnd();
  e.sceneFlush();
}

// Draws the same scene twice, directly on one engine and through a recorded pipe on another, and
// compares the device calls as lists.
TEST_F(PipeTest, ReplayGivesTheSameDeviceCallsAsImmediateDrawing) {
  TextureRef texture;
  ASSERT_EQ(null->texture_create(&texture, 0, 8, 8, GAPI_FMT_A8R8G8B8), 0);

  // Immediate drawing on a second engine of its own.
  auto immediateDevice = std::make_unique<zqgapi_bm_null>();
  // The device moves into the engine, which owns it from then on. This plain pointer is kept to
  // read its calls and is valid as long as the engine lives.
  zqgapi_bm_null* immediateNull = immediateDevice.get();
  CGfxEngine immediate(std::move(immediateDevice));
  ASSERT_EQ(immediate.init(nullptr, false, 800, 600, 0, 0, false, 32, 1), 0);
  TextureRef texture2;
  ASSERT_EQ(immediateNull->texture_create(&texture2, 0, 8, 8, GAPI_FMT_A8R8G8B8), 0);
  // Both engines start from the same viewport before their call lists are cleared, so setup calls
  // and a different starting state do not show up as differences.
  immediate.setViewport(0, 0, 800, 600, 0);
  engine->setViewport(0, 0, 800, 600, 0);
  immediateNull->clearCalls();
  drawScene(immediate, &texture2);

  engine->beginPipe();
  drawScene(*engine, &texture);
  engine->endPipe();
  // Guards against an empty success: two call lists that are both empty would also compare equal.
  EXPECT_GT(engine->pipe().size(), 20u);
  // Cleared after the recording, so the list compared below holds what the replay sends and
  // nothing issued while recording.
  null->clearCalls();
  // Executing does not empty the pipe; clearPipe() does that.
  engine->executePipe();
  engine->clearPipe();

  EXPECT_EQ(null->calls(), immediateNull->calls());
  EXPECT_GT(null->calls().size(), 30u);
  EXPECT_TRUE(engine->pipe().empty());
  EXPECT_EQ(engine->stateDepth(), 0u);
  EXPECT_TRUE(boxes().empty()) << boxes();
}

// The state that the state commands set, as one text.
std::string stateOf(const CGfxEngine& e) {
  char text[512];
  // Of the flags just the four bits that the state commands own are printed, so two engines that
  // differ in other flags can still compare equal.
  std::snprintf(text, sizeof text,
                "scale %g %g inflate %d %d flags %08X effect %u %zx pivot %g %g scroll %d %d %d tile %d layer %d "
                "shadow %d mesh %g angles %g %g stack %zu",
                e.scaleX(), e.scaleY(), e.inflateX(), e.inflateY(),
                e.flags() & (GFXF_SCALE | GFXF_INFLATE | GFXF_PIVOT | GFXF_SCALETOPLEFT), e.effectMode(),
                static_cast<size_t>(e.effectParameter()), e.pivotX(), e.pivotY(), e.scrollX(), e.scrollY(),
                e.scrollUnit(), e.minTileBlend(), e.layer(), e.shadowLevel(), e.meshScale(), e.angle1(), e.angle2(),
                e.stateDepth());
  return text;
}

// Pushes scale, effect and inflation in that order on top of a base scale, so that popping has
// something other than the default to return to. The other setters overwrite their value without a
// stack entry.
void pushStates(CGfxEngine& e, uintptr_t effect) {
  e.setScale(1.5f, -1.0f);
  e.pushScale(2.0f, 3.0f, true);
  e.pushPureGfxEffect(7, effect);
  e.pushInflate(4, 0x10000);
  e.setPivot(-5, 9);
  e.setScroll(100, -200, 32);
  e.setMinTileBlend(3);
  e.setLayer(5);
  e.setShadowLevel(-1);
  e.setMeshScale(0.5f);
  e.setAngles(-90, 45);
}

// Pops in the reverse order of pushStates(), since the entries share one stack. The pivot has no
// entry there and is cleared instead.
void popStates(CGfxEngine& e) {
  e.popInflate();
  e.popPureGfxEffect();
  e.popScale();
  e.clearPivot();
}

TEST_F(PipeTest, RecordedPushesAndPopsReplayAsImmediateOnes) {
  // Just the address of this variable matters: a full pointer has to come through recording,
  // replay and the state stack without losing its upper half.
  int effectRecord = 0;
  const auto effect = reinterpret_cast<uintptr_t>(&effectRecord);
  CGfxEngine immediate(std::make_unique<zqgapi_bm_null>());
  ASSERT_EQ(immediate.init(nullptr, false, 800, 600, 0, 0, false, 32, 1), 0);

  pushStates(immediate, effect);
  engine->beginPipe();
  pushStates(*engine, effect);
  engine->endPipe();
  engine->executePipe();
  engine->clearPipe();
  EXPECT_EQ(stateOf(*engine), stateOf(immediate));
  EXPECT_EQ(engine->effectParameter(), effect);
  // Eight slots in all. The stack depth counts slots, not pushes, so three pushes do not give a
  // depth of three.
  EXPECT_EQ(engine->stateDepth(), 3u + 3u + 2u) << "scale, effect (mode and a pointer in two slots), inflate";

  // The pops are recorded in a second pipe. The stack therefore has to outlive the clearing of the
  // first one.
  popStates(immediate);
  engine->beginPipe();
  popStates(*engine);
  engine->endPipe();
  engine->executePipe();
  engine->clearPipe();
  EXPECT_EQ(stateOf(*engine), stateOf(immediate));
  // Back to the base scale set before the push, not to 1.
  EXPECT_EQ(engine->scaleX(), 1.5f);
  EXPECT_EQ(engine->effectMode(), 0u);
  EXPECT_EQ(engine->stateDepth(), 0u);
  EXPECT_TRUE(boxes().empty()) << boxes();
}

TEST_F(PipeTest, AFrameWithoutDrawingLeavesThePipeEmpty) {
  // Set before recording starts, so it acts directly. The empty recording must neither add
  // commands for it nor change it.
  engine->setViewport(10, 20, 300, 200, 0);
  engine->beginPipe();
  EXPECT_TRUE(engine->isRecording());
  engine->endPipe();
  EXPECT_TRUE(engine->pipe().empty());
  EXPECT_EQ(engine->viewX(), 10);
  EXPECT_EQ(engine->viewHeight(), 200);
  EXPECT_EQ(engine->stateDepth(), 0u);
}

TEST_F(PipeTest, PipeOrderTexts) {
  engine->endPipe();
  engine->beginPipe();
  engine->drawRect(0, 0, 10, 10);
  // The second call reports, drops the rectangle and keeps recording, which is why the endPipe()
  // below adds no further text.
  engine->beginPipe();  // discards what was recorded
  EXPECT_TRUE(engine->pipe().empty());
  engine->endPipe();
  EXPECT_EQ(boxes(), "endPipe() called without beginPipe().\nbeginPipe() called twice.\n");
}

// The result tells whether the opcode is known, not whether anything was drawn: the mark and the
// reserved opcodes return true without a device call. Unknown numbers and a null command return
// false.
TEST_F(PipeTest, DispatcherKnowsItsOpcodes) {
  CGfxPipeCmd cmd;
  cmd.sOpcode = GFXOP_RESERVED503;
  EXPECT_TRUE(engine->executeCommand(&cmd));
  cmd.sOpcode = 14;
  EXPECT_FALSE(engine->executeCommand(&cmd));
  cmd.sOpcode = 2002;
  EXPECT_FALSE(engine->executeCommand(&cmd));
  EXPECT_FALSE(engine->executeCommand(nullptr));
  for (int16_t op : {GFXOP_MARK, GFXOP_RESERVED17, GFXOP_RESERVED20, GFXOP_RESERVED25, GFXOP_RESERVED217}) {
    cmd.sOpcode = op;
    EXPECT_TRUE(engine->executeCommand(&cmd)) << op;
  }
  EXPECT_TRUE(null->calls().empty());
}

TEST_F(PipeTest, RecordedFieldsOfCommands) {
  engine->beginPipe();
  // Setting and clearing the attribute takes effect while recording and adds no command, hence six
  // commands below. It decides whether the commands recorded in between carry GFXCMD_RECT.
  engine->setAttr(GFXF_REGISTERRECTS);
  engine->drawRect(5, 6, 14, 26);
  engine->drawLine(100, 50, 90, 70, 7);
  engine->clearAttr(GFXF_REGISTERRECTS);
  engine->drawFrame(1, 2, 3, 4, 9);
  // Both angles share one 32-bit field, the first in the low half as a 16-bit value, so -90 is
  // stored as 0xFFA6. The engine's own angle is folded during recording already: -90 + 360 is 270.
  engine->setAngles(-90, 720);
  // A second value of -1 means the same scale as the first. It is recorded as it stands and
  // resolved on replay, which leaves scaleY() at 2.
  engine->setScale(2.0f, -1.0f);
  engine->markPipe(3);
  engine->endPipe();
  const auto& pipe = engine->pipe();
  ASSERT_EQ(pipe.size(), 6u);
  EXPECT_EQ(pipe[0]->sOpcode, GFXOP_DRAWRECT);
  EXPECT_EQ(pipe[0]->usFlags, GFXCMD_RECT);
  // The corners of a rectangle are inclusive: 14 - 5 + 1 is 10 and 26 - 6 + 1 is 21. A line keeps
  // the signed distance to its end point with nothing added: 90 - 100 is -10.
  EXPECT_EQ(pipe[0]->sW, 10);
  EXPECT_EQ(pipe[0]->sH, 21);
  EXPECT_EQ(pipe[1]->sW, -10);
  EXPECT_EQ(pipe[1]->sH, 20);
  EXPECT_EQ(pipe[1]->usFlags, GFXCMD_RECT);
  EXPECT_EQ(pipe[2]->usFlags, 0);
  EXPECT_EQ(pipe[2]->lParamA, 9u);
  EXPECT_EQ(pipe[3]->lParamA & 0xFFFF, static_cast<uint16_t>(-90));
  EXPECT_EQ(pipe[3]->lParamA >> 16, 720u);
  EXPECT_EQ(engine->angle1(), 270.0f) << "folded at once";
  EXPECT_EQ(CGfxPipeCmd::asFloat(pipe[4]->pParamB), -1.0f) << "the scale records its arguments as given";
  EXPECT_EQ(engine->scaleX(), 1.0f) << "pure setters change the state only on replay";
  EXPECT_EQ(pipe[5]->sOpcode, GFXOP_MARK);
  engine->executePipe();
  EXPECT_EQ(engine->scaleY(), 2.0f);
  engine->clearPipe();
}

TEST_F(PipeTest, SpriteOffsetsShiftRecordedRectangles) {
  PUREGFX sprite;
  sprite.sWidth = 40;
  sprite.sHeight = 30;
  sprite.sOffX = 5;
  sprite.sOffY = 7;
  engine->beginPipe();
  engine->drawRect(&sprite, 100, 100, 139, 129);
  engine->endPipe();
  ASSERT_EQ(engine->pipe().size(), 1u);
  // The sprite's offset is added when the command is recorded: 100 + 5 and 100 + 7. The command
  // holds the sprite's address, not a copy, so the sprite must live until the pipe has been
  // replayed or cleared.
  EXPECT_EQ(engine->pipe()[0]->sX, 105);
  EXPECT_EQ(engine->pipe()[0]->sY, 107);
  EXPECT_EQ(engine->pipe()[0]->pParamB, CGfxPipeCmd::fromPtr(&sprite));
  engine->clearPipe();

  // The x passed below is the sprite's centre: the left edge is x minus half the width plus the
  // offset, so 40 gives 40 - 20 + 5 = 25. On the left a sprite is still visible up to one more
  // width away; on the right it must start within the viewport, whose last column is 299, as 314
  // does.
  engine->setViewport(100, 100, 200, 100, 0);
  EXPECT_TRUE(engine->isPureGfxVisible(&sprite, 40, 50));    // left 25: 25 + 40 + 40 > 100
  EXPECT_FALSE(engine->isPureGfxVisible(&sprite, 35, 50));   // left 20: 100 is not above 100
  EXPECT_FALSE(engine->isPureGfxVisible(&sprite, 316, 150)); // left 301 lies past the right 299
  EXPECT_TRUE(engine->isPureGfxVisible(&sprite, 314, 150));
  EXPECT_FALSE(engine->isPureGfxVisible(nullptr, 150, 150));
}

// Two attributes work together at different times: GFXF_REGISTERRECTS marks commands while they
// are recorded, and GFXF_SHOWDRAWRECTS makes the replay outline the marked ones.
TEST_F(PipeTest, ShowDrawRectanglesOutlinesRegisteredCommands) {
  engine->sceneBegin();
  engine->beginPipe();
  engine->setAttr(GFXF_REGISTERRECTS);
  engine->drawRect(10, 10, 19, 19);
  engine->clearAttr(GFXF_REGISTERRECTS);
  engine->drawRect(30, 30, 39, 39);
  engine->endPipe();
  engine->setAttr(GFXF_SHOWDRAWRECTS);
  null->clearCalls();
  engine->executePipe();
  engine->clearPipe();
  int outlines = 0;
  // An outline is recognised by the colour set for it. The comparison adds 1 for a match and 0
  // otherwise.
  for (const std::string& call : null->calls()) outlines += call == "pipe_setColor(0xFF800000)";
  EXPECT_EQ(outlines, 1) << "only the registered rectangle is outlined";
  // Drawing the outlines must leave the line width and the state stack as they were.
  EXPECT_EQ(engine->lineWidth(), 1);
  EXPECT_EQ(engine->stateDepth(), 0u);
}

// Each turn records two commands, so the colours of turn i are command 2 * i. They are read after
// all 5000 turns: memory handed out early must stay in place while the arena grows, since commands
// point into it.
TEST_F(PipeTest, ArenaHoldsLargeFrames) {
  engine->beginPipe();
  for (int i = 0; i < 5000; ++i) {
    engine->setColors4(i, i + 1, i + 2, i + 3);
    engine->drawRect(i % 700, i % 500, i % 700 + 10, i % 500 + 10);
  }
  engine->endPipe();
  ASSERT_EQ(engine->pipe().size(), 10000u);
  const auto* colours = CGfxPipeCmd::asPtr<const uint32_t>(engine->pipe()[2 * 4321]->pParamB);
  EXPECT_EQ(colours[0], 4321u);
  EXPECT_EQ(colours[3], 4324u);
  engine->executePipe();
  engine->clearPipe();
}

// Discarding is allowed while the pipe is empty and nothing is being recorded. The rectangle is
// needed for the third call, because without a command the pipe would not count as filled.
TEST_F(PipeTest, DynamicPoolDiscardTexts) {
  EXPECT_TRUE(engine->dynvc_discard(0));
  engine->beginPipe();
  engine->dynvc_discard(0);
  engine->drawRect(0, 0, 5, 5);
  engine->endPipe();
  engine->dynvc_discard(0);
  engine->clearPipe();
  EXPECT_EQ(boxes(), "dynvc_discard() not allowed in pipe.\ndynvc_discard() not allowed with filled pipe.\n");
}

// init() is not called on this engine. The engines elsewhere that draw without a text have been
// through it.
TEST_F(PipeTest, OnlyThePrimaryEngineDraws) {
  CGfxEngine other(std::make_unique<zqgapi_bm_null>());
  other.sceneBegin();
  other.drawRect(0, 0, 4, 4);
  other.drawFrame(0, 0, 4, 4, 0);
  other.drawLine(0, 0, 4, 4, 0);
  EXPECT_EQ(boxes(),
            "sceneBegin(...): only primary object may call.\n"
            "drawRect(...): only primary object may call.\n"
            "drawFrame(...): only primary object may call.\n"
            "drawLine(...): only primary object may call.\n");
}

// While recording, the calls report the same texts but are still recorded, so the text is a notice
// and does not stop the call.
TEST_F(PipeTest, ThePrimaryRuleHoldsWhileRecordingToo) {
  CGfxEngine other(std::make_unique<zqgapi_bm_null>());
  other.beginPipe();
  other.sceneBegin();
  other.sceneEnd();
  other.sceneFlush();
  other.endPipe();
  EXPECT_EQ(other.pipe().size(), 3u) << "the call carries on as usual";
  EXPECT_EQ(boxes(),
            "sceneBegin(...): only primary object may call.\n"
            "sceneEnd(...): only primary object may call.\n"
            "sceneFlush(...): only primary object may call.\n");
}

// A null device whose creation step fails, which makes init() take its error path.
class FailingDevice : public zqgapi_bm_null {
protected:
  int32_t dev_create() override { return E_FAIL; }
};

// The same failure reaches the caller in two ways: as an exception while a tryOpen() is active,
// and as the return value of init() otherwise.
TEST_F(PipeTest, DeviceCreationFailureIsRaised) {
  CGfxEngine failing(std::make_unique<FailingDevice>());
  _exception::tryOpen();
  std::string message;
  try {
    failing.init(nullptr, true, 640, 480, 0, 0, true, 16, 1);
  } catch (const _exception& e) {
    message = e.text();
  }
  // Stands after the catch so that it runs whether or not init() throws. If nothing is thrown, the
  // message stays empty and the comparison below fails.
  _exception::tryClose();
  EXPECT_EQ(message, "zqgapi::subapi_init failed: 0x80004005");
  // The engine becomes primary even though its device could not be created.
  EXPECT_TRUE(failing.testAttr(GFXF_PRIMARY));

  // An opened and closed pair must leave no trace: the next failure comes back as E_FAIL, not as
  // an exception.
  _exception::tryOpen();
  _exception::tryClose();
  EXPECT_EQ(failing.init(nullptr, true, 640, 480, 0, 0, true, 16, 1), E_FAIL);
  EXPECT_EQ(failing.api().vcp_getPool(0), nullptr) << "no pools without a device";
}

}  // namespace
}  // namespace zq
