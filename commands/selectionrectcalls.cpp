// Rectangle selection calls: logged until selection is part of the build.
#include "commands/selectionrectcalls.h"

#include "zqgen_lib/dbglog.h"

namespace zq {

// Answers the selection calls without selecting anything: input counts as enabled, collecting from
// a rectangle gives an empty list, and apart from the input query each call only leaves a line in
// the debug log, with its corners if it takes a rectangle.
int16_t g_lockState = 0;

bool cui_isEnabled()
{
    return true;
}

void cui_deselectAll()
{
    dbgLog("(call) cui_deselectAll\n");
}

std::vector<_OBJECT*> cui_collectOwnObjectsInRect(const _rect& rect)
{
    dbgLog("(call) cui_collectOwnObjectsInRect %d %d %d %d\n", int(rect.x0), int(rect.y0), int(rect.x1),
           int(rect.y1));
    return {};
}

void cui_onSelectRect(const _rect& rect)
{
    dbgLog("(call) cui_onSelectRect %d %d %d %d\n", int(rect.x0), int(rect.y0), int(rect.x1), int(rect.y1));
}

void cui_onCommandClick(const _rect& rect)
{
    dbgLog("(call) cui_onCommandClick %d %d %d %d\n", int(rect.x0), int(rect.y0), int(rect.x1), int(rect.y1));
}

}  // namespace zq
