// The installed sound world.
#include "sound/soundworld.h"

namespace zq {

namespace {

CEmptySoundWorld g_emptyWorld;
ISoundWorld* g_world = nullptr;

}  // namespace

void setSoundWorld(ISoundWorld* world)
{
    g_world = world;
}

ISoundWorld& soundWorld()
{
    return g_world ? *g_world : g_emptyWorld;
}

}  // namespace zq
