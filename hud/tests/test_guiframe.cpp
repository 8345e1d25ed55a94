// The panel frame over a cell buffer: its outline over the buffer's whole extent, nothing for an
// empty buffer, and edges far off the screen pulled in so the recorded rectangle keeps its size.
#include "hud/squadinfopanels.h"

#include "gfx/engine/gfxengine.h"
#include "gfx/engine/gfxpipecmd.h"
#include "zqgapi_lib/zqgapi_bm.h"
#include "zqgen_lib/geometry/memrectbuffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zq {
namespace {

struct FrameRect {
    int32_t x, y, w, h;
    bool operator==(const FrameRect&) const = default;
};

class GuiFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = std::make_unique<CGfxEngine>(std::make_unique<zqgapi_bm_null>());
        ASSERT_EQ(engine->init(nullptr, false, 800, 600, 0, 0, false, 32, 1), 0);
        engine->setViewportFull();
    }
    // The frames one call records.
    std::vector<FrameRect> frames(const CMemRectBuffer* cells, int32_t width, int32_t height, int32_t x, int32_t y,
                                  float scale)
    {
        engine->beginPipe();
        drawGuiFrame(*engine, cells, width, height, x, y, scale);
        engine->endPipe();
        std::vector<FrameRect> out;
        for (const CGfxPipeCmd* cmd : engine->pipe())
            if (cmd->sOpcode == GFXOP_DRAWFRAME)
                out.push_back({cmd->sX, cmd->sY, cmd->sW, cmd->sH});
        engine->clearPipe();
        return out;
    }
    std::unique_ptr<CGfxEngine> engine;
};

TEST_F(GuiFrameTest, OutlineOverTheWholeBufferOrNothing)
{
    CMemRectBuffer cells;
    cells.create(2, 40, 30);
    EXPECT_EQ(frames(&cells, 40, 30, -100, -50, 16.0f), (std::vector<FrameRect>{{-100, -50, 640, 480}}));
    struct Case {
        const CMemRectBuffer* cells;
        int32_t width, height;
        float scale;
    };
    const CMemRectBuffer empty;
    for (const Case& c : {Case{nullptr, 40, 30, 16.0f}, Case{&empty, 40, 30, 16.0f}, Case{&cells, 0, 30, 16.0f},
                          Case{&cells, 40, -1, 16.0f}, Case{&cells, 40, 30, 0.0f}})
        EXPECT_TRUE(frames(c.cells, c.width, c.height, 0, 0, c.scale).empty());
    // A map of 4000 x 4000 cells scrolled far: the far edges come in to 16383.
    const std::vector<FrameRect> far = frames(&cells, 4000, 4000, -20000, -10, 16.0f);
    ASSERT_EQ(far.size(), 1u);
    EXPECT_EQ(far[0], (FrameRect{-16383, -10, 32767, 16383 + 10 + 1}));
}

}  // namespace
}  // namespace zq
