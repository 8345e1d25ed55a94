// The developer level, the console views and developer key mode.
#include "app/devtools/developermode.h"

#include "zqgen_lib/input/input.h"

namespace zq {

int32_t g_devLevel = 0;
bool g_debuggerView = false;
bool g_consoleView = false;

bool IsDeveloperKeyMode()
{
    return g_devLevel >= kDevLevelKeys && isNumLockOn();
}

}  // namespace zq
