// The test routines of the frame layout, the intro video and the battle-outcome estimate: frames
// and markup drawn through the interface's cell painters, the intro video decoded into a memory
// image, and a battle of the sample folder's types run to its end.

#include "tools/devtests/devtests.h"
#include "tools/devtests/screen.h"

#include "behaviour/units/typeabilities.h"
#include "gfx/display/avistreamer.h"
#include "gfx/display/introvideo.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/fonts/font.h"
#include "gfx/fonts/fontfile.h"
#include "gfx/sprites/puregfxlist.h"
#include "gui/text/contentbm.h"
#include "gui/text/contentlogcells.h"
#include "movement/simbattle.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/markup/content.h"
#include "zqgen_lib/markup/frame.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace zq::devtests {

namespace {

// Holds four independent routines that each take the context, print what they did and return an
// exit code. The frame and markup routines build a tree from markup text, lay it out and walk it
// to draw it; the video routine samples decoded frames into coloured blocks; the battle routine
// needs no screen and prints numbers only. The layout has to be computed before a tree is walked.
// Two routines change global state, the rich text style with its content factory and the item
// database, and each puts it back or empties it when it has run through.
constexpr int16_t kBlendAuto = 110;

// Nested frames: a row of a margin, a column and a margin, the column holding a margin, the next
// row and a margin, down to a square in the middle; laid out for the screen and drawn as rectangle
// frames as wide as each frame has available.
std::unique_ptr<_frame_xmlSplitFrame> nestedFrames(int32_t depth)
{
    // The first loop opens a row and a column per level and the second closes them in reverse, so
    // the tags balance for any depth. Each level writes six elements, a row, a column and four
    // margins, around one central square: depth 4 gives 4 * 6 + 1 = 25. With depth 0 only the
    // square remains.
    std::string markup;
    for (int32_t i = 0; i < depth; ++i)
        markup += "<sfh><blank fixsize=16 fixheight=16/><sfv varwidth=1><blank fixsize=12 fixheight=12/>";
    markup += "<blank fixwidth=40 fixheight=40/>";
    for (int32_t i = 0; i < depth; ++i)
        markup += "<blank fixsize=12 fixheight=12/></sfv><blank fixsize=16 fixheight=16/></sfh>";
    auto root = std::make_unique<_frame_xmlSplitFrame>();
    _frame_xmlSplitFrame::parseXml(markup.c_str(), root.get());
    return root;
}

// The game folder's fonts in the rich text's font table (display format 1555, as the game loads
// them); false when one is missing.
class RichTextFonts {
public:
    bool load(Context& context, const char* routine)
    {
        static const char* const kFonts[] = {"fnt_small", "fnt_system", "fnt_dialog", "fnt_ig8", "fnt_digital"};
        for (const char* name : kFonts) {
            auto list = std::make_unique<CPureGfxList>();
            const std::string path = fontFilePath(context.gameFolder, name);
            if (!loadFontFile(path.c_str(), *list, 2)) {
                context.out << routine << ": cannot load " << path << " (run in the game folder or give -gamedir:)\n";
                return false;
            }
            // The font keeps using the list after the move below, because moving a unique_ptr
            // changes the owner and not the address of the list.
            m_fonts.push_back(std::make_unique<CFont>(list.get()));
            m_glyphs.push_back(std::move(list));
        }
        // The global style is touched only after every font has loaded, so a failed load leaves it
        // as it was and the destructor has nothing to restore.
        m_saved = g_contentStyle;
        // Slots beyond the loaded fonts reuse the last one, so none stays unset: with five fonts,
        // slot 4 and any higher slot get fnt_digital.
        for (int32_t i = 0; i < CContentStyle::kFontCount; ++i)
            g_contentStyle.fonts[i] = m_fonts[std::min(size_t(i), m_fonts.size() - 1)].get();
        g_contentStyle.fontDelta = 0;
        g_contentStyle.defaultColor = 0xFFFFFFFFu;
        m_previousFactory = getContentFactory();
        setContentFactory(_content_bm::create);
        m_installed = true;
        return true;
    }
    ~RichTextFonts()
    {
        if (!m_installed)
            return;
        // The destructor body runs before the members are destroyed, so the global style stops
        // pointing at these fonts before they are freed.
        g_contentStyle = m_saved;
        setContentFactory(m_previousFactory);
    }

private:
    // Declared before m_fonts so that it is destroyed after them; every font was built on a raw
    // pointer to one of these lists.
    std::vector<std::unique_ptr<CPureGfxList>> m_glyphs;
    std::vector<std::unique_ptr<CFont>> m_fonts;
    CContentStyle m_saved;
    ContentFactory m_previousFactory = nullptr;
    bool m_installed = false;
};

}  // namespace

int32_t runFrames(Context& context)
{
    Screen screen(context, "frames");
    if (!screen.ok())
        return 1;
    int32_t walked = 0;
    for (int32_t depth = 1; depth <= 4; ++depth) {
        std::unique_ptr<_frame_xmlSplitFrame> root = nestedFrames(depth);
        // Twenty pixels are kept free on each side; the drawing below adds 20 to every position to
        // match.
        root->layout(kScreenWidth - 40, kScreenHeight - 40);
        // Reset for each depth, so the number printed at the end belongs to depth 4 alone.
        walked = 0;
        screen.frame([&](CGfxEngine& e) {
            e.setBlendFx(kBlendAuto);
            frameWalk(
                [&](_frame* f, int32_t x, int32_t y) {
                    int32_t width = _frame::getAvailableWidth(f);
                    int32_t height = _frame::getAvailableHeight(f);
                    // A frame without an available size falls back to the size cached by the
                    // layout, each direction on its own. If either is still not positive, the
                    // frame is neither drawn nor counted.
                    if (width <= 0)
                        width = f->cachedWidth();
                    if (height <= 0)
                        height = f->cachedHeight();
                    if (width <= 0 || height <= 0)
                        return;
                    // The level comes from the running count of drawn frames and not from the
                    // nesting depth; it only makes neighbouring outlines distinguishable. Level 5
                    // gives red 0x30 + 5 * 0x28 = 0xF8 and blue 0xF0 - 5 * 0x20 = 0x50. With six
                    // levels both stay inside their byte, so a larger modulus would need smaller
                    // steps.
                    const int32_t level = walked % 6;
                    e.setLineWidth(1 + level % 3);
                    e.setColor(0xFF000000u | (0x30u + 0x28u * uint32_t(level)) << 16 | 0xA000u | (0xF0u - 0x20u * uint32_t(level)));
                    e.drawFrame(20 + x, 20 + y, 20 + x + width - 1, 20 + y + height - 1, 0);
                    ++walked;
                },
                root.get(), false);
            // The walk leaves the line width of the last frame it drew, so it is set back to 1.
            e.setLineWidth(1);
        });
    }
    context.out << "frames: " << walked << " frames in the deepest layout\n";
    return walked > 0 ? screen.finish() : 1;
}

int32_t runMarkup(Context& context)
{
    RichTextFonts fonts;
    if (!fonts.load(context, "markup"))
        return 1;
    Screen screen(context, "markup");
    if (!screen.ok())
        return 1;
    // Split frames, content cells with spacing, alignment, fixed and weighted widths, tooltips,
    // an icon, fonts, colours and underlining; two numbers formatted into it.
    static const char kSample[] =
        "<sfh custom=2>"
        "<cf fixwidth=150 spacing=4 align=tl tooltip=\"left column\">[f:2]Frame layout[/f] sample, "
        "[u]underlined[/u] and [c:FF8040FF]coloured[/c] words</cf>"
        "<sfv varwidth=1>"
        "<cf spacing=2 align=tc>[f:1]Units: %d[/f]</cf>"
        "<blank fixsize=8/>"
        "<cf spacing=2 align=tr tooltip=\"ratio\">[f:3]Ratio %.2f[/f] [i:1000]</cf>"
        "</sfv>"
        "<cf varwidth=2 spacing=6 align=br>[f:0]The words of this cell wrap at the width the "
        "layout gives it and stand at its bottom right.[/f]</cf>"
        "</sfh>";
    int32_t pieces = 0;
    for (int32_t step = 0; step < 3; ++step) {
        // The 64 extra bytes leave room for the formatted numbers, which run from 12 and 0.75 in
        // the first step to 36 and 2.25 in the last.
        char markup[sizeof kSample + 64];
        std::snprintf(markup, sizeof markup, kSample, 12 * (step + 1), 0.75 * double(step + 1));
        _frame_xmlSplitFrame root;
        _frame_xmlSplitFrame::parseXml(markup, &root);
        root.layout(kScreenWidth - 40, kScreenHeight - 40);
        pieces = 0;
        screen.frame([&](CGfxEngine& e) {
            const ContentLogDrawContext cells{e, 20, 20, 0};
            e.setBlendFx(111);
            // Three passes over the same tree: all backgrounds, then all contents, then all
            // outlines. Later passes paint over earlier ones, so no cell's background can cover a
            // neighbour's text.
            frameWalk([&](_frame* f, int32_t x, int32_t y) { drawCellBackground(cells, f, x, y); }, &root, false);
            frameWalkContents(
                [&](const _contentChunk& piece, int32_t x, int32_t y) {
                    drawCellContent(cells, piece, x, y);
                    ++pieces;
                },
                &root);
            frameWalk([&](_frame* f, int32_t x, int32_t y) { drawCellOutline(cells, f, x, y); }, &root, false);
        });
        // The position is passed without the 20 pixel offset used for drawing. The result may be
        // null, which is printed as "none".
        const char* tooltip = frameGetTooltipAt(30, 30, &root);
        if (step == 2)
            context.out << "markup: " << root.subframe_count() << " top frames, " << pieces
                        << " pieces, tooltip at (30, 30): " << (tooltip ? tooltip : "none") << "\n";
    }
    return pieces > 0 ? screen.finish() : 1;
}

int32_t runVideo(Context& context)
{
    Screen screen(context, "video");
    if (!screen.ok())
        return 1;
    // The intro through the player's streamer, each frame decoded into a memory image and shown
    // as blocks of its pixels.
    AVIStreamer streamer;
    if (!streamer.open(kIntroVideoPath, false)) {
        context.out << "video: cannot open " << kIntroVideoPath << " (run in the game folder)\n";
        return 1;
    }
    const int32_t width = streamer.width();
    const int32_t height = streamer.height();
    std::vector<uint32_t> image(size_t(width) * size_t(height));
    int32_t decoded = 0;
    constexpr int32_t kBlock = 8;
    const int32_t shownWidth = kScreenWidth - 40;
    // Keeps the proportions of the video: 640 x 480 shown 600 wide becomes 600 * 480 / 640 = 450
    // high. The inner maximum prevents a division by zero, and the outer one keeps the height
    // usable as a divisor below.
    const int32_t shownHeight = std::max(1, shownWidth * height / std::max(1, width));
    const int32_t durationMs = streamer.frameCount() * streamer.msPerFrame();
    // Shows every fourth frame: at 40 ms a frame, t runs 0, 160, 320 and so on.
    for (int32_t t = 0; t < durationMs; t += std::max(1, streamer.msPerFrame()) * 4) {
        // A time without a picture is skipped and not counted. Otherwise the buffer must hold
        // width * height pixels, since the copy below takes that many.
        const uint32_t* pixels = streamer.getFrame(t);
        if (!pixels)
            continue;
        std::copy(pixels, pixels + image.size(), image.begin());
        ++decoded;
        screen.frame([&](CGfxEngine& e) {
            e.setBlendFx(kBlendAuto);
            for (int32_t y = 0; y < shownHeight; y += kBlock)
                for (int32_t x = 0; x < shownWidth; x += kBlock) {
                    // Scales the block's top left corner back to the video, one sample per block.
                    // Since x is below shownWidth and y below shownHeight, integer division keeps
                    // sx below width and sy below height.
                    const int32_t sx = x * width / shownWidth;
                    const int32_t sy = y * height / shownHeight;
                    e.setColor(0xFF000000u | image[size_t(sy) * size_t(width) + size_t(sx)]);
                    e.drawRect(20 + x, 20 + y, 20 + x + kBlock - 1, 20 + y + kBlock - 1);
                }
        });
    }
    streamer.close();
    context.out << "video: " << kIntroVideoPath << " " << width << " x " << height << ", " << decoded
                << " frames decoded into the memory image\n";
    // The logo video of the menu, when the folder has one.
    AVIStreamer logo;
    if (logo.open("GUI\\logo.avi", true)) {
        context.out << "video: GUI\\logo.avi " << logo.width() << " x " << logo.height() << "\n";
        logo.close();
    } else {
        // A missing logo is only reported; the exit code depends on the intro alone.
        context.out << "video: no GUI\\logo.avi in this folder\n";
    }
    return decoded > 0 ? screen.finish() : 1;
}

int32_t runBattle(Context& context)
{
    const std::string path = context.gameFolder + "/bmdb.idb";
    ItemDbReadError error;
    // The squads below take their strength from this global database, so it has to be read before
    // they are built.
    if (!g_itemDb.readFile(path.c_str(), &error)) {
        context.out << "battle: cannot read " << path << ": " << error.reason
                    << " (run in the game folder or give -gamedir:)\n";
        return 1;
    }
    // Armed types of the sample folder, with their maximum energy and the weapon of mode 0.
    struct Side {
        const char* name;
        std::vector<std::pair<int16_t, int16_t>> squads;  // type, units
    };
    const Side sides[2] = {
        {"A", {{2, 3}, {14, 4}}},     // machine-gun vehicles and heavy troopers
        {"B", {{100, 2}, {1002, 4}}},  // heavy tanks and mortar troopers
    };
    _simBattle battle;
    for (uint8_t side = 0; side < 2; ++side)
        for (const auto& [type, units] : sides[side].squads) {
            auto* squad = new _sbsquad();
            squad->side = side;
            squad->type = type;
            squad->unitCount = units;
            // Strength is the unit count times the type's value from the database: 3 units at 50
            // each start with 150.
            squad->strength = float(units) * float(g_itemDb.getLong(type, 1, 0));
            squad->weaponA = int16_t(do_type_getWeapon(type, 0));
            // The squad is handed to the battle and not deleted here. All squads are added before
            // start() is called.
            battle.addChild(squad);
            char line[128];
            std::snprintf(line, sizeof line, "side %s: type %d, %d units, strength %.0f, weapon %d\n",
                          sides[side].name, int(type), int(units), double(squad->strength), int(squad->weaponA));
            context.out << line;
        }
    battle.start();
    int32_t steps = 0;
    // The step limit ends a battle that neither finishes nor counts as stuck. Time here is
    // simulated, steps * kSimBattleStepMs, and only the first ten steps are printed.
    while (!battle.isOver() && !battle.isStuck() && steps < kSimBattleMaxSteps) {
        battle.process(kSimBattleStepMs);
        ++steps;
        if (steps <= 10) {
            char line[96];
            std::snprintf(line, sizeof line, "%6d ms: A lost %.2f, B lost %.2f\n", steps * kSimBattleStepMs,
                          double(battle.getResult(1)), double(battle.getResult(2)));
            context.out << line;
        }
    }
    char line[160];
    std::snprintf(line, sizeof line, "battle: %s after %d ms; A lost %.2f, B lost %.2f; best rates %.2f / %.2f\n",
                  battle.isOver() ? "over" : (battle.isStuck() ? "stuck" : "stopped"), steps * kSimBattleStepMs,
                  double(battle.getResult(1)), double(battle.getResult(2)), double(battle.getResult(3)),
                  double(battle.getResult(4)));
    context.out << line;
    // The database is global and would otherwise stay filled after the routine returns.
    g_itemDb.clear();
    // Any battle that made at least one step counts as success, even one that got stuck or was
    // stopped by the limit.
    return steps > 0 ? 0 : 1;
}

}  // namespace zq::devtests
