// Drawing the cells of a content log: backgrounds, rich-text pieces and outlines.

#include "gui/text/contentlogcells.h"

#include "gfx/engine/gfxengine.h"
#include "gui/text/contentbm.h"
#include "gui/text/contenticonlookup.h"
#include "gui/text/hudscreen.h"
#include "zqgen_lib/markup/frame.h"

#include <algorithm>
#include <cstring>

namespace zq {

namespace {

// Draws one cell or piece per call, at the log's origin plus its position in the frame. The first
// character of a cell's custom text picks a fill from kFills, an energy bar or a progress bar,
// with the bar's value in the digits after it; a piece is drawn as an icon or as text. Blend,
// colour and line width are state of the shared engine and stay set afterwards, so a new drawing
// step has to set its own.
constexpr int16_t kBlendAutoAdd = 111;
constexpr int16_t kBlendAutoSub = 112;

struct FillCode {
    char code;
    uint32_t tl, tr, bl, br;
};

// The colours are per corner: top left, top right, bottom left, bottom right. Left and right pairs
// match in each entry, so a fill is either flat ('0', '1') or runs sideways. Case matters: 'W' and
// 'w' are separate entries.
constexpr FillCode kFills[] = {
    {'0', 0xFF404040, 0xFF404040, 0xFF404040, 0xFF404040},
    {'1', 0xFF202020, 0xFF202020, 0xFF202020, 0xFF202020},
    {'2', 0x00000000, 0xFF404040, 0x00000000, 0xFF404040},
    {'3', 0x00000000, 0xFF303030, 0x00000000, 0xFF303030},
    {'W', 0xFF404040, 0x00000000, 0xFF404040, 0x00000000},
    {'w', 0xFF202020, 0x00000000, 0xFF202020, 0x00000000},
    {'R', 0xFF400000, 0xFF100000, 0xFF400000, 0xFF100000},
    {'r', 0xFF200000, 0xFF100000, 0xFF200000, 0xFF100000},
    {'G', 0xFF004000, 0xFF001000, 0xFF004000, 0xFF001000},
    {'g', 0xFF002000, 0xFF001000, 0xFF002000, 0xFF001000},
    {'B', 0xFF000040, 0xFF000010, 0xFF000040, 0xFF000010},
    {'b', 0xFF000020, 0xFF000010, 0xFF000020, 0xFF000010},
    {'Y', 0xFF404000, 0xFF101000, 0xFF404000, 0xFF101000},
    {'y', 0xFF202000, 0xFF101000, 0xFF202000, 0xFF101000},
};

const FillCode* fillOf(char code)
{
    for (const FillCode& fill : kFills)
        if (fill.code == code)
            return &fill;
    return nullptr;
}

// A signed decimal number, saturating far beyond any bar value; 0 without digits.
int32_t customNumber(const char* text)
{
    const bool negative = *text == '-';
    if (negative)
        ++text;
    // n is capped at 1000000 after each digit, so the next step reaches at most 10000009 and fits
    // in 32 bits.
    int32_t n = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        n = std::min(1000000, n * 10 + (*text - '0'));
    return negative ? -n : n;
}

// Energy: up to full (1000) one bar, beyond that a second, thinner bar on top.
void drawEnergyBar(CGfxEngine& e, int32_t x, int32_t y, int32_t w, int32_t h, int32_t value)
{
    // With w 100, a value of 750 gives a first bar of 75 and no second; 1500 gives a full first
    // bar and a second of 50, inset by 2 pixels at top and bottom. v is 64-bit so that the product
    // with w is too.
    const int64_t v = std::clamp(value, 0, 2000);
    const int32_t first = v <= 1000 ? int32_t(w * v / 1000) : w;
    const int32_t second = v > 1000 ? int32_t(w * (v - 1000) / 1000) : 0;
    e.setColor(0xFF320028);
    e.setBlendFx(kBlendAutoAdd);
    e.drawRect(x, y, x + first, y + h);
    if (second != 0)
        e.drawRect(x, y + 2, x + second, y + h - 2);
    e.setColor(0xFF202020);
    e.drawFrame(x, y, x + first, y + h, 0);
}

void drawProgressBar(CGfxEngine& e, int32_t x, int32_t y, int32_t w, int32_t h, int32_t value)
{
    const int64_t v = std::clamp(value, 0, 1000);
    const int32_t p = int32_t((w - 6) * v / 1000);
    // t splits the bar into two gradients that are brightest where they meet. For w 106, h 15 and
    // value 500, p is 50 and t is 4: the upper part ends at y + 4 and the lower one runs from y +
    // 5 to y + 12.
    const int32_t t = (h - 3) / 3;
    e.setBlendFx(51);
    e.setColors4(0xFF000080, 0xFF000080, 0xFF606080, 0xFF606080);
    e.drawRect(x + 3, y + 1, x + p, y + t);
    e.setColors4(0xFF606080, 0xFF606080, 0xFF000080, 0xFF000080);
    e.drawRect(x + 3, y + t + 1, x + p, y + h - 3);
    e.setBlendFx(kBlendAutoAdd);
    e.setColor(0xFF808080);
    e.drawFrame(x + 3, y + 1, x + p, y + h - 3, 0);
}

void drawBevel(CGfxEngine& e, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // One grey serves all four edges; the change of blend mode halfway sets the top and left edges
    // apart from the right and bottom ones.
    e.setColor(0xFF404040);
    e.setLineWidth(1);
    e.setBlendFx(kBlendAutoAdd);
    e.drawLine(x, y, x + w - 1, y, 0);
    e.drawLine(x, y, x, y + h - 1, 0);
    e.setBlendFx(kBlendAutoSub);
    e.drawLine(x + w - 1, y, x + w - 1, y + h - 1, 0);
    e.drawLine(x, y + h - 1, x + w - 1, y + h - 1, 0);
}

void drawIcon(CGfxEngine& e, const _contentChunk_bm& piece, int32_t x, int32_t y)
{
    const ContentIcon icon = contentIconLookup(piece.icon);
    if (!icon.sprite)
        return;
    const int32_t d = piece.iconGrow;
    int16_t blend = icon.blend;
    // A resized icon is filtered: the point-filtered modes give way to their smooth forms.
    if (d != 0 && blend == 4)
        blend = 1;
    else if (d != 0 && blend == 6)
        blend = 3;
    e.setBlendFx(blend);
    e.setColor(icon.color);
    // drawOutlinedRows draws the whole log under an outline effect meant for text. Pushing a zero
    // effect keeps it off the icon, and the pop brings it back for the pieces that follow.
    e.pushPureGfxEffect(0, 0);
    e.setInflate(d, d);
    e.drawPureGfx(icon.sprite, float(x + d), float(y + d), 0);
    e.setInflate(0, 0);
    e.popPureGfxEffect();
}

}  // namespace

void drawCellBackground(const ContentLogDrawContext& context, _frame* frame, int32_t fx, int32_t fy)
{
    CGfxEngine& e = context.engine;
    const int32_t x = context.originX + fx;
    const int32_t y = context.originY + fy;
    if (context.debugDrawFlags & kDebugDrawCellOutlines) {
        e.setColor(0xFF202000);
        e.setBlendFx(kBlendAutoAdd);
        e.drawFrame(x, y, x + frame->cachedWidth() - 1, y + frame->cachedHeight() - 1, 0);
        return;
    }
    const char* custom = frame->getCustom();
    if (!custom)
        return;
    const int32_t w = _frame::getAvailableWidth(frame);
    const int32_t h = _frame::getAvailableHeight(frame);
    if (const FillCode* fill = fillOf(custom[0])) {
        e.setColors4(fill->tl, fill->tr, fill->bl, fill->br);
        e.setBlendFx(fill->code == '0' ? 52 : 51);
        e.drawRect(x, y, x + w - 1, y + h - 1);
    } else if (custom[0] == 'e') {
        drawEnergyBar(e, x, y, w, h, customNumber(custom + 1));
    } else if (custom[0] == 'p') {
        drawProgressBar(e, x, y, w, h, customNumber(custom + 1));
    }
    if (custom[1] == 'f')
        drawBevel(e, x, y, w, h);
}

void drawCellContent(const ContentLogDrawContext& context, const _contentChunk& chunk, int32_t px, int32_t py)
{
    CGfxEngine& e = context.engine;
    // The cast is unchecked, so the frame drawn here must hold only _contentChunk_bm pieces.
    const auto& piece = static_cast<const _contentChunk_bm&>(chunk);
    const int32_t x = context.originX + px;
    const int32_t y = context.originY + py;
    if (context.debugDrawFlags & kDebugDrawCellOutlines) {
        e.setColor(0xFF400000);
        e.setBlendFx(kBlendAutoAdd);
        e.drawFrame(x + 1, y + 1, x + piece.width - 2, y + piece.height - 2, 0);
        return;
    }
    if (piece.isIcon()) {
        drawIcon(e, piece, x, y);
    } else {
        e.setFont(piece.font);
        e.setBlendFx(4);
        e.setColor(piece.color);
        e.drawText(piece.getText(), x, y);
    }
    if (piece.underline) {
        e.setLineWidth(1);
        e.setBlendFx(kBlendAutoAdd);
        e.setColor(0xFF404040);
        // The line runs on through the trailing gap, so underlined neighbours join up: width 40
        // and gap 5 take it to x + 45.
        e.drawLine(x, y + piece.height - 1, x + piece.width + piece.trailingGap, y + piece.height - 1, 0);
    }
}

void drawCellOutline(const ContentLogDrawContext& context, _frame* frame, int32_t fx, int32_t fy)
{
    CGfxEngine& e = context.engine;
    const int32_t x = context.originX + fx;
    const int32_t y = context.originY + fy;
    e.setBlendFx(kBlendAutoAdd);
    e.setColor(0xFF808000);
    e.drawFrame(x, y, x + frame->cachedWidth() - 2, y + frame->cachedHeight() - 2, 0);
}

}  // namespace zq
