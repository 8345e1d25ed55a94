#pragma once
// A world for the object drawing tests: item-database rows from a TypeTable, sprite lists of
// numbered sprites made here and reached through the installed lookup, an engine over the given
// device that the objects draw into, the view at the origin, and the party colours the tests
// expect. The recorded pipe is described one command a line.

#include "behaviour/developer/devvariables.h"
#include "behaviour/drawing/objectdraw.h"
#include "behaviour/drawing/parttable.h"
#include "behaviour/drawing/statusring.h"
#include "behaviour/party/partycolors.h"
#include "commands/session/localparty.h"
#include "commands/tests/fakeshell.h"
#include "gfx/engine/gfxcache.h"
#include "gfx/engine/gfxpipecmd.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/sprites/puregfxlist.h"
#include "objects/tests/objecttestworld.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdbwriter.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/resources/resptrlist.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zq::test {

// Item-database rows of the drawing tests (the nested frame ranges of the sprite descriptors go in
// through setCell).
using DrawTypeTable = TypeTable;

// The sprite lists of the test types, keyed by (type, sprite index).
inline std::map<std::pair<int16_t, int32_t>, CPureGfxList*>& testSpriteLists()
{
    static std::map<std::pair<int16_t, int32_t>, CPureGfxList*> lists;
    return lists;
}

inline CPureGfxList* testSpriteList(int16_t type, int32_t index)
{
    const auto found = testSpriteLists().find({type, index});
    return found == testSpriteLists().end() ? nullptr : found->second;
}

// A sprite of one opaque 15-bit colour with its hot spot at its centre.
inline PUREGFX* solidSprite(int32_t width, int32_t height, uint16_t pixel)
{
    PUREGFX* s = pureGfx_new(2, width, height);
    for (int32_t i = 0; i < width * height; ++i)
        reinterpret_cast<uint16_t*>(s->pData)[i] = uint16_t(0x8000 | pixel);
    pureGfx_compress(s);
    s->sOffX = int16_t(-width / 2);
    s->sOffY = int16_t(-height / 2);
    return s;
}

class ObjectDrawWorld {
public:
    // Installs the engine and the lookups; the caller owns the engine.
    void install(CGfxEngineBrimel& engine)
    {
        m_engine = &engine;
        engine.gfxCachesCreate(2, GFXCACHE_NORMAL, 256, 256);
        setObjectDrawEngine(&engine);
        setTypeSpriteListLookup(&testSpriteList);
        shell.gameView = {0, 0, 800, 600};
        installGameShell(&shell);
        setGameTime(0);
        m_devVars = g_devVars;
        g_devVars.layerHideMask = 0;
        m_localParty = getLocalParty();
        setLocalParty(2);
        for (int32_t party = 0; party < 9; ++party) {
            m_colours[party] = {g_partyColors[party], g_partyColorFactor1[party], g_partyColorFactor2[party]};
            g_partyColorFactor1[party] = 1.0f;
            g_partyColorFactor2[party] = 1.0f;
        }
        g_partyColors[1] = 0xFFC02020u;
        g_partyColors[2] = 0xFF2040C0u;
        visualRandom().seed(11);
        forgetStatusRingSprites();
    }
    void uninstall()
    {
        forgetStatusRingSprites();
        g_resGfx.freeAll();
        for (auto& [key, list] : testSpriteLists())
            delete list;
        testSpriteLists().clear();
        for (int32_t party = 0; party < 9; ++party) {
            g_partyColors[party] = m_colours[party].colour;
            g_partyColorFactor1[party] = m_colours[party].unit;
            g_partyColorFactor2[party] = m_colours[party].building;
        }
        setLocalParty(m_localParty);
        g_devVars = m_devVars;
        setGameTime(0);
        installGameShell(nullptr);
        setTypeSpriteListLookup(nullptr);
        setObjectDrawEngine(nullptr);
        setStatusRingClock(nullptr);
    }

    // A list of `count` sprites of the size for (type, index); sprite k's colour steps with k.
    CPureGfxList* addList(int16_t type, int32_t index, int32_t count, int32_t width, int32_t height, uint16_t pixel)
    {
        auto* list = new CPureGfxList;
        for (int32_t k = 0; k < count; ++k)
            list->setAt(size_t(k), solidSprite(width, height, uint16_t(pixel + k)));
        testSpriteLists()[{type, index}] = list;
        return list;
    }
    // The ring sprites under their resource name (null: an empty list).
    void addRingSprites(bool empty)
    {
        auto* list = new CPureGfxList;
        if (!empty)
            list->setAt(0, solidSprite(256, 256, 0x7FE0));
        g_resGfx.add("tmline", list);
    }

    // "list.frame" of a sprite of the test lists, "?" for another.
    std::string spriteName(const void* sprite) const
    {
        for (const auto& [key, list] : testSpriteLists())
            for (size_t k = 0; k < list->size(); ++k)
                if (list->getAt(k) == sprite)
                    return std::to_string(key.first) + "/" + std::to_string(key.second) + "." + std::to_string(k);
        return "?";
    }

    // The commands the recorded pipe holds, one a line, from `first` on.
    std::vector<std::string> describe(size_t first = 0) const
    {
        std::vector<std::string> out;
        const auto& pipe = m_engine->pipe();
        char line[160];
        for (size_t i = first; i < pipe.size(); ++i) {
            const CGfxPipeCmd& c = *pipe[i];
            switch (c.sOpcode) {
            case GFXOP_SETBLENDFX: std::snprintf(line, sizeof line, "blend %d", CGfxPipeCmd::asInt(c.lParamA)); break;
            case GFXOP_SETCOLOR:
                std::snprintf(line, sizeof line, "colour %08X", unsigned(CGfxPipeCmd::asInt(c.lParamA)));
                break;
            case GFXOP_SETSHADOWLEVEL: std::snprintf(line, sizeof line, "shadow level %d", int(c.sW)); break;
            case GFXOP_SETLAYER: std::snprintf(line, sizeof line, "layer %d", CGfxPipeCmd::asInt(c.lParamA)); break;
            case GFXOP_SETLINEWIDTH:
                std::snprintf(line, sizeof line, "line width %d", CGfxPipeCmd::asInt(c.lParamA));
                break;
            case GFXOP_SETMESHSCALE:
                std::snprintf(line, sizeof line, "mesh scale %.3f", double(CGfxPipeCmd::asFloat(c.lParamA)));
                break;
            case GFXOP_DRAWPUREGFX:
                std::snprintf(line, sizeof line, "sprite %s at %d,%d", spriteName(CGfxPipeCmd::asPtr<void>(c.pParamB)).c_str(),
                              int(c.sX), int(c.sY));
                break;
            case GFXOP_DRAWPUREGFXSHADOW:
                std::snprintf(line, sizeof line, "shadow %s at %d,%d", spriteName(CGfxPipeCmd::asPtr<void>(c.pParamB)).c_str(),
                              int(c.sX), int(c.sY));
                break;
            case GFXOP_DRAWPUREGFXRING:
                std::snprintf(line, sizeof line, "ring at %d,%d radius %d", int(c.sX), int(c.sY), int(c.sW));
                break;
            default: std::snprintf(line, sizeof line, "op %d", int(c.sOpcode)); break;
            }
            out.emplace_back(line);
        }
        return out;
    }

    FakeShell shell;

private:
    struct PartyColour {
        uint32_t colour = 0;
        float unit = 0.0f;
        float building = 0.0f;
    };
    CGfxEngineBrimel* m_engine = nullptr;
    DevVariables m_devVars;
    int16_t m_localParty = 0;
    PartyColour m_colours[9];
};

}  // namespace zq::test
