#pragma once
// Drawing utilities of game code outside the engine: boxes of text in the tiny font, the sliding
// debug panel's text cells and progress bars, and glyphs of the animation tables' character
// sets. Each sets the engine's blend effect and colour and issues one draw command (recorded into
// the pipe while the engine records).

#include <cstdint>

namespace zq {

class CFont;
class CGfxEngine;
struct AnimTables;

// Glyph sets in the animation tables: the glyph of a character at its base + character code.
inline constexpr int32_t ANIM_CHARS = 17920;
inline constexpr int32_t ANIM_MIDCHARS = 18176;
inline constexpr int32_t ANIM_BIGCHARS = 18432;
// The progress bar's pictures: one bar sprite per pixel and the marker.
inline constexpr int32_t kProgressBarSprite = 6672;
inline constexpr int32_t kProgressMarkerSprite = 6673;

// drawTextBox flags.
inline constexpr uint32_t kTextBoxFrame = 0x2;
inline constexpr uint32_t kTextBoxMeasure = 0x8;
// drawCharGlyph flags.
inline constexpr uint32_t kGlyphMiddleSet = 0x4;
inline constexpr uint32_t kGlyphMeasure = 0x8;

// What the utilities draw with. The application points it at the program's engine, animation
// tables and fonts, and hands over the sliding debug panel's position and the bar column each
// frame (they reset to (0, -66) and 0 at level start).
struct DrawUtilsContext {
    CGfxEngine* engine = nullptr;     // null: the program's engine
    AnimTables* tables = nullptr;     // null: no glyphs, bars or markers
    const CFont* tinyFont = nullptr;  // null: the program's "fnt_tiny"
    float panelX = 0.0f;
    float panelY = -66.0f;
    float barColumn = 0.0f;
};

DrawUtilsContext& drawUtils();

// A box of text split at ';' into lines: a filled rectangle in 0xFF808080 (effect 112), with flag
// 0x2 a frame in 0xFF40FF00 (effect 111), then each line in the tiny font in 0xFFFFFF00. A line
// starting with '\' loses its first two characters; a second character of B, G, R, b, g or r
// fills the line's band in its colour first. With flag 0x8 nothing is drawn. Answers
// (height << 16) + width, measured without the colour codes; 0 for an empty text.
int32_t drawTextBox(int32_t x, int32_t y, const char* text, uint32_t flags);
void measureTextBox(uint32_t flags, const char* text, int32_t& width, int32_t& height);
// drawTextBox at a 6 x 8 character cell of the sliding debug panel.
int32_t drawTextBoxAtCell(const char* text, int32_t row, int32_t column);
// The glyph of the character's low byte from the small set (flag 0x4: the middle-size set) at
// (x, y); x advances by the glyph's full width + 1, or by 6 (12 in the middle set) without one.
// Flag 0x8 only advances.
void drawCharGlyph(int32_t character, int32_t& x, int32_t y, uint32_t flags);
// The label "<name>`<value as %4d>" at the row's first cell of the debug panel, then
// value x 60 / maximum bar pixels from the bar column + 54 and, for a non-zero mark, the marker
// at the bar column + 58 + mark x 60 / maximum.
void drawProgressBar(const char* name, int32_t value, int32_t maximum, int32_t row, int32_t mark);

// The text utilities below draw nothing for an empty text.
// The text in the tiny font at the character cell (column x 6, row x 8), white, effect 4.
void drawTextAtCell(int32_t column, int32_t row, const char* text);
// A script line word by word, each at the cell of its first character; from a word beginning
// with "//" the rest of the line is drawn at once (a comment).
void drawScriptLine(int32_t column, int32_t row, const char* text);
// Text line by line at the character cells of a running log: the line and column carry over
// between calls, so a text without a closing newline is continued by the next. Lines beginning
// with "[E]" or "[W]" are drawn with the sprite effect 0x1000000.
void drawDebugTextLines(const char* text);
// Starts the running log at the top left cell again.
void resetDebugTextLines();
// Each character as its glyph of the large (or middle-size) set, white at effect 4, advancing by
// the glyph's full width, or by 15 (large) or 8 (middle) without a glyph; the measure answers the
// total advance.
void drawCharText(int32_t x, int32_t y, const char* text, bool large);
int32_t measureCharText(const char* text, bool large);
// Characters 33 .. 101 from the small set at x + 6 i for the i-th character (effect 0, white);
// the others only advance.
void drawSmallCharText(int32_t x, int32_t y, const char* text);

}  // namespace zq
