// The installable drawing steps of the object drawing handlers.
#include "behaviour/drawing/objectdrawsteps.h"

namespace zq {

namespace {

IObjectDrawSteps g_noSteps;
IObjectDrawSteps* g_installed = nullptr;

}  // namespace

IObjectDrawSteps& objectDrawSteps()
{
    return g_installed ? *g_installed : g_noSteps;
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
