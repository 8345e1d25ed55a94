// The drawing utilities on the null device: what text boxes, debug-panel cells, glyphs and
// progress bars record.
#include "gfx/draw/drawutils.h"
#include "gfx/draw/drawshapes.h"
#include "gfx/draw/drawsprites.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx/engine/gfxcache.h"
#include "gfx/fonts/font.h"
#include "gfx/packs/gfxlist.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/tests/enginetest.h"

namespace zq {
namespace {

// Checks the drawing utilities by the commands they record, without replaying them. The fixture
// points the shared drawUtils() context at its engine, sprite tables and tiny font, and recorded()
// turns what a callback adds to the pipe into one text line per command, which the tests compare
// with expected lists or pick through by prefix. The font's digit widths differ by value, so a
// wrong line or a counted control code changes a measured width. State that outlives a call, such
// as the context, the running log and the shadow callback, is reset by the fixture or by the tests
// that use it.
PUREGFX* solidSprite(int32_t w, int32_t h, int16_t fullWidth)
{
    PUREGFX* s = pureGfx_new(2, w, h);
    std::fill_n(reinterpret_cast<uint16_t*>(s->pData), w * h, 0x7FFF);
    pureGfx_compress(s);
    s->sFullWidth = fullWidth;
    return s;
}

class DrawUtils : public test::NullEngineTest {
protected:
    void SetUp() override
    {
        NullEngineTest::SetUp();
        engine->gfxCachesCreate(2, GFXCACHE_NORMAL, 256, 256);
        // A tiny font whose digits are one wider than their value ('0': 1, '9': 10), the other
        // characters by their code in the same way.
        for (int c = 32; c < 127; ++c)
            m_glyphs.setAt(size_t(c), solidSprite((c - '0' + 100) % 10 + 1, 5, int16_t((c - '0' + 100) % 10 + 1)));
        // In the widths above, the 100 keeps the remainder positive for characters below '0': a
        // space is 32 - 48 + 100 = 84, so 4 + 1 = 5 pixels wide. Without it the width would come
        // out negative.
        m_font.setGlyphs(&m_glyphs);
        m_tables = std::make_unique<AnimTables>();
        DrawUtilsContext& context = drawUtils();
        // The context is shared between tests, so panel and bar positions set by an earlier one
        // are wiped before the new pointers go in.
        context = DrawUtilsContext{};
        context.engine = engine.get();
        context.tables = m_tables.get();
        context.tinyFont = &m_font;
    }
    void TearDown() override
    {
        // The context lets go of the font, tables and engine first, so that it holds no pointer to
        // them once they are gone.
        drawUtils() = DrawUtilsContext{};
        m_tables->freeAll();
        NullEngineTest::TearDown();
    }

    // What the calls record, one line per drawing or state command.
    template <class Draw>
    std::vector<std::string> recorded(Draw draw)
    {
        engine->beginPipe();
        // Only what draw() adds counts; anything beginPipe() itself puts in the pipe lies before
        // start.
        const size_t start = engine->pipe().size();
        draw();
        std::vector<std::string> out;
        const std::vector<CGfxPipeCmd*>& pipe = engine->pipe();
        for (size_t i = start; i < pipe.size(); ++i) {
            const CGfxPipeCmd& c = *pipe[i];
            char line[160];
            switch (c.sOpcode) {
            case GFXOP_SETBLENDFX: std::snprintf(line, sizeof line, "fx %d", CGfxPipeCmd::asInt(c.lParamA)); break;
            case GFXOP_SETCOLOR: std::snprintf(line, sizeof line, "colour %08X", unsigned(c.lParamA)); break;
            case GFXOP_SETLINEWIDTH: std::snprintf(line, sizeof line, "width %d", CGfxPipeCmd::asInt(c.lParamA)); break;
            case GFXOP_DRAWRECT: std::snprintf(line, sizeof line, "rect %d %d %d %d", c.sX, c.sY, c.sW, c.sH); break;
            case GFXOP_DRAWFRAME: std::snprintf(line, sizeof line, "frame %d %d %d %d", c.sX, c.sY, c.sW, c.sH); break;
            case GFXOP_DRAWLINE:
                // The command stores the extent of the line; the text shows its end point, which
                // is easier to compare with the arguments.
                std::snprintf(line, sizeof line, "line %d %d %d %d", c.sX, c.sY, c.sX + c.sW, c.sY + c.sH);
                break;
            case GFXOP_DRAWCIRCLE:
            case GFXOP_DRAWCIRCLEFILLED: {
                // The centre, the radius and the segment setting come as four integers behind
                // pParamB, while the float travels in fX.
                const int32_t* circle = CGfxPipeCmd::asPtr<const int32_t>(c.pParamB);
                std::snprintf(line, sizeof line, "%s %d %d %d %d %g", c.sOpcode == GFXOP_DRAWCIRCLE ? "circle" : "disc",
                              circle[0], circle[1], circle[2], circle[3], double(c.fX));
                break;
            }
            case GFXOP_DRAWTEXT:
                std::snprintf(line, sizeof line, "text '%s' %d %d", CGfxPipeCmd::asPtr<const char>(c.lParamA), c.sX, c.sY);
                break;
            case GFXOP_DRAWPUREGFX:
                std::snprintf(line, sizeof line, "gfx %d %g %g %d", spriteNumber(CGfxPipeCmd::asPtr<PUREGFX>(c.pParamB)),
                              double(c.fX), double(c.fY), int(c.lParamA));
                break;
            case GFXOP_DRAWPUREGFXSHADOW:
                std::snprintf(line, sizeof line, "shadow %d %d %d", spriteNumber(CGfxPipeCmd::asPtr<PUREGFX>(c.pParamB)),
                              c.sX, c.sY);
                break;
            case GFXOP_SETPUREGFXEFFECT:
                std::snprintf(line, sizeof line, "effect %X %d", unsigned(c.lParamA), int(c.pParamB));
                break;
            // Here continue moves on to the next command and leaves this one out of the list; a
            // break would add a line that was not filled in.
            default: continue;  // fonts, caching
            }
            out.emplace_back(line);
        }
        engine->endPipe();
        engine->clearPipe();
        return out;
    }

    // Finds the table index of a sprite by its address, which keeps pointers out of the expected
    // lines; -1 marks a sprite that is not in the table.
    int32_t spriteNumber(const PUREGFX* sprite) const
    {
        for (int32_t i = 0; i < kAnimTableSize; ++i)
            if (m_tables->sprites[i] == sprite)
                return i;
        return -1;
    }

    CPureGfxList m_glyphs;
    CFont m_font;
    std::unique_ptr<AnimTables> m_tables;
};

TEST_F(DrawUtils, TextBoxWithARedSecondLineAndAFrame)
{
    const int32_t h = m_font.getLineHeight();
    const int32_t wide = m_font.getTextWidth(-1, "7777");
    // Guards the test data: the first line must be wider than the second even with its code
    // counted, so that it alone sets the box width.
    ASSERT_GT(wide, m_font.getTextWidth(-1, "\\R11"));
    // The box is one pixel larger than the text each way and the frame starts one pixel outside
    // it, hence + 1 and + 3. The red band spans the full box width behind the second line and
    // comes after the first text, since the lines are drawn one after the other. The code itself
    // is not part of the drawn text.
    const std::vector<std::string> expected = {
        "fx 112", "colour FF808080", "rect 10 20 " + std::to_string(wide + 1) + " " + std::to_string(2 * h + 1),
        "width 1", "fx 111", "colour FF40FF00",
        "frame 9 19 " + std::to_string(wide + 3) + " " + std::to_string(2 * h + 3),
        "fx 4", "colour FFFFFF00", "text '7777' 10 20",
        "fx 111", "colour FFFF0000",
        "rect 10 " + std::to_string(20 + h) + " " + std::to_string(wide + 1) + " " + std::to_string(h + 1),
        "fx 4", "colour FFFFFF00", "text '11' 10 " + std::to_string(20 + h)};
    int32_t answer = 0;
    EXPECT_EQ(recorded([&] { answer = drawTextBox(10, 20, "7777;\\R11", kTextBoxFrame); }), expected);
    // The height sits above the lower sixteen bits and the width within them.
    EXPECT_EQ(answer, (2 * h << 16) + wide);
}

TEST_F(DrawUtils, TextBoxWidthIsThatOfTheWiderLineWithoutTheCode)
{
    struct Case {
        const char* text;
        const char* widest;
        int32_t lines;
    };
    // The coded line "\\R99" would be the widest with its code; without it "777" is.
    const Case cases[] = {{"777;\\R99", "777", 2}, {"1;\\b9999", "9999", 2}, {"\\x55", "55", 1}, {"b;a;c", "a", 3}};
    // In the last case above a is 10 wide, b 1 and c 2, so the middle line decides. The code x
    // names no colour but is still left out of the width.
    for (const Case& c : cases) {
        int32_t width = 0, height = 0;
        measureTextBox(0, c.text, width, height);
        EXPECT_EQ(width, m_font.getTextWidth(-1, c.widest)) << c.text;
        EXPECT_EQ(height, c.lines * m_font.getLineHeight()) << c.text;
    }
    // Flag 0x8 answers and draws nothing; an empty text draws nothing.
    EXPECT_TRUE(recorded([&] {
                    EXPECT_EQ(drawTextBox(5, 5, "ab;cd", kTextBoxMeasure),
                              (2 * m_font.getLineHeight() << 16) + m_font.getTextWidth(-1, "ab"));
                    EXPECT_EQ(drawTextBox(5, 5, "", 0), 0);
                }).empty());
}

TEST_F(DrawUtils, SixBandColoursAndCodesWithoutABand)
{
    const char* codes = "BGRbgrx";
    const char* colours[] = {"FF0000FF", "FF00FF00", "FFFF0000", "FF000080", "FF008000", "FF800000"};
    for (int i = 0; codes[i]; ++i) {
        const std::string text = std::string("\\") + codes[i] + "1";
        const std::vector<std::string> calls = recorded([&] { drawTextBox(0, 0, text.c_str(), 0); });
        const bool band = i < 6;
        // Box, band and text each take an effect, a colour and a drawing command: 9 in all, or 6
        // without a band. Entry 4 is therefore the band's colour.
        EXPECT_EQ(calls.size(), band ? 9u : 6u) << text;
        if (band) {
            EXPECT_EQ(calls[4], std::string("colour ") + colours[i]) << text;
        }
        EXPECT_EQ(calls.back(), "text '1' 0 0") << text;
    }
}

TEST_F(DrawUtils, CellsOfTheSlidingPanel)
{
    drawUtils().panelX = -200.5f;
    drawUtils().panelY = -66.0f;
    // x = 800 + panel x + 3 x 6 + 32, y = panel y + 10 x 8 + 2.
    const std::vector<std::string> calls = recorded([] { drawTextBoxAtCell("1", 10, 3); });
    ASSERT_FALSE(calls.empty());
    // The sum 649.5 loses its fraction. The arguments here are row, then column; drawTextAtCell
    // takes them the other way round.
    EXPECT_EQ(calls.back(), "text '1' 649 16");
}

TEST_F(DrawUtils, GlyphsAdvanceByTheirFullWidthOrTheSetsStep)
{
    m_tables->sprites[ANIM_CHARS + 'A'] = solidSprite(4, 6, 5);
    m_tables->sprites[ANIM_MIDCHARS + 'A'] = solidSprite(6, 9, 7);
    struct Case {
        int32_t character;
        uint32_t flags;
        int32_t advance;
    };
    const Case cases[] = {{'A', 0, 6},     {'A' + 0x100, 0, 6}, {'A', kGlyphMiddleSet, 8},
                          {'B', 0, 6},     {'B', kGlyphMiddleSet, 12}, {'A', kGlyphMeasure, 6}};
    for (const Case& c : cases) {
        int32_t x = 100;
        // The call moves x on through a reference. A sprite moves it by its full width plus one (5
        // + 1 or 7 + 1), a character without a sprite by the step of its set, 6 or 12. 'A' + 0x100
        // gives the same advance as 'A', so the bits above the low byte do not select another
        // glyph.
        drawCharGlyph(c.character, x, 0, c.flags);
        EXPECT_EQ(x, 100 + c.advance) << c.character << " " << c.flags;
    }
    int32_t x = 10;
    const std::vector<std::string> plain = recorded([&] { drawCharGlyph('A', x, 7, 0); });
    const std::string glyph = "gfx " + std::to_string(ANIM_CHARS + 'A') + " 10 7 0";
    // The effect is switched on for the glyph and back to 0 after it, so that it doesn't carry
    // over to later sprites.
    EXPECT_EQ(plain, (std::vector<std::string>{"effect 2000000 0", glyph, "effect 0 0"}));
    EXPECT_TRUE(recorded([&] { drawCharGlyph('A', x, 7, kGlyphMeasure); }).empty());
}

TEST_F(DrawUtils, ProgressBarLabelBarAndMarker)
{
    m_tables->sprites[kProgressBarSprite] = solidSprite(1, 6, 1);
    m_tables->sprites[kProgressMarkerSprite] = solidSprite(3, 8, 3);
    drawUtils().barColumn = 100.5f;
    const std::vector<std::string> calls = recorded([] { drawProgressBar("hp", 7, 42, 2, 21); });
    std::vector<std::string> bar;
    for (const std::string& call : calls)
        if (call.rfind("gfx", 0) == 0 || call.rfind("text", 0) == 0)
            bar.push_back(call);
    // 7 x 60 / 42 = 10 pixels from 100.5 + 54 at y = 2 x 8 + 2; the marker at 100.5 + 58 + 30.
    ASSERT_EQ(bar.size(), 12u);
    // The twelve entries are this label, ten bar sprites one pixel apart and the marker, whose
    // offset of 30 comes from 21 x 60 / 42. The label pads the value to four places.
    EXPECT_EQ(bar[0].substr(0, 15), "text 'hp`   7' ");
    const std::string bars = std::to_string(kProgressBarSprite);
    EXPECT_EQ(bar[1], "gfx " + bars + " 154.5 18 1");
    EXPECT_EQ(bar[10], "gfx " + bars + " 163.5 18 1");
    EXPECT_EQ(bar[11], "gfx " + std::to_string(kProgressMarkerSprite) + " 188.5 18 1");
    // A maximum of 0 draws only the label; without a mark no marker.
    EXPECT_EQ(recorded([] { drawProgressBar("x", 5, 0, 0, 1); }).back().rfind("text 'x`   5'", 0), 0u);
    // 60 of 60 fills the whole bar with 60 sprites, the last at 154.5 + 59 = 213.5.
    const std::vector<std::string> noMark = recorded([] { drawProgressBar("x", 60, 60, 0, 0); });
    EXPECT_EQ(noMark.back(), "gfx " + bars + " 213.5 2 1");
}

TEST_F(DrawUtils, LinesFramesAndCirclesSetTheirWidthEffectAndColour)
{
    using Calls = std::vector<std::string>;
    // 0x7C00 is full red in 1555, 0x001F full blue; the grey box colour for colour 0.
    const std::string red = "colour FFF80000", blue = "colour FF0000F8";
    struct Case {
        const char* name;
        std::function<void()> draw;
        Calls expected;
    };
    // Five-bit channels are shifted up by three, so 31 becomes 0xF8 and the half-bright 15 becomes
    // 0x78. Rectangles include both corners: 3 to 13 is 11 pixels. Frames are recorded one pixel
    // lower than the height given, 49 for 50. drawCircleWidth takes an outer and an inner radius,
    // 20 and 14, and draws a single circle of their mean 17 with their difference 6 as the line
    // width. drawFrameWidth1 puts the line width back to 1 afterwards.
    const Case cases[] = {
        {"drawLine16", [] { drawLine16(10, 20, 30, 25, 0x7C00); }, {"width 1", "fx 111", red, "line 10 20 30 25"}},
        {"drawLine16Fx110", [] { drawLine16Fx110(10, 20, 30, 25, 0x7C00); },
         {"width 1", "fx 110", red, "line 10 20 30 25"}},
        {"drawLineShadowed16", [] { drawLineShadowed16(10, 20, 30, 25, 0x001F); },
         {"width 1", "fx 112", "colour FF808080", "line 11 21 31 26", "width 1", "fx 111", blue, "line 10 20 30 25"}},
        {"drawHLine16", [] { drawHLine16(5, 6, 7, 0x7C00); }, {"width 1", "fx 110", red, "line 5 6 12 6"}},
        {"drawVLine16", [] { drawVLine16(5, 6, 7, 0x7C00); }, {"width 1", "fx 110", red, "line 5 6 5 13"}},
        {"drawFrame16", [] { drawFrame16(1, 2, 40, 50, 0x7C00); }, {"width 1", "fx 110", red, "frame 1 2 40 49"}},
        {"drawFrame16Fx111", [] { drawFrame16Fx111(1, 2, 40, 50, 0x7C00); },
         {"width 1", "fx 111", red, "frame 1 2 40 49"}},
        {"drawFrameWidth1", [] { drawFrameWidth1(3, 1, 2, 40, 50, 0xFF123456); },
         {"width 3", "colour FF123456", "frame 1 2 40 49", "width 1"}},
        {"drawFilledRect16", [] { drawFilledRect16(0x001F, DrawRect{3, 4, 13, 14}); }, {"fx 111", blue, "rect 3 4 11 11"}},
        {"drawFilledRect16 of 0", [] { drawFilledRect16(0, DrawRect{3, 4, 13, 14}); },
         {"fx 112", "colour 00606060", "rect 3 4 11 11"}},
        {"drawFilledRect16 empty", [] { drawFilledRect16(0x001F, DrawRect{13, 4, 3, 14}); }, {}},
        {"drawFilledRect16 one pixel", [] { drawFilledRect16(0x001F, DrawRect{3, 4, 3, 4}); },
         {"fx 111", blue, "rect 3 4 1 1"}},
        {"drawCircleColor", [] { drawCircleColor(100, 90, 12, 0xFF00FF00); },
         {"fx 51", "colour FF00FF00", "disc 100 90 12 8 1"}},
        {"drawCircleWidth", [] { drawCircleWidth(100, 90, 20, 14, 0xFF00FF00); },
         {"width 6", "colour FF00FF00", "circle 100 90 17 8 1"}},
        // Count 0: four segments, a diamond of radius 10.
        {"drawLineCircle16", [] { drawLineCircle16(50, 50, 10, 0, 0x7C00); },
         {"width 1", "fx 110", red, "line 60 50 50 40", "width 1", "fx 110", red, "line 50 40 40 50", "width 1",
          "fx 110", red, "line 40 50 50 60", "width 1", "fx 110", red, "line 50 60 60 50"}},
        // Wider than high: offsets in y, the outer pair at half brightness (red 15).
        {"drawThickLine16", [] { drawThickLine16(10, 50, 60, 55, 0x7C00); },
         {"width 1", "fx 110", red, "line 10 50 60 55", "width 1", "fx 110", red, "line 10 49 60 54", "width 1",
          "fx 110", red, "line 10 51 60 56", "width 1", "fx 110", "colour FF780000", "line 10 48 60 53", "width 1",
          "fx 110", "colour FF780000", "line 10 52 60 57"}},
        {"drawThickLine16 steep", [] { drawThickLine16(50, 10, 52, 60, 0x7C00); },
         {"width 1", "fx 110", red, "line 50 10 52 60", "width 1", "fx 110", red, "line 49 10 51 60", "width 1",
          "fx 110", red, "line 51 10 53 60", "width 1", "fx 110", "colour FF780000", "line 48 10 50 60", "width 1",
          "fx 110", "colour FF780000", "line 52 10 54 60"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recorded(c.draw), c.expected) << c.name;

    // Frame marks: eight arms of length 4 from the corners of (10, 20) 30 x 40 wide.
    Calls lines;
    // The arms end on the last pixel inside the frame: 10 + 30 - 1 = 39 across and 20 + 40 - 1 =
    // 59 down.
    for (const std::string& call : recorded([] { drawFrameLines16(10, 20, 30, 40, 4, 0x7C00); }))
        if (call.rfind("line", 0) == 0)
            lines.push_back(call);
    EXPECT_EQ(lines, (Calls{"line 10 20 14 20", "line 10 20 10 24", "line 35 20 39 20", "line 39 20 39 24",
                            "line 10 59 14 59", "line 10 55 10 59", "line 35 59 39 59", "line 39 55 39 59"}));
}

TEST_F(DrawUtils, TextAtCellsScriptLinesAndTheRunningLog)
{
    using Calls = std::vector<std::string>;
    EXPECT_EQ(recorded([] { drawTextAtCell(3, 4, "hi"); }), (Calls{"fx 4", "colour FFFFFFFF", "text 'hi' 18 32"}));

    // Words at the cells of their first characters; the comment goes out whole.
    Calls words;
    for (const std::string& call : recorded([] { drawScriptLine(2, 3, "set  x 5 // a b"); }))
        if (call.rfind("text", 0) == 0)
            words.push_back(call);
    // The line starts at 2 x 6 = 12. The x is character 5, so it lands at 12 + 5 x 6 = 42; the
    // doubled blank keeps its width.
    EXPECT_EQ(words, (Calls{"text 'set' 12 24", "text 'x' 42 24", "text '5' 54 24", "text '// a b' 66 24"}));

    // The log carries its line and column over; error and warning lines get the effect.
    resetDebugTextLines();
    // The first text ends inside a line, so "ial" goes on at column 4, x 24, of the same row. Its
    // [E] stands in mid-line and sets no effect; a mark at the start of a line does. The effect
    // goes back to 0 once that line is drawn.
    const Calls log = recorded([] {
        drawDebugTextLines("a\n[E] bad\npart");
        drawDebugTextLines("ial [E]\n[W]x\n");
        drawDebugTextLines("b");
    });
    Calls drawn;
    for (const std::string& call : log)
        if (call.rfind("text", 0) == 0 || call.rfind("effect", 0) == 0)
            drawn.push_back(call);
    EXPECT_EQ(drawn, (Calls{"text 'a' 0 0", "effect 1000000 0", "text '[E] bad' 0 8", "effect 0 0", "text 'part' 0 16",
                            "text 'ial [E]' 24 16", "effect 1000000 0", "text '[W]x' 0 24", "effect 0 0",
                            "text 'b' 0 32"}));
    // Row and column go back to 0, so the z below at 0 0 proves that the empty texts moved
    // nothing.
    resetDebugTextLines();

    // Empty texts draw nothing and leave the log where it was.
    EXPECT_TRUE(recorded([] {
                    drawTextAtCell(1, 1, "");
                    drawScriptLine(1, 1, "");
                    drawDebugTextLines("");
                    drawCharText(1, 1, "", true);
                    drawSmallCharText(1, 1, "");
                }).empty());
    EXPECT_EQ(recorded([] { drawDebugTextLines("z"); }).back(), "text 'z' 0 0");
    resetDebugTextLines();
}

TEST_F(DrawUtils, CharTextAdvancesByGlyphOrTheSetsStep)
{
    m_tables->sprites[ANIM_BIGCHARS + 'A'] = solidSprite(8, 12, 9);
    m_tables->sprites[ANIM_MIDCHARS + 'A'] = solidSprite(4, 8, 5);
    m_tables->sprites[ANIM_CHARS + 'A'] = solidSprite(4, 5, 5);
    // This f has a sprite but is code 102, so drawSmallCharText leaves it out for its range and
    // not for a missing picture.
    m_tables->sprites[ANIM_CHARS + 'f'] = solidSprite(4, 5, 5);
    struct Case {
        const char* text;
        bool large;
        int32_t advance;
    };
    // Here a sprite adds just its full width, with no extra pixel; B has none and takes a fixed
    // step, 15 when large and 8 otherwise. AB is 9 + 15 = 24 and AAB is 5 + 5 + 8 = 18.
    const Case cases[] = {{"", true, 0}, {"A", true, 9}, {"AB", true, 24}, {"BA", false, 13}, {"AAB", false, 18}};
    for (const Case& c : cases)
        EXPECT_EQ(measureCharText(c.text, c.large), c.advance) << c.text << " " << c.large;

    const std::string big = std::to_string(ANIM_BIGCHARS + 'A');
    EXPECT_EQ(recorded([] { drawCharText(10, 20, "ABA", true); }),
              (std::vector<std::string>{"fx 4", "colour FFFFFFFF", "gfx " + big + " 10 20 0", "gfx " + big + " 34 20 0"}));
    // Small set: only 33 .. 101 ('f' is 102), at 6 pixels a character.
    const std::string small = std::to_string(ANIM_CHARS + 'A');
    // A skipped character still takes its 6 pixels: the blank puts the first A at 16 and the f
    // puts the second at 28.
    EXPECT_EQ(recorded([] { drawSmallCharText(10, 20, " AfA"); }),
              (std::vector<std::string>{"fx 0", "colour FFFFFFFF", "gfx " + small + " 16 20 1", "gfx " + small + " 28 20 1"}));
}

TEST_F(DrawUtils, SpritesAtFixedEffects)
{
    PUREGFX* s = solidSprite(4, 4, 4);
    // The table entry is what gives the sprite the number 100 in the recorded lines.
    m_tables->sprites[100] = s;
    struct Case {
        const char* name;
        int32_t (*draw)(PUREGFX*, int32_t, int32_t);
        const char* fx;
        const char* command;
    };
    // The command's last flag: only drawPureGfxWithFxFlag sets it. The even variants round x down.
    const Case cases[] = {
        {"WithFx", drawPureGfxWithFx, "fx 4", "gfx 100 11 20 0"},
        {"WithFxFlag", drawPureGfxWithFxFlag, "fx 0", "gfx 100 11 20 1"},
        {"WithFx5", drawPureGfxWithFx5, "fx 5", "gfx 100 11 20 0"},
        {"WithFxEven", drawPureGfxWithFxEven, "fx 4", "gfx 100 10 20 0"},
        {"WithFx5Even", drawPureGfxWithFx5Even, "fx 5", "gfx 100 10 20 0"},
    };
    for (const Case& c : cases) {
        int32_t answer = -1;
        EXPECT_EQ(recorded([&] { answer = c.draw(s, 11, 20); }),
                  (std::vector<std::string>{c.fx, "colour FFFFFFFF", c.command}))
            << c.name;
        EXPECT_EQ(answer, 1) << c.name;
    }
    // Off screen: the flagged variant passes the command's refusal on, the others still answer 1.
    EXPECT_EQ(drawPureGfxWithFxFlag(s, 5000, 20), 0);
    EXPECT_EQ(drawPureGfxWithFx(s, 5000, 20), 1);

    // The shadow callback is the engine's shadow command once installed.
    setShadowDrawCallback(nullptr);
    // The callback was cleared just before, so the comparison below can hold only if this call
    // installs it.
    installShadowCallback();
    ASSERT_EQ(shadowDrawCallback(), &drawPureGfxShadowCb);
    // Without a shadow level the engine refuses the shadow command and nothing would be recorded.
    engine->setShadowLevel(64);
    bool drawn = false;
    EXPECT_EQ(recorded([&] { drawn = shadowDrawCallback()(s, 30, 40); }), (std::vector<std::string>{"shadow 100 30 40"}));
    EXPECT_TRUE(drawn);
    // The callback is shared state that outlives this test's engine, so it is removed again.
    setShadowDrawCallback(nullptr);
}

}  // namespace
}  // namespace zq
