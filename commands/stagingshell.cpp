// The installed staging shell, and the quiet default.
#include "commands/stagingshell.h"

namespace zq {

namespace {

IStagingShell g_quietStagingShell;
IStagingShell* g_stagingShell = &g_quietStagingShell;

}  // namespace

IStagingShell& stagingShell()
{
    return *g_stagingShell;
}

void installStagingShell(IStagingShell* shell)
{
    g_stagingShell = shell ? shell : &g_quietStagingShell;
}

}  // namespace zq
