// The installed developer shell, or the quiet default.
#include "commands/developershell.h"

namespace zq {

namespace {

IDeveloperShell g_quietDeveloperShell;
IDeveloperShell* g_developerShell = &g_quietDeveloperShell;

}  // namespace

IDeveloperShell& developerShell()
{
    return *g_developerShell;
}

void installDeveloperShell(IDeveloperShell* shell)
{
    g_developerShell = shell ? shell : &g_quietDeveloperShell;
}

}  // namespace zq
