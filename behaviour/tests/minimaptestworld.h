/*
 * Builds a graphics engine over a null device, runs a drawing callable against it and turns each
 * command left in the pipe into one line of text for a test to compare. install() comes first,
 * because record() works on the engine made there, and uninstall() undoes it. Sprites made by
 * addNamedList() are also entered in a map from address to label, which is how describe() can
 * print a name for a bare pointer. The object draw world inside sets and restores the global state
 * and keeps a pointer to the engine, so it is taken down before the engine is destroyed.
 */
#pragma once
// A world for the minimap and info-bar tests: the object draw world over the null device at
// 800 x 600, with the recorded pipe described one command a line (shapes, lines, frames,
// viewports, texts and sprites by their list names).

#include "behaviour/tests/objectdrawworld.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/zqgapi_bm.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zq::test {

class PipeWorld {
public:
    void install()
    {
        // An empty sink swallows the reports while the world is up; uninstall() sets it back to
        // null.
        gapiSetReportSink([](const std::string&) {});
        auto device = std::make_unique<zqgapi_bm_null>();
        engine = std::make_unique<CGfxEngineBrimel>(std::move(device));
        engine->init(nullptr, false, 800, 600, 0, 0, false, 32, 1);
        engine->setViewportFull();
        // Must follow init(): the draw world creates its sprite caches on this engine and
        // registers its address globally.
        draw.install(*engine);
    }
    void uninstall()
    {
        // Goes before engine.reset(), since it clears the registered engine pointer and empties
        // g_resGfx, where addNamedList() put its lists.
        draw.uninstall();
        engine.reset();
        gapiSetReportSink(nullptr);
        // The keys are addresses of sprites from lists just released, so a later sprite at the
        // same address must not find an old label.
        names.clear();
    }
    // A sprite list of `count` 8 x 8 sprites (hot spot at the top-left corner) under a resource name.
    void addNamedList(const char* name, int32_t count)
    {
        auto* list = new CPureGfxList;
        for (int32_t k = 0; k < count; ++k) {
            PUREGFX* s = solidSprite(8, 8, uint16_t(0x10 + k));
            // solidSprite() centres the hot spot, which for 8 x 8 means offsets of -4, -4.
            s->sOffX = 0;
            s->sOffY = 0;
            list->setAt(size_t(k), s);
            // The label is the list name, a dot and the index, so the third sprite of "abc" is
            // "abc.2".
            names[s] = std::string(name) + "." + std::to_string(k);
        }
        g_resGfx.add(name, list);
    }

    template <class Draw>
    std::vector<std::string> record(Draw drawIt)
    {
        // Drops whatever was queued before, so the result holds the commands of drawIt alone.
        engine->clearPipe();
        engine->beginPipe();
        drawIt();
        std::vector<std::string> out;
        // The text is made before the pipe is ended and cleared, as the commands and what they
        // point to are read here.
        for (const CGfxPipeCmd* c : engine->pipe())
            out.push_back(describe(*c));
        engine->endPipe();
        engine->clearPipe();
        return out;
    }

    std::string describe(const CGfxPipeCmd& c) const
    {
        char line[200];
        const int32_t a = CGfxPipeCmd::asInt(c.lParamA);
        switch (c.sOpcode) {
        case GFXOP_SETBLENDFX: std::snprintf(line, sizeof line, "blend %d", a); break;
        case GFXOP_SETCOLOR: std::snprintf(line, sizeof line, "colour %08X", unsigned(a)); break;
        case GFXOP_SETCOLORS4: {
            const uint32_t* k = CGfxPipeCmd::asPtr<uint32_t>(c.pParamB);
            std::snprintf(line, sizeof line, "colours %08X %08X %08X %08X", k[0], k[1], k[2], k[3]);
            break;
        }
        case GFXOP_SETLINEWIDTH: std::snprintf(line, sizeof line, "line width %d", a); break;
        case GFXOP_SETINFLATE: std::snprintf(line, sizeof line, "inflate %d", a); break;
        case GFXOP_PUSHVIEWPORT:
            std::snprintf(line, sizeof line, "push viewport %d,%d %dx%d", c.sX, c.sY, c.sW, c.sH);
            break;
        case GFXOP_POPVIEWPORT: std::snprintf(line, sizeof line, "pop viewport"); break;
        case GFXOP_PUSHSCALE:
            std::snprintf(line, sizeof line, "scale %g,%g", double(CGfxPipeCmd::asFloat(c.lParamA)),
                          double(CGfxPipeCmd::asFloat(c.pParamB)));
            break;
        case GFXOP_POPSCALE: std::snprintf(line, sizeof line, "pop scale"); break;
        case GFXOP_DRAWRECT:
            // Corners are inclusive: x 10 with width 5 prints 14 as the right edge. Lines below
            // take no 1 off, because their sW and sH are the offset to the end point.
            std::snprintf(line, sizeof line, "rect %d,%d %d,%d", c.sX, c.sY, c.sX + c.sW - 1, c.sY + c.sH - 1);
            break;
        case GFXOP_DRAWFRAME:
            std::snprintf(line, sizeof line, "frame %d,%d %d,%d", c.sX, c.sY, c.sX + c.sW - 1, c.sY + c.sH - 1);
            break;
        case GFXOP_DRAWLINE:
            std::snprintf(line, sizeof line, "line %d,%d %d,%d", c.sX, c.sY, c.sX + c.sW, c.sY + c.sH);
            break;
        case GFXOP_DRAWTEXT:
            std::snprintf(line, sizeof line, "text %d,%d %s", c.sX, c.sY, CGfxPipeCmd::asPtr<const char>(c.lParamA));
            break;
        case GFXOP_DRAWPUREGFX: {
            const auto found = names.find(CGfxPipeCmd::asPtr<PUREGFX>(c.pParamB));
            // A sprite that did not come from addNamedList() prints as "?".
            std::snprintf(line, sizeof line, "sprite %s at %d,%d", found == names.end() ? "?" : found->second.c_str(),
                          c.sX, c.sY);
            break;
        }
        case GFXOP_MINIMAPDRAW: std::snprintf(line, sizeof line, "terrain at %d,%d", c.sX, c.sY); break;
        default: std::snprintf(line, sizeof line, "op %d", int(c.sOpcode)); break;
        }
        return line;
    }

    ObjectDrawWorld draw;
    std::unique_ptr<CGfxEngineBrimel> engine;
    std::map<const PUREGFX*, std::string> names;
};

}  // namespace zq::test
