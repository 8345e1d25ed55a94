// The game's window presentation on the null device: the style table, emphasised text, glyph
// look-up, the marker and the clip rectangle as recorded engine commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gfx/engine/gfxpipecmd.h"
#include "gfx/fonts/font.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/tests/enginetest.h"
#include "gui/windows/windowpresentation.h"
#include "gui/windows/wpbrimel.h"

namespace zq {
namespace {

// Runs the presentation against an engine that draws nothing, and turns the commands left in its
// pipe into short texts, so that a test can compare their order and operands as a list of strings.
// Commands without a text of their own appear as their opcode number; where their coordinates
// matter, as for the marker, the test reads the pipe itself. The last test needs no engine and
// checks the colour conversions alone.
class WPBrimel : public test::NullEngineTest {
protected:
    // What the calls record, one text per state or draw command.
    template <class Draw>
    std::vector<std::string> recorded(Draw draw)
    {
        engine->beginPipe();
        draw();
        // The commands are turned into strings while the pipe is still open, because the pointers
        // into it are not to be used after clearPipe.
        std::vector<std::string> out;
        for (const CGfxPipeCmd* cmd : engine->pipe())
            out.push_back(describe(*cmd));
        engine->endPipe();
        engine->clearPipe();
        return out;
    }

    static std::string describe(const CGfxPipeCmd& cmd)
    {
        // The longest text, the one with four colours, takes 42 characters, well inside the
        // buffer.
        char text[128];
        switch (cmd.sOpcode) {
        case GFXOP_SETBLENDFX:
            std::snprintf(text, sizeof text, "blend %d", CGfxPipeCmd::asInt(cmd.lParamA));
            break;
        case GFXOP_SETCOLOR:
            std::snprintf(text, sizeof text, "color %08X", static_cast<unsigned>(cmd.lParamA));
            break;
        case GFXOP_SETCOLORS4: {
            // The four colours are not in the command itself but behind its pointer parameter, so
            // they have to be read before the pipe is cleared.
            const auto* c = CGfxPipeCmd::asPtr<const uint32_t>(cmd.pParamB);
            std::snprintf(text, sizeof text, "colors %08X %08X %08X %08X", c[0], c[1], c[2], c[3]);
            break;
        }
        case GFXOP_DRAWTEXT:
            std::snprintf(text, sizeof text, "text %d,%d", cmd.sX, cmd.sY);
            break;
        case GFXOP_SETLINEWIDTH:
            std::snprintf(text, sizeof text, "linewidth %d", CGfxPipeCmd::asInt(cmd.lParamA));
            break;
        default:
            std::snprintf(text, sizeof text, "op %d", cmd.sOpcode);
        }
        return text;
    }
};

TEST_F(WPBrimel, StylesSetTheirBlendAndColours)
{
    CWPBrimel wp(*engine);
    EXPECT_EQ(wp.style(), -1);
    // Styles 256 and 257 record the same two commands one after the other, so setStyle must not
    // drop a state that is already set. Styles 10 and -1 record nothing.
    const std::vector<std::pair<int16_t, std::vector<std::string>>> table = {
        {0, {"blend 53", "colors DCA0A0C8 DCA0A0C8 DCA0C8C8 DCA0C8C8"}},
        {1, {"blend 113", "color F580C4FF"}},
        {2, {"blend 112", "color FF404040"}},
        {3, {"blend 51", "colors FF400000 FF400000 FF100000 FF100000"}},
        {4, {"blend 51", "colors FFFF0000 FFFF0000 FF400000 FF400000"}},
        {5, {"blend 112", "color FF404040"}},
        {6, {"blend 111", "color FF101010"}},
        {7, {"blend 112", "color FF202020"}},
        {8, {"blend 111", "color FF404040"}},
        {9, {"blend 112", "color FF404040"}},
        {256, {"blend 5", "color FFFFFFFF"}},
        {257, {"blend 5", "color FFFFFFFF"}},
        {258, {"blend 5", "color FF808080"}},
        {10, {}},
        {-1, {}},
    };
    // One presentation goes through the whole table, so each row starts from the style of the row
    // before. The number is stored even when the style has no look of its own.
    for (const auto& [style, expected] : table) {
        EXPECT_EQ(recorded([&] { wp.setStyle(style); }), expected) << style;
        EXPECT_EQ(wp.style(), style);
    }
}

TEST_F(WPBrimel, AnUnknownStyleKeepsThePreviousLook)
{
    CWPBrimel wp(*engine);
    // Style 10 adds no command between the colour of style 258 and the rectangle, so the fill
    // still uses the grey, which the engine's current colour confirms.
    EXPECT_EQ(recorded([&] {
                  wp.setStyle(258);
                  wp.setStyle(10);
                  wp.fillRect(1, 2, 3, 4);
              }),
              (std::vector<std::string>{"blend 5", "color FF808080", "op 203"}));
    EXPECT_EQ(engine->color(0), 0xFF808080u);
}

TEST_F(WPBrimel, EmphasisedTextIsDrawnThreeTimes)
{
    CWPBrimel wp(*engine);
    CFont font;
    wp.setFont(&font);
    // The two extra copies lie one pixel up, at (10,19), and one pixel left, at (9,20).
    EXPECT_EQ(recorded([&] {
                  wp.setStyle(257);
                  wp.drawText("ab", 10, 20);
              }),
              (std::vector<std::string>{"blend 5", "color FFFFFFFF", "text 10,20", "text 10,19", "text 9,20"}));
    // Going back to 256 on the same object gives a single copy again: the emphasis belongs to the
    // current style and does not stick.
    EXPECT_EQ(recorded([&] {
                  wp.setStyle(256);
                  wp.drawText("ab", 10, 20);
              }),
              (std::vector<std::string>{"blend 5", "color FFFFFFFF", "text 10,20"}));
}

TEST_F(WPBrimel, TheMarkerIsThreeGreyLinesAsTallAsTheLine)
{
    CWPBrimel wp(*engine);
    CPureGfxList glyphs;
    glyphs.setAt('A', pureGfx_new(2, 4, 9));
    CFont font(&glyphs);
    ASSERT_EQ(wp.fontHeight(&font), 10);
    EXPECT_EQ(recorded([&] { wp.drawMarker(&font, 100, 50); }),
              (std::vector<std::string>{"linewidth 1", "color FF808080", "blend 112", "op 205", "op 205",
                                        "op 205"}));
    // Recorded a second time because the text form of a line is its opcode alone, without the end
    // points.
    engine->beginPipe();
    wp.drawMarker(&font, 100, 50);
    std::vector<std::vector<int>> lines;
    for (const CGfxPipeCmd* cmd : engine->pipe())
        if (cmd->sOpcode == GFXOP_DRAWLINE)
            lines.push_back({cmd->sX, cmd->sY, cmd->sX + cmd->sW, cmd->sY + cmd->sH});
    engine->endPipe();
    engine->clearPipe();
    // With a line height of 10 at (100,50) the corners are (100,50), (100,60) and the tip
    // (110,55), half the height down. The three lines join them into a closed triangle pointing
    // right.
    EXPECT_EQ(lines, (std::vector<std::vector<int>>{{110, 55, 100, 50}, {100, 60, 110, 55}, {100, 50, 100, 60}}));
}

TEST_F(WPBrimel, GlyphsComeFromTheListAndFallBackToTheTable)
{
    CWPBrimel wp(*engine);
    CPureGfxList glyphs;
    // Entry 65 is the highest one set, so '@' (64) falls inside the list without a sprite and 'z'
    // (122) falls past its end.
    glyphs.setAt('A', pureGfx_new(2, 4, 9));
    CFont listFont(&glyphs);
    EXPECT_TRUE(wp.hasGlyph(&listFont, 'A'));
    EXPECT_FALSE(wp.hasGlyph(&listFont, '@')) << "inside the list, no entry";
    EXPECT_FALSE(wp.hasGlyph(&listFont, 'z')) << "beyond the list, no table";
    // The braces set all entries to null, so 'y' has no glyph while 'z' borrows the sprite of the
    // list.
    PUREGFX* table[CFont::kGlyphCount] = {};
    table['z'] = glyphs.getAt('A');
    CFont tableFont(table);
    EXPECT_TRUE(wp.hasGlyph(&tableFont, 'z'));
    EXPECT_FALSE(wp.hasGlyph(&tableFont, 'y'));
    EXPECT_FALSE(wp.hasGlyph(nullptr, 'A'));
    // The length argument limits the measurement: two of the three characters count.
    EXPECT_EQ(wp.textWidth(&listFont, "AAA", 2), 2 * listFont.getCharWidth('A'));
}

TEST_F(WPBrimel, TheClipIsAViewportPushAndPop)
{
    CWPBrimel wp(*engine);
    EXPECT_EQ(recorded([&] {
                  wp.setClip(10, 20, 30, 40);
                  wp.resetClip();
              }),
              (std::vector<std::string>{"op 100", "op 101"}));
}

TEST(WindowColours, ConversionsAndLuminance)
{
    // The float form has no alpha: the 0x80 is dropped here, and the way back fills in 0xFF.
    const RGBFloat rgb = ARGBToRGBFloat(0x80FF8000);
    EXPECT_FLOAT_EQ(rgb.r, 1.0f);
    EXPECT_NEAR(rgb.g, 128.0f / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(rgb.b, 0.0f);
    EXPECT_EQ(RGBFloatToARGB(rgb), 0xFFFF8000u);
    // Components are clamped to 0 to 1 first, and 0.5 * 255 = 127.5 is cut to 127 (7F), not
    // rounded up.
    EXPECT_EQ(RGBFloatToARGB({2.0f, -1.0f, 0.5f}), 0xFFFF007Fu);
    // Pure red, green and blue each show one weight; the three add up to 1, so white has luminance
    // 1.
    EXPECT_FLOAT_EQ(RGBFloatLuminance({1, 0, 0}), 0.2126f);
    EXPECT_FLOAT_EQ(RGBFloatLuminance({0, 1, 0}), 0.7152f);
    EXPECT_FLOAT_EQ(RGBFloatLuminance({0, 0, 1}), 0.0722f);
}

}  // namespace
}  // namespace zq
