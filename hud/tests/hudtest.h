/*
 * Lets a test draw a panel without a real graphics device and compare the result as text. SetUp()
 * swaps the base fixture's engine for one of the panels' screen size; record() runs a drawing
 * between beginPipe() and endPipe() and has describe() turn each command into a line, which
 * holdsInOrder() checks and joined() puts into one string. The content factory, the icon lookups
 * and g_resGfx outlive a single test, so TearDown() resets them.
 */
#pragma once
// The fixture of the text-panel tests: an engine over the null device at 1024 x 768, a screen for
// the panels, the block fonts as the in-game fonts, the rich text as the content factory, and the
// recorded pipe as readable lines.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "gfx/engine/gfxcache.h"
#include "gfx/engine/gfxpipecmd.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/tests/enginetest.h"
#include "gui/tests/testfonts.h"
#include "gui/text/contentbm.h"
#include "gui/text/contenticonlookup.h"
#include "gui/text/hudscreen.h"
#include "zqgen_lib/markup/content.h"
#include "zqgen_lib/resources/resptrlist.h"

namespace zq::test {

class HudTest : public NullEngineTest {
protected:
    void SetUp() override
    {
        NullEngineTest::SetUp();
        // The panels' screen: an engine of 1024 x 768 in place of the default one.
        engine.reset();
        auto device = std::make_unique<zqgapi_bm_null>();
        // Taken before the move, which leaves device empty. The engine gets the ownership, so this
        // pointer must not be used after the engine is gone.
        null = device.get();
        engine = std::make_unique<CGfxEngine>(std::move(device));
        // A failure ends SetUp() here; GoogleTest then skips the test body but still runs
        // TearDown().
        ASSERT_EQ(engine->init(nullptr, false, 1024, 768, 0, 0, false, 32, 1), 0);
        engine->setViewportFull();
        engine->gfxCachesCreate(2, GFXCACHE_NORMAL, 256, 256);
        // The screen only points at the engine and is told its size separately, so the two numbers
        // must match those given to init().
        screen.drawEngine = engine.get();
        screen.screenWidth = 1024;
        screen.screenHeight = 768;
        setContentFactory(_content_bm::create);
        contentIconsReset();
    }
    void TearDown() override
    {
        setContentFactory(nullptr);
        // Drops the lists that addSprites() registered, so they do not carry over into the next
        // test.
        g_resGfx.freeAll();
        contentIconsReset();
        NullEngineTest::TearDown();
    }

    // Registers a sprite list of white blocks (index, width, height) under the name.
    static void addSprites(const char* name, std::initializer_list<std::array<int32_t, 3>> sprites)
    {
        auto* list = new CPureGfxList;
        // An entry {6, 26, 21} puts a block 26 wide and 21 high at index 6.
        for (const auto& s : sprites)
            list->setAt(size_t(s[0]), TestFonts::block(s[1], s[2]));
        // A failed ASSERT_TRUE leaves only this function, which has to return void for it; the
        // calling test runs on.
        ASSERT_TRUE(g_resGfx.add(name, list));
    }

    // Records what draw() records and answers the pipe as lines.
    template <class Draw>
    std::vector<std::string> record(Draw draw)
    {
        engine->beginPipe();
        draw();
        engine->endPipe();
        std::vector<std::string> lines;
        // The lines are made before clearPipe(), because describe() reads texts and colours
        // through pointers held in the commands. The strings it returns are copies and stay valid.
        for (const CGfxPipeCmd* cmd : engine->pipe())
            lines.push_back(describe(*cmd));
        engine->gfxCachesUnlock();
        engine->clearPipe();
        return lines;
    }

    static std::string describe(const CGfxPipeCmd& c)
    {
        // snprintf cuts a line at 159 characters, so a test of a long text has to expect the cut
        // form.
        char text[160];
        const int32_t a = CGfxPipeCmd::asInt(c.lParamA);
        switch (c.sOpcode) {
        case GFXOP_SETBLENDFX:
            std::snprintf(text, sizeof text, "blend %d", a);
            break;
        case GFXOP_SETCOLOR:
            std::snprintf(text, sizeof text, "color %08X", uint32_t(c.lParamA));
            break;
        case GFXOP_SETCOLORS4: {
            const uint32_t* k = CGfxPipeCmd::asPtr<uint32_t>(c.pParamB);
            std::snprintf(text, sizeof text, "colors %08X %08X %08X %08X", k[0], k[1], k[2], k[3]);
            break;
        }
        case GFXOP_SETLINEWIDTH:
            std::snprintf(text, sizeof text, "linewidth %d", a);
            break;
        case GFXOP_SETINFLATE:
            std::snprintf(text, sizeof text, "inflate %d,%d", a, CGfxPipeCmd::asInt(c.pParamB));
            break;
        case GFXOP_PUSHVIEWPORT:
            std::snprintf(text, sizeof text, "pushviewport %d,%d %dx%d", c.sX, c.sY, c.sW, c.sH);
            break;
        case GFXOP_POPVIEWPORT:
            std::snprintf(text, sizeof text, "popviewport");
            break;
        case GFXOP_DRAWRECT:
            // The far corner is inclusive here and for frames: x 10 with width 5 prints 14. A line
            // command adds the full width and prints 15.
            std::snprintf(text, sizeof text, "rect %d,%d %d,%d", c.sX, c.sY, c.sX + c.sW - 1, c.sY + c.sH - 1);
            break;
        case GFXOP_DRAWFRAME:
            std::snprintf(text, sizeof text, "frame %d,%d %d,%d", c.sX, c.sY, c.sX + c.sW - 1, c.sY + c.sH - 1);
            break;
        case GFXOP_DRAWLINE:
            std::snprintf(text, sizeof text, "line %d,%d %d,%d", c.sX, c.sY, c.sX + c.sW, c.sY + c.sH);
            break;
        case GFXOP_DRAWTEXT:
            std::snprintf(text, sizeof text, "text %d,%d %s", c.sX, c.sY, CGfxPipeCmd::asPtr<const char>(c.lParamA));
            break;
        case GFXOP_DRAWPUREGFX:
            std::snprintf(text, sizeof text, "sprite %g,%g", double(c.fX), double(c.fY));
            break;
        case GFXOP_SETPUREGFXEFFECT:
            std::snprintf(text, sizeof text, "effect %X", uint32_t(c.lParamA));
            break;
        case GFXOP_PUSHPUREGFXEFFECT:
            std::snprintf(text, sizeof text, "pusheffect %X", uint32_t(c.lParamA));
            break;
        case GFXOP_POPPUREGFXEFFECT:
            std::snprintf(text, sizeof text, "popeffect");
            break;
        case GFXOP_SETFONT:
            std::snprintf(text, sizeof text, "font");
            break;
        default:
            // A command without its own case still gives a line, so it shows up in the record.
            std::snprintf(text, sizeof text, "op %d", c.sOpcode);
        }
        return text;
    }

    // True when the lines hold the wanted ones in order (others may come between).
    static bool holdsInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted)
    {
        // Each line matches at most one wanted entry: the lines a, b, a, c hold a, c and also a,
        // a, but not c, a. An empty wanted list is held by any lines.
        size_t at = 0;
        for (const std::string& line : lines)
            if (at < wanted.size() && line == wanted[at])
                ++at;
        return at == wanted.size();
    }

    static std::string joined(const std::vector<std::string>& lines)
    {
        std::string all;
        for (const std::string& line : lines)
            all += line + "\n";
        return all;
    }

    CHudScreen screen;
    TestFonts fonts;
};

}  // namespace zq::test
