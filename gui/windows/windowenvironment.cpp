// The program's environment as the windows see it.
#include "gui/windows/windowenvironment.h"

namespace zq {

namespace {

const IWindowEnvironment g_defaultEnvironment;
const IWindowEnvironment* g_environment = nullptr;

}  // namespace

const IWindowEnvironment& WindowEnvironment()
{
    return g_environment ? *g_environment : g_defaultEnvironment;
}

void SetWindowEnvironment(const IWindowEnvironment* environment)
{
    g_environment = environment;
}

}  // namespace zq
