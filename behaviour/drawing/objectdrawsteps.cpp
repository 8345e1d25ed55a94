// The installable drawing steps of the object drawing handlers.
#include "behaviour/drawing/objectdrawsteps.h"

#include "behaviour/drawing/objectdraw.h"
#include "behaviour/drawing/statusring.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "objects/drawing/objectanimation.h"
#include "objects/records/typeprops.h"

namespace zq {

namespace {

// Routes the drawing calls of objects through a replaceable set of steps: do_obj_draw,
// do_obj_drawLarge and do_obj_drawExtra drop a null object and forward to the installed steps, or
// else to the built-in ones, which really draw.
constexpr int32_t kClassUnit = 3;

IObjectDrawSteps g_defaultSteps;
// Not owned: whoever installs steps must take them back with null before destroying them.
IObjectDrawSteps* g_installed = nullptr;

}  // namespace

IObjectDrawSteps& objectDrawSteps()
{
    return g_installed ? *g_installed : g_defaultSteps;
}

void IObjectDrawSteps::layer(_OBJECT* object)
{
    // The frame check for the draw layer sits here; the part drawing makes its own inside
    // drawObjectParts.
    CGfxEngineBrimel& gfx = objectDrawEngine();
    if (object && gfx.isRecording())
        setObjectDrawLayer(*object, gfx);
}

void IObjectDrawSteps::draw(_OBJECT* object)
{
    drawObjectParts(object);
}

void IObjectDrawSteps::drawLarge(_OBJECT* object)
{
    if (object && getTypeClass(object->sGroup) != kClassUnit)
        drawObjectParts(object);
}

void IObjectDrawSteps::drawExtra(_OBJECT* object)
{
    do_obj_drawStatusRing(object);
}

void setObjectDrawSteps(IObjectDrawSteps* steps)
{
    g_installed = steps;
}

void do_obj_draw(_OBJECT* object)
{
    if (object)
        objectDrawSteps().draw(object);
}

void do_obj_drawLarge(_OBJECT* object)
{
    if (object)
        objectDrawSteps().drawLarge(object);
}

void do_obj_drawExtra(_OBJECT* object)
{
    if (object)
        objectDrawSteps().drawExtra(object);
}

}  // namespace zq
