// Text boxes, debug-panel cells, character glyphs and progress bars.
#include "gfx/draw/drawutils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/fonts/font.h"
#include "gfx/fonts/standardfonts.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/packs/gfxlist.h"

namespace zq {

namespace {

constexpr uint32_t kBoxColour = 0xFF808080;
constexpr int16_t kBoxEffect = 112;
constexpr uint32_t kFrameColour = 0xFF40FF00;
constexpr int16_t kLineEffect = 111;
constexpr uint32_t kTextColour = 0xFFFFFF00;
constexpr int16_t kTextEffect = 4;
constexpr int32_t kCellWidth = 6;
constexpr int32_t kCellHeight = 8;
constexpr int32_t kPanelLeft = 32;
constexpr int32_t kPanelTop = 2;
constexpr int32_t kBarLeft = 54;
constexpr int32_t kMarkerLeft = 58;
constexpr int32_t kBarLength = 60;
// The sprite effect a glyph is drawn with when none is set.
constexpr uint32_t kGlyphEffect = 0x2000000;
// The sprite effect of error and warning lines of the running log.
constexpr uint32_t kLogAlertEffect = 0x1000000;
constexpr int16_t kCellEffect = 4;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// The running log's next cell.
struct DebugTextCursor {
    int32_t line = 0;
    int32_t column = 0;
};

DebugTextCursor& debugTextCursor()
{
    static DebugTextCursor cursor;
    return cursor;
}

struct Band {
    char code;
    uint32_t colour;
};

constexpr Band kBands[] = {
    {'B', 0xFF0000FF}, {'G', 0xFF00FF00}, {'R', 0xFFFF0000},
    {'b', 0xFF000080}, {'g', 0xFF008000}, {'r', 0xFF800000},
};

CGfxEngine& engine()
{
    CGfxEngine* e = drawUtils().engine;
    return e ? *e : g_gfxEngine;
}

// The result can still be null when gameFont has no such font, so the callers test it before
// drawing.
const CFont* tinyFont()
{
    const CFont* font = drawUtils().tinyFont;
    return font ? font : gameFont("fnt_tiny");
}

// Null stands for missing tables, a number out of range or an empty table entry alike, so callers
// need a single test.
PUREGFX* animSprite(int32_t number)
{
    AnimTables* tables = drawUtils().tables;
    if (!tables || number < 0 || number >= kAnimTableSize)
        return nullptr;
    return tables->sprites[number];
}

// The text of a line as drawn: without a leading colour code.
const char* shownText(const std::string& line)
{
    // Two characters are cut whether or not the second is a known band code, while a lone
    // backslash is shown as it is. An empty line is fine here: line[0] of an empty std::string is
    // the terminating null.
    return line[0] == '\\' && line.size() >= 2 ? line.c_str() + 2 : line.c_str();
}

// Empty pieces are kept, so "a;;b" gives three lines and a closing ';' adds a blank one; the
// result thus has at least one line. The text must not be null.
std::vector<std::string> splitLines(const char* text)
{
    std::vector<std::string> lines;
    const char* start = text;
    for (;;) {
        const char* end = std::strchr(start, ';');
        lines.emplace_back(start, end ? size_t(end - start) : std::strlen(start));
        if (!end)
            return lines;
        start = end + 1;
    }
}

// Text in the tiny font at a cell in the colour and effect already set.
void textAtCell(CGfxEngine& e, const CFont* font, int32_t column, int32_t row, const char* text)
{
    // The engine's font is put back afterwards, so log and script text leaves the caller's font
    // choice alone.
    const CFont* previous = e.font();
    e.setFont(font);
    e.drawText(text, column * kCellWidth, row * kCellHeight);
    e.setFont(previous);
}

}  // namespace

DrawUtilsContext& drawUtils()
{
    static DrawUtilsContext context;
    return context;
}

int32_t drawTextBox(int32_t x, int32_t y, const char* text, uint32_t flags)
{
    const CFont* font = tinyFont();
    if (!text || !*text || !font)
        return 0;
    const std::vector<std::string> lines = splitLines(text);
    const int32_t lineHeight = font->getLineHeight();
    int32_t width = 0;
    for (const std::string& line : lines)
        width = std::max(width, font->getTextWidth(-1, shownText(line)));
    const int32_t height = int32_t(lines.size()) * lineHeight;
    // The width takes the low 16 bits and must stay below 65536, or it would run into the height.
    // A height of 24 and a width of 100 give 0x180064.
    const int32_t measured = (height << 16) + width;
    // Measuring leaves before the engine is touched, so it changes no effect, colour or font.
    if (flags & kTextBoxMeasure)
        return measured;

    CGfxEngine& e = engine();
    e.setBlendFx(kBoxEffect);
    e.setColor(kBoxColour);
    e.drawRect(x, y, x + width, y + height);
    if (flags & kTextBoxFrame) {
        e.setLineWidth(1);
        e.setBlendFx(kLineEffect);
        e.setColor(kFrameColour);
        e.drawFrame(x - 1, y - 1, x + width + 1, y + height + 1, 0);
    }
    const CFont* previous = e.font();
    e.setFont(font);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const int32_t top = y + int32_t(i) * lineHeight;
        if (line[0] == '\\' && line.size() >= 2) {
            for (const Band& band : kBands) {
                if (line[1] != band.code)
                    continue;
                e.setBlendFx(kLineEffect);
                e.setColor(band.colour);
                e.drawRect(x, top, x + width, top + lineHeight);
            }
        }
        // The glyphs under a textured effect: the box's and the bands' effects draw plain colour,
        // which would fill every letter's cell.
        e.setBlendFx(kTextEffect);
        // Set again for every line, since a band may just have changed the colour.
        e.setColor(kTextColour);
        e.drawText(shownText(line), x, top);
    }
    e.setFont(previous);
    return measured;
}

void measureTextBox(uint32_t flags, const char* text, int32_t& width, int32_t& height)
{
    // The measure flag is added here, so callers need not pass it. An empty text or a missing font
    // gives 0 for both width and height.
    const int32_t measured = drawTextBox(0, 0, text, flags | kTextBoxMeasure);
    width = measured & 0xFFFF;
    height = measured >> 16;
}

int32_t drawTextBoxAtCell(const char* text, int32_t row, int32_t column)
{
    const DrawUtilsContext& context = drawUtils();
    // panelX counts from the right edge of the screen: with a width of 1024, panelX = -200 and
    // column 2, x is 824 + 12 + 32 = 868.
    const int32_t x = int32_t(float(engine().screenWidth()) + context.panelX) + column * kCellWidth + kPanelLeft;
    const int32_t y = int32_t(context.panelY) + row * kCellHeight + kPanelTop;
    return drawTextBox(x, y, text, 0);
}

void drawCharGlyph(int32_t character, int32_t& x, int32_t y, uint32_t flags)
{
    const bool middle = (flags & kGlyphMiddleSet) != 0;
    // The mask keeps the index within the set's 256 entries even when a signed char arrives
    // negative: -28 becomes 228.
    PUREGFX* glyph = animSprite((middle ? ANIM_MIDCHARS : ANIM_CHARS) + (character & 0xFF));
    if (!glyph) {
        x += middle ? 12 : 6;
        return;
    }
    if (!(flags & kGlyphMeasure)) {
        CGfxEngine& e = engine();
        // In mode 0 the default glyph effect is set for this one sprite and cleared again; in
        // another mode the effect in force is left as the caller set it.
        if (e.effectMode() == 0) {
            e.setPureGfxEffect(kGlyphEffect, 0);
            e.drawPureGfx(glyph, float(x), float(y), 0);
            e.setPureGfxEffect(0, 0);
        } else {
            e.drawPureGfx(glyph, float(x), float(y), 0);
        }
    }
    // The advance is the same whether drawing or only measuring, so a measuring pass gives the
    // position a drawing pass ends at.
    x += glyph->sFullWidth + 1;
}

void drawProgressBar(const char* name, int32_t value, int32_t maximum, int32_t row, int32_t mark)
{
    char label[256];
    std::snprintf(label, sizeof label, "%s`%4d", name ? name : "", int(value));
    drawTextBoxAtCell(label, row, 0);
    // A bar needs a maximum to measure against.
    if (maximum <= 0)
        return;
    CGfxEngine& e = engine();
    // The bar follows barColumn while the label follows panelX and panelY. Their rows line up when
    // panelY is 0, as both use row x 8 + 2.
    const float left = drawUtils().barColumn;
    const int32_t y = row * kCellHeight + kPanelTop;
    e.setBlendFx(0);
    e.setColor(0xFFFFFFFF);
    if (PUREGFX* bar = animSprite(kProgressBarSprite)) {
        // The product is taken in 64 bits so that a large value cannot overflow it. A value of 30
        // out of 120 gives 15 pixels; a negative value draws none, and one above the maximum runs
        // past 60.
        const int32_t pixels = int32_t(int64_t(value) * kBarLength / maximum);
        for (int32_t i = 0; i < pixels; ++i)
            e.drawPureGfx(bar, left + float(kBarLeft + i), float(y), 1);
    }
    // Mark 0 means no marker, so it cannot show a mark at the very start. A mark of 60 out of 120
    // lands at the bar column + 58 + 30.
    if (mark != 0) {
        if (PUREGFX* marker = animSprite(kProgressMarkerSprite))
            e.drawPureGfx(marker, left + float(kMarkerLeft + int64_t(mark) * kBarLength / maximum), float(y), 1);
    }
}

void drawTextAtCell(int32_t column, int32_t row, const char* text)
{
    const CFont* font = tinyFont();
    if (!text || !*text || !font)
        return;
    CGfxEngine& e = engine();
    e.setBlendFx(kCellEffect);
    e.setColor(kWhite);
    textAtCell(e, font, column, row, text);
}

void drawScriptLine(int32_t column, int32_t row, const char* text)
{
    const CFont* font = tinyFont();
    if (!text || !*text || !font)
        return;
    CGfxEngine& e = engine();
    e.setBlendFx(kCellEffect);
    e.setColor(kWhite);
    const std::string line = text;
    size_t start = 0;
    while (start < line.size()) {
        if (line[start] == ' ') {
            ++start;
            continue;
        }
        // The cell comes from the word's offset in the line, so runs of spaces keep their width:
        // at column 2, "if  x" puts "if" at cell 2 and "x" at cell 6.
        const int32_t cell = column + int32_t(start);
        // Tested only where a word starts, so "a//b" is drawn as an ordinary word.
        if (line.compare(start, 2, "//") == 0) {
            drawTextAtCell(cell, row, line.c_str() + start);
            return;
        }
        // Without a further space find answers npos, the largest value, and min turns it into the
        // line's end.
        const size_t end = std::min(line.find(' ', start), line.size());
        textAtCell(e, font, cell, row, line.substr(start, end - start).c_str());
        start = end;
    }
}

void drawDebugTextLines(const char* text)
{
    const CFont* font = tinyFont();
    if (!text || !*text || !font)
        return;
    CGfxEngine& e = engine();
    DebugTextCursor& cursor = debugTextCursor();
    e.setBlendFx(kCellEffect);
    e.setColor(kWhite);
    const char* start = text;
    while (*start) {
        const char* end = std::strchr(start, '\n');
        const std::string piece(start, end ? size_t(end - start) : std::strlen(start));
        if (!piece.empty()) {
            // Only a piece at column 0 can be an alert: text continuing an earlier call's line is
            // drawn plainly, even if it begins with "[E]" or continues an alert.
            const bool alert = cursor.column == 0 && (piece.rfind("[E]", 0) == 0 || piece.rfind("[W]", 0) == 0);
            if (alert)
                e.setPureGfxEffect(kLogAlertEffect, 0);
            textAtCell(e, font, cursor.column, cursor.line, piece.c_str());
            if (alert)
                e.setPureGfxEffect(0, 0);
        }
        // Without a newline the cursor stays on this line behind the text: "ab" followed by "c\n"
        // puts "c" at column 2, and the next text starts one line down.
        if (!end) {
            cursor.column += int32_t(piece.size());
            return;
        }
        // Blank lines reach this too, so they take up a row. The line number grows until
        // resetDebugTextLines is called; nothing here wraps or scrolls it.
        ++cursor.line;
        cursor.column = 0;
        start = end + 1;
    }
}

void resetDebugTextLines()
{
    debugTextCursor() = DebugTextCursor{};
}

namespace {

// Walks the text's glyphs of the large or middle-size set; draws them unless only measuring.
int32_t charText(int32_t x, int32_t y, const char* text, bool large, bool draw)
{
    if (!text || !*text)
        return 0;
    // Stays null when only measuring, so the engine is neither looked up nor changed.
    CGfxEngine* e = nullptr;
    if (draw) {
        e = &engine();
        e->setBlendFx(kCellEffect);
        e->setColor(kWhite);
    }
    int32_t advance = 0;
    for (const char* c = text; *c; ++c) {
        PUREGFX* glyph = animSprite((large ? ANIM_BIGCHARS : ANIM_MIDCHARS) + (*c & 0xFF));
        if (!glyph) {
            advance += large ? 15 : 8;
            continue;
        }
        if (e)
            e->drawPureGfx(glyph, float(x + advance), float(y), 0);
        // Unlike drawCharGlyph, no extra pixel is added between glyphs. Drawing and measuring
        // share this sum, so measureCharText matches what drawCharText covers.
        advance += glyph->sFullWidth;
    }
    return advance;
}

}  // namespace

void drawCharText(int32_t x, int32_t y, const char* text, bool large)
{
    charText(x, y, text, large, true);
}

int32_t measureCharText(const char* text, bool large)
{
    return charText(0, 0, text, large, false);
}

void drawSmallCharText(int32_t x, int32_t y, const char* text)
{
    if (!text || !*text)
        return;
    CGfxEngine& e = engine();
    e.setBlendFx(0);
    e.setColor(kWhite);
    for (int32_t i = 0; text[i]; ++i) {
        const int32_t code = text[i] & 0xFF;
        if (code < 33 || code > 101)
            continue;
        // The position comes from the index i, so skipped characters and missing glyphs still take
        // 6 pixels: the third character is at x + 12 whatever came before it.
        if (PUREGFX* glyph = animSprite(ANIM_CHARS + code))
            e.drawPureGfx(glyph, float(x + 6 * i), float(y), 1);
    }
}

}  // namespace zq
