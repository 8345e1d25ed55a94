/*
 * Builds the user's config and data folder paths from the environment on each call, without
 * checking that they exist.
 */
#include "platform/userfolders.h"

#include <cstdlib>

namespace zq::platform {

namespace {

std::string xdgFolder(const char* variable, const char* belowHome)
{
    const char* value = std::getenv(variable);
    // An empty value fails this test too, as its first character is the terminator.
    if (value && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    if (!home || !home[0])
        return {};
    return std::string(home) + belowHome;
}

}  // namespace

std::string userConfigHome()
{
    return xdgFolder("XDG_CONFIG_HOME", "/.config");
}

std::string userDataHome()
{
    return xdgFolder("XDG_DATA_HOME", "/.local/share");
}

}  // namespace zq::platform
