#pragma once
// The cell callbacks a content log draws its frame with: cell backgrounds by their "custom" text
// (fill codes, energy and progress bars, a bevel), the rich-text pieces, and cell outlines.

#include <cstdint>

namespace zq {

class CGfxEngine;
class _contentChunk;
class _frame;

// Where a log draws its cells: a cell at frame position (fx, fy) lands at (originX + fx,
// originY + fy); with the outline bit set the cells draw only their outlines.
struct ContentLogDrawContext {
    CGfxEngine& engine;
    int32_t originX;
    int32_t originY;
    uint32_t debugDrawFlags;
};

void drawCellBackground(const ContentLogDrawContext& context, _frame* frame, int32_t x, int32_t y);
void drawCellContent(const ContentLogDrawContext& context, const _contentChunk& piece, int32_t x, int32_t y);
void drawCellOutline(const ContentLogDrawContext& context, _frame* frame, int32_t x, int32_t y);

}  // namespace zq
