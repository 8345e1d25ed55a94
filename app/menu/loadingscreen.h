#pragma once
// The loading screen's text: split into lines at "\n", drawn left-aligned at x = 5 in the standard
// message font, the block ending 5 pixels above the bottom of the screen.

namespace zq {

class CFont;
class CGfxEngine;

// The font the loading text and the message lines are drawn in.
inline constexpr const char* kMessageFontName = "fnt_system";

// Draws the text's lines in the font into the engine's pipe (nothing without a font or a text).
void DrawLoadingText(CGfxEngine& gfx, const CFont* font, const char* text);

}  // namespace zq
