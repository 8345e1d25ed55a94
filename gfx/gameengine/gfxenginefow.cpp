// The fog-of-war pass of the game's engine: one rectangle per partly or fully fogged cell of the
// visible map, shaded from the fog values at its four corners.
#include "gfx/gameengine/gfxenginebrimel.h"

#include <algorithm>

#include "zqgen_lib/geometry/memrectbuffer.h"

namespace zq {

namespace {

// Shades the visible map by its fog values. drawFow either records itself into the pipe or walks
// the cells in view, asks fogCellShade for each cell's look and draws a rectangle. The marks are
// kept with the cell range of that pass, and fogMark answers from them until the next pass
// replaces both.
constexpr uint8_t kNeverSeen = 255;
constexpr int16_t kBlendCover = 110;
constexpr int16_t kBlendUniform = 112;
constexpr int16_t kBlendGradient = 52;

// Copies v into red, green and blue: 127 gives 0xFF7F7F7F. Above 255 it would carry into the next
// channel.
uint32_t fogGrey(uint32_t v) { return 0xFF000000u + v * 0x010101u; }

}  // namespace

FogCellShade fogCellShade(uint8_t topLeft, uint8_t topRight, uint8_t bottomLeft, uint8_t bottomRight)
{
    FogCellShade shade;
    // Rounds down, so corners summing to 3 or less draw nothing. One corner of 255 already gives
    // at least 63, so the early return loses no mark.
    const uint32_t mean = (uint32_t(topLeft) + topRight + bottomLeft + bottomRight) / 4;
    if (mean == 0)
        return shade;
    if (topLeft == kNeverSeen)
        shade.marks |= FogCellShade::kMarkTopLeftCover;
    shade.draw = true;
    const bool uniform = topLeft == topRight && topLeft == bottomLeft && topLeft == bottomRight;
    if (uniform && topLeft == kNeverSeen) {
        shade.blend = kBlendCover;
        shade.colour = 0x00000000;
        shade.marks |= FogCellShade::kMarkCovered;
        return shade;
    }
    if (uniform) {
        shade.blend = kBlendUniform;
        shade.colour = fogGrey(topLeft);
        return shade;
    }
    // Corners 255, 127, 127, 0 give a centre of 509 / 4 = 127.
    shade.blend = kBlendGradient;
    shade.gradient = true;
    shade.colour = fogGrey(mean);
    const uint8_t values[4] = {topLeft, topRight, bottomLeft, bottomRight};
    for (int i = 0; i < 4; ++i)
        shade.corners[i] = fogGrey(values[i]);
    return shade;
}

void CGfxEngineBrimel::drawFow(CMemRectBuffer* fog, float cw, float ch, int32_t sx, int32_t sy)
{
    // Written as !(x > 0) so that NaN is refused along with zero and negative sizes.
    if (!fog || !(cw > 0) || !(ch > 0))
        return;
    if (isRecording()) {
        CGfxPipeCmd* cmd = record(GFXOP_DRAWFOW);
        // Only the pointer is recorded, so the buffer must live until the command runs.
        cmd->lParamA = CGfxPipeCmd::fromPtr(fog);
        cmd->sX = int16_t(sx);
        cmd->sY = int16_t(sy);
        cmd->fX = cw;
        cmd->fY = ch;
        return;
    }
    // For sx = 100, cw = 32 and a view 640 wide, c0 is 2 and c1 is 24.
    int32_t c0 = int32_t(float(sx) / cw - 1), r0 = int32_t(float(sy) / ch - 1);
    const int32_t c1 = int32_t(float(viewWidth()) / cw + float(c0) + 2);
    const int32_t r1 = int32_t(float(viewHeight()) / ch + float(r0) + 2);
    // Cell -1 takes its left corners from fog column 0, so starting lower would read negative
    // columns. c1 and r1 are computed before this clamp.
    c0 = std::max(c0, -1);
    r0 = std::max(r0, -1);
    const int32_t columns = std::max(c1 - c0 + 1, 0), rows = std::max(r1 - r0 + 1, 0);
    m_fogMarks.assign(size_t(columns) * size_t(rows), 0);
    m_fogC0 = c0;
    m_fogR0 = r0;
    m_fogColumns = columns;
    m_fogRows = rows;

    auto value = [fog](int32_t c, int32_t r) { return uint8_t(fog->get(c, r) & 0xFF); };
    for (int32_t r = r0; r <= r1; ++r) {
        for (int32_t c = c0; c <= c1; ++c) {
            const FogCellShade shade =
                fogCellShade(value(c + 1, r + 1), value(c + 2, r + 1), value(c + 1, r + 2), value(c + 2, r + 2));
            // Stored before the skip, so marks stay current even while fog drawing is off.
            m_fogMarks[size_t(r - r0) * size_t(columns) + size_t(c - c0)] = shade.marks;
            if (!shade.draw || m_fogDrawingOff)
                continue;
            // Cell 2 in that example spans -36 to -5, and cell 3 starts at -4.
            const auto x1 = int32_t(float(c) * cw - float(sx)), y1 = int32_t(float(r) * ch - float(sy));
            const auto x2 = int32_t(float(x1) + cw - 1), y2 = int32_t(float(y1) + ch - 1);
            setBlendFx(shade.blend);
            if (shade.gradient)
                setColorsCenter(shade.colour, shade.corners[0], shade.corners[1], shade.corners[2], shade.corners[3]);
            else
                setColor(shade.colour);
            drawRect(x1, y1, x2, y2);
        }
    }
    // Sets the drawing state for whatever follows; a distorter of 0 gives mesh scale 1.
    setBlendFx(2);
    setColor(0xFFFFFFFF);
    setAngles(0, 0);
    setMeshScale(float(m_fowDistorter + 1));
}

// Uses the same row-major index as drawFow. Before the first pass the range is empty and the
// result 0.
uint8_t CGfxEngineBrimel::fogMark(int32_t c, int32_t r) const
{
    const int32_t i = c - m_fogC0, j = r - m_fogR0;
    if (i < 0 || j < 0 || i >= m_fogColumns || j >= m_fogRows)
        return 0;
    return m_fogMarks[size_t(j) * size_t(m_fogColumns) + size_t(i)];
}

}  // namespace zq
