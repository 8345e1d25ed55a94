// The graphics-engine script functions and the sprite-list handles.
#include "scriptif/mediafunctions/gfxenginefunctions.h"

#include "behaviour/developer/devvariables.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/sprites/puregfxlist.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "scriptif/support/scripthandlekinds.h"
#include "zqgen_lib/resources/resptrlist.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

#include <deque>
#include <map>

namespace zq {

namespace {

// One handle per resource name, kept for the program's life (the names are few).
struct SpriteListNames {
    // From the resource name to the handle given out for it, so that asking again for a name gives
    // the same value.
    std::map<std::string, uint32_t> handles;
    // The handle table keeps pointers to these strings. A deque leaves its elements in place when
    // one is added or removed at the end; in a vector they could move and the stored pointers
    // would dangle.
    std::deque<std::string> names;
};

// Created on first use and shared by all later calls. An entry is not removed when its sprite list
// goes away.
SpriteListNames& spriteListNames()
{
    static SpriteListNames names;
    return names;
}

// Null both for an unknown name and for a name that holds another kind of resource.
CPureGfxList* registeredList(const std::string& name)
{
    return dynamic_cast<CPureGfxList*>(g_resGfx.findResource(name.c_str()));
}

bool cmdDrawSprite(CScript* script, CScriptLine* call, int16_t op, bool shadow)
{
    const int state = scriptCommandPrologue(nullptr, {"puregfxlist&,*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // The outcome is the callback's return value and not a script result: an unknown list or a
    // number outside it makes the call itself fail.
    return GfxEngineDrawSprite(call->getParam(0)->getValue(), call->getParam(1)->getValue(),
                               static_cast<float>(call->getParam(2)->getValue()),
                               static_cast<float>(call->getParam(3)->getValue()), shadow);
}

bool cmdDrawPureGfx(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return cmdDrawSprite(script, call, op, false);
}

bool cmdDrawPureGfxShadow(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return cmdDrawSprite(script, call, op, true);
}

// The cache functions keep their help text but answer false when asked for it.
bool cmdCachesClear(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    // With op 3 the prologue's 0 turns into false here; other operations with state 0 still give
    // true.
    if (state <= 0)
        return state == 0 && op != 3;
    g_gfxEngine.gfxCachesClear();
    return true;
}

bool cmdCachesMinTileClear(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0 && op != 3;
    g_gfxEngine.gfxCachesMinTileClear();
    return true;
}

bool cmdShowDrawRects(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(bShowDrawRects)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // Any value other than 0 switches the frames on.
    GfxEngineShowDrawRects(call->getParam(0)->getValue() != 0);
    return true;
}

bool cmdGetGfx(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(nullptr, {"string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // A name without a sprite list gives 0 while the call still succeeds, so a script has to test
    // the value.
    call->setResult(SpriteListHandle(scriptParamText(call->getParam(0))));
    return true;
}

constexpr ScriptFunctionEntry kFunctions[] = {{"gfxengine::drawpuregfx", cmdDrawPureGfx},
                                              {"gfxengine::drawpuregfxshadow", cmdDrawPureGfxShadow},
                                              {"gfxengine::gfxcachesclear", cmdCachesClear},
                                              {"gfxengine::gfxcachesmintileclear", cmdCachesMinTileClear},
                                              {"gfxengine::showdrawrects", cmdShowDrawRects},
                                              {"gfxresource::getgfx", cmdGetGfx}};

}  // namespace

int32_t SpriteListHandle(const std::string& name)
{
    // Tested before the known handles: a name whose list has been freed answers 0, though its old
    // handle is kept and comes back once a list is registered under it again.
    if (!registeredList(name))
        return 0;
    SpriteListNames& names = spriteListNames();
    const auto found = names.handles.find(name);
    if (found != names.handles.end())
        return static_cast<int32_t>(found->second);
    // The string must be stored before the handle is made, because the handle points to this very
    // copy and not to the caller's name.
    names.names.push_back(name);
    const uint32_t handle = scriptHandles().add(kHandleKindSpriteList, &names.names.back());
    if (!handle) {
        // Takes back the string just added, so that names and handles keep matching and a later
        // call can try again.
        names.names.pop_back();
        return 0;
    }
    names.handles.emplace(name, handle);
    return static_cast<int32_t>(handle);
}

CPureGfxList* SpriteListOfHandle(int32_t handle)
{
    // The cast is valid because handles of this kind are added with a pointer to std::string;
    // anything else added under the kind would break it.
    const auto* name =
        static_cast<const std::string*>(scriptHandles().find(static_cast<uint32_t>(handle), kHandleKindSpriteList));
    // The list is looked up by name each time, so no pointer to a list outlives the list.
    return name ? registeredList(*name) : nullptr;
}

bool GfxEngineDrawSprite(int32_t listHandle, int32_t n, float x, float y, bool shadow)
{
    CPureGfxList* list = SpriteListOfHandle(listHandle);
    // A list of four sprites accepts 0 to 3, and an empty list refuses any number.
    if (!list || n < 0 || static_cast<size_t>(n) >= list->size())
        return false;
    // A slot within the list can still be empty; that counts as not drawn.
    PUREGFX* sprite = list->getAt(static_cast<size_t>(n));
    if (!sprite)
        return false;
    // The shadow is placed at whole pixels, so x = 10.7 becomes 10, while the sprite itself keeps
    // the fraction.
    if (shadow)
        g_gfxEngine.drawPureGfxShadow(sprite, static_cast<int32_t>(x), static_cast<int32_t>(y));
    else
        g_gfxEngine.drawPureGfx(sprite, x, y, 0);
    return true;
}

void GfxEngineShowDrawRects(bool show)
{
    // The variable and the flag are set together; the flag alone would fall back when a frame
    // copies the variable over it.
    g_devVars.engineFlagBit31 = show ? 1 : 0;
    if (show)
        g_gfxEngine.setAttr(GFXF_SHOWDRAWRECTS);
    else
        g_gfxEngine.clearAttr(GFXF_SHOWDRAWRECTS);
}

ScriptCommandCallback GfxEngineFunction(const char* name)
{
    return findScriptFunction(kFunctions, name);
}

}  // namespace zq
