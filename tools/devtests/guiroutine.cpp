// The interface drawing test routine: a numbered sequence of screens of the game folder's interface
// pictures, the space key stepping to the next and escape switching a smaller viewport on and off.
// The keys come from the terminal, or from the -keys: list of the command line.

#include "tools/devtests/devtests.h"
#include "tools/devtests/screen.h"

#include "gfx/engine/gfxengine.h"
#include "gfx/fonts/font.h"
#include "gfx/fonts/fontfile.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/sprites/puregfxsplitimg.h"
#include "gfx/sprites/tgautility.h"
#include "platform/files/path.h"
#include "zqgen_lib/io/chunkfile.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zq::devtests {

namespace {

// Draws seven test screens one frame at a time and writes a line about each frame to the routine's
// output. Control sits in runGui: it checks the key list, loads every picture and the font, opens
// the screen, then repeats draw, report, wait for a key. The key source hides whether a key was
// scripted or typed, so the loop treats both alike. The screen number and the viewport switch
// carry over from one frame to the next, and each frame sets its own blend mode and colours before
// drawing. A missing picture or a bad key list ends the routine with 1 before anything is drawn.
enum class GuiKey { Space, Escape, End };

constexpr int16_t kBlendPlain = 0;
constexpr int16_t kBlendAlpha = 3;
constexpr int16_t kBlendOpaque = 7;
constexpr int16_t kBlendAuto = 110;
constexpr int32_t kBorderSize = 31;

// Each entry is used as a printf format with the rectangle count and size as arguments. Only the
// last one consumes them; a literal percent sign in a title would have to be doubled. The position
// in the table is also the case number in runGui's switch, the last entry being the default case.
const char* const kScreens[] = {
    "image nontiled",
    "image tiled over whole screen",
    "4 colors",
    "4 colors & stretched",
    "bottom of the screen fading out to the top, with a viewport",
    "drawBorders with 8 (31x31 pixel) elements",
    "rendering %d rects in size %d",
};
constexpr int32_t kScreenCount = int32_t(sizeof kScreens / sizeof kScreens[0]);

// The next key: from the list when one was given, else from the terminal (a space steps on,
// escape or 'v' switches the viewport, 'q' or the end of the input ends).
class KeySource {
public:
    // The list is parsed even when it will not be used. Parsing happens while m_keys is being
    // initialised and may clear m_valid, so m_valid has to be declared before m_keys: otherwise
    // its own initialiser would run later and set it back to true.
    explicit KeySource(const Context& context) : m_scripted(context.keysGiven), m_keys(split(context.keys)) {}

    GuiKey next()
    {
        // A scripted list that runs out gives End on every further call, so a run with -keys:
        // stops by itself and never waits for the terminal.
        if (m_scripted)
            return m_at < m_keys.size() ? m_keys[m_at++] : GuiKey::End;
        // Characters that mean nothing here, such as the newline a line-buffered terminal sends
        // after the space, are skipped instead of being counted as a key.
        for (;;) {
            const int c = std::cin.get();
            if (c == EOF || c == 'q')
                return GuiKey::End;
            if (c == ' ')
                return GuiKey::Space;
            if (c == 0x1B || c == 'v')
                return GuiKey::Escape;
        }
    }
    bool valid() const { return m_valid; }

private:
    // Splits at commas and compares names exactly, without trimming: "space, escape" is rejected
    // because of the blank. An empty text gives an empty, valid list, and a comma at the very end
    // is accepted, but an empty name at the start or between two commas is not. A bad name only
    // clears m_valid; the names around it are still collected.
    std::vector<GuiKey> split(const std::string& text)
    {
        std::vector<GuiKey> keys;
        std::stringstream in(text);
        for (std::string name; std::getline(in, name, ',');) {
            if (name == "space")
                keys.push_back(GuiKey::Space);
            else if (name == "escape")
                keys.push_back(GuiKey::Escape);
            else
                m_valid = false;
        }
        return keys;
    }

    bool m_scripted;
    bool m_valid = true;
    std::vector<GuiKey> m_keys;
    size_t m_at = 0;
};

// A picture of the game folder as a compressed sprite in the display format; null when missing.
PureGfxPtr loadPicture(const char* name)
{
    PureGfxPtr sprite(pureGfx_alloc());
    CTGAUtility tga;
    // The width check also turns a load that succeeded but left an empty sprite into a null
    // result, so callers have a single failure to test for.
    if (!tga.load(name, sprite.get(), TGA_24TO16 | TGA_TO_DISPLAY) || sprite->sWidth <= 0)
        return nullptr;
    pureGfx_compress(sprite.get());
    return sprite;
}

// Owns all the drawing resources. The font is built on a raw pointer to fontGlyphs, so fontGlyphs
// is declared first: members are destroyed in reverse order, and the font goes before the glyphs
// it refers to.
struct Pictures {
    CPureGfxList border;
    CPureGfxSplitImg background;
    PureGfxPtr borderPicture;
    PureGfxPtr logo;
    std::unique_ptr<CPureGfxList> fontGlyphs;
    std::unique_ptr<CFont> font;

    // Everything the screens draw; the first missing file's name, or "".
    std::string load(const Context& context)
    {
        std::string path;
        CChunkFile file;
        // The tests run left to right and stop at the first failure: the path must be resolved
        // before the file is opened, and the file opened before the list is read. At least eight
        // elements are required because drawBorders takes indices 0 to 7 without checking.
        if (!platform::resolveInRoot(platform::currentDirectory(), "gfx\\interface.gfx", path) ||
            !file.open(path.c_str(), CChunkFile::kModeMemory) || !loadTGAs(file, border, "GUI_border", false) ||
            border.size() < 8)
            return "gfx\\interface.gfx (list GUI_border, 8 elements)";
        if (!background.load("gfx\\menubackground0000.tga", 128, nullptr, true))
            return "gfx\\menubackground0000.tga";
        borderPicture = loadPicture("gfx\\brd0000.tga");
        if (!borderPicture)
            return "gfx\\brd0000.tga";
        logo = loadPicture("gfx\\menulogo0000.tga");
        if (!logo)
            return "gfx\\menulogo0000.tga";
        fontGlyphs = std::make_unique<CPureGfxList>();
        const std::string fontPath = fontFilePath(context.gameFolder, "fnt_system");
        // The glyph list has to be filled before the CFont is constructed from it.
        if (!loadFontFile(fontPath.c_str(), *fontGlyphs, 2))
            return fontPath;
        font = std::make_unique<CFont>(fontGlyphs.get());
        return "";
    }
};

// A frame of eight 31 x 31 elements around the rectangle: the corners, then the edges repeated
// (elements 0 to 7: top left, top, top right, left, right, bottom left, bottom, bottom right).
void drawBorders(CGfxEngine& e, CPureGfxList& elements, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const int32_t s = kBorderSize;
    // x2 and y2 are exclusive. The last edge piece may run past the start of the corner, which is
    // why the corners are drawn after both loops. With x1 = 0 and x2 = 100 the pieces start at 31
    // and 62; the second covers 62 to 92, and the right corner then covers 69 to 99. When the
    // rectangle is 62 pixels wide or less, the loop draws nothing and the corners meet or overlap.
    for (int32_t x = x1 + s; x < x2 - s; x += s) {
        e.drawPureGfxAt(elements.getAt(1), x, y1);
        e.drawPureGfxAt(elements.getAt(6), x, y2 - s);
    }
    for (int32_t y = y1 + s; y < y2 - s; y += s) {
        e.drawPureGfxAt(elements.getAt(3), x1, y);
        e.drawPureGfxAt(elements.getAt(4), x2 - s, y);
    }
    e.drawPureGfxAt(elements.getAt(0), x1, y1);
    e.drawPureGfxAt(elements.getAt(2), x2 - s, y1);
    e.drawPureGfxAt(elements.getAt(5), x1, y2 - s);
    e.drawPureGfxAt(elements.getAt(7), x2 - s, y2 - s);
}

}  // namespace

int32_t runGui(Context& context)
{
    KeySource keys(context);
    if (!keys.valid()) {
        context.out << "gui: -keys: takes a list of space and escape separated by commas\n";
        return 1;
    }
    // Created before the screen, so it is destroyed after it and the pictures exist for as long as
    // the screen does.
    Pictures pictures;
    const std::string missing = pictures.load(context);
    if (!missing.empty()) {
        context.out << "gui: cannot load " << missing << " (run in the game folder or give -gamedir:)\n";
        return 1;
    }
    Screen screen(context, "gui");
    if (!screen.ok())
        return 1;
    if (!context.keysGiven)
        context.out << "gui: space shows the next screen, escape (or v) switches the viewport, q ends\n";

    // Seeded once outside the loop: the same seed and the same keys repeat the run, while
    // successive frames of the rectangle screen still differ.
    std::mt19937 random(context.seed);
    int32_t shown = 0;
    bool viewport = false;
    double lastFrameMs = 0.0;
    for (;;) {
        // The count cycles through 200, 400 and 600 and the size through 16, 24, 32 and 40, so a
        // pair comes back after 12 frames. With frames() at 6 it is 200 rectangles of size 32.
        // Both are fixed before the frame is drawn, so title and drawing agree.
        const int32_t rects = 200 * (1 + screen.frames() % 3);
        const int32_t size = 16 + 8 * (screen.frames() % 4);
        char title[128];
        std::snprintf(title, sizeof title, kScreens[shown], rects, size);
        const auto before = std::chrono::steady_clock::now();
        screen.frame([&](CGfxEngine& e) {
            if (viewport)
                e.setViewport(80, 60, kScreenWidth - 160, kScreenHeight - 120, 0);
            // A known starting state for every screen, whatever blend mode or colours the previous
            // one left; the cases change only what they need.
            e.setBlendFx(kBlendOpaque);
            e.setColor(0xFFFFFFFF);
            switch (shown) {
            case 0:
                e.drawPureGfxSplitImg(&pictures.background, 40.0f, 40.0f, false);
                break;
            case 1:
                e.drawPureGfxSplitImg(&pictures.background, 0.0f, 0.0f, true);
                break;
            case 2:
                e.setColors4(0xFFFF4040, 0xFF40FF40, 0xFF4040FF, 0xFFFFFF40);
                e.drawPureGfxAt(pictures.logo.get(), 60, 80);
                e.drawPureGfxAt(pictures.borderPicture.get(), 400, 300);
                break;
            case 3:
                e.setColors4(0xFFFF4040, 0xFF40FF40, 0xFF4040FF, 0xFFFFFF40);
                e.drawRect(pictures.logo.get(), 20, 40, kScreenWidth - 20, kScreenHeight - 20);
                break;
            case 4:
                e.setViewport(0, kScreenHeight / 2, kScreenWidth, kScreenHeight / 2, 0);
                e.setBlendFx(kBlendAlpha);
                // The first two colours have alpha 0 and the last two alpha 255, which gives the
                // fade named in the title.
                e.setColors4(0x00FFFFFF, 0x00FFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
                e.drawRect(pictures.logo.get(), 0, 0, kScreenWidth - 1, kScreenHeight - 1);
                break;
            case 5:
                e.setBlendFx(kBlendAlpha);
                drawBorders(e, pictures.border, 40, 60, kScreenWidth - 40, kScreenHeight - 40);
                break;
            default: {
                e.setBlendFx(kBlendAuto);
                // Both limits are inclusive, so the largest left is kScreenWidth - size and the
                // right edge, left + size - 1, lands on the last column. Rows start at 40 to keep
                // clear of the caption drawn at row 8.
                std::uniform_int_distribution<int32_t> x(0, kScreenWidth - size);
                std::uniform_int_distribution<int32_t> y(40, kScreenHeight - size);
                for (int32_t i = 0; i < rects; ++i) {
                    // Forces full alpha and sets bit 0x20 in each channel, so no rectangle comes
                    // out darker than 0x202020.
                    e.setColor(0xFF000000u | (random() & 0xFFFFFFu) | 0x202020u);
                    const int32_t left = x(random);
                    const int32_t top = y(random);
                    e.drawRect(left, top, left + size - 1, top + size - 1);
                }
                break;
            }
            }
            // Undoes any viewport set above, so that the caption is not cut off by it.
            e.setViewportFull();
            char line[192];
            // The rate is that of the previous frame, because the current one is still being
            // drawn: 20 ms shows as 50.0, and the first frame shows 0.0.
            std::snprintf(line, sizeof line, "%d: %s%s (%.1f frames a second)", shown + 1, title,
                          viewport ? ", viewport" : "", lastFrameMs > 0.0 ? 1000.0 / lastFrameMs : 0.0);
            e.setFont(pictures.font.get());
            e.setBlendFx(kBlendPlain);
            e.setColor(0xFFFFFFFF);
            e.drawText(line, 8, 8);
        });
        lastFrameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
        context.out << "gui: screen " << shown + 1 << ": " << title << (viewport ? ", viewport" : "") << "\n";
        const GuiKey key = keys.next();
        if (key == GuiKey::End)
            break;
        // Escape redraws the same screen with the viewport switched, and space moves on, ending
        // the loop after the last screen before the index could leave the table. With
        // "space,escape" the routine draws screen 1, screen 2, screen 2 with the viewport, and
        // then ends.
        if (key == GuiKey::Escape) {
            viewport = !viewport;
        } else if (++shown == kScreenCount) {
            break;
        }
    }
    return screen.finish();
}

}  // namespace zq::devtests
