#pragma once
// The interface frame's pieces ("guiframe" sprite list): corner and edge pieces around a
// rectangle (the command menu's ornaments), and a panel frame over a grid of cells (the developer
// overlay that outlines the route map's occupied cells).

#include <cstdint>

namespace zq {

class CGfxEngine;

// Piece mask bits: the four corners (sprites 6 top-left, 7 top-right, 9 bottom-left, 8
// bottom-right) and the four edges (sprites 1 top, 2 right, 3 bottom, 4 left).
inline constexpr uint32_t kFramePieceTopLeft = 0x01;
inline constexpr uint32_t kFramePieceTopRight = 0x02;
inline constexpr uint32_t kFramePieceBottomLeft = 0x04;
inline constexpr uint32_t kFramePieceBottomRight = 0x08;
inline constexpr uint32_t kFramePieceTop = 0x10;
inline constexpr uint32_t kFramePieceRight = 0x20;
inline constexpr uint32_t kFramePieceBottom = 0x40;
inline constexpr uint32_t kFramePieceLeft = 0x80;
inline constexpr uint32_t kFramePiecesAll = 0xFF;

struct FrameRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Draws the pieces of the mask around the rectangle moved `inset` pixels inwards on every side (a
// negative inset grows it), white at the alpha (0 to 1, clamped; 0 draws nothing), blend 6. The
// corners sit as the panels' corners do: top-left at (left - 7, top - 5), top-right at
// (right - 19, top - 5), bottom-left at (left - 7, bottom - 16), bottom-right at
// (right - 19, bottom - 16); an edge is its sprite stretched along the side between them.
// Missing sprites draw nothing.
void drawGuiFramePieces(CGfxEngine& gfx, int32_t inset, float alpha, uint32_t mask, const FrameRect& rect);

// A panel frame over a grid of cells (width x height cells of `scale` pixels, the grid's top-left
// corner at screen point (x, y)): every non-zero cell is part of a panel; a side facing a zero
// cell or the grid's end gets the edge piece, a corner where two such sides meet the corner piece,
// each scaled to the cell. Only cells on the screen are looked at; a scale below 1 or no cells
// draw nothing.
void drawGuiFrame(CGfxEngine& gfx, const uint16_t* cells, int32_t width, int32_t height, int32_t x, int32_t y,
                  int32_t scale);

// Forgets the resolved "guiframe" list (the graphics lists of a level are freed at its end).
void forgetGuiFrameSprites();

}  // namespace zq
