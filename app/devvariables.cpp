// The developer variables the in-game frame reads.
#include "app/devvariables.h"

namespace zq {

DevVariables g_devVars;

void DrawPipeTest()
{
}

}  // namespace zq
