// The user's XDG folders, portable mode and the write root of the game's files.
#include "platform/files/userfolders.h"

#include "platform/files/files.h"
#include "platform/files/path.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace zq::platform {

namespace {

// Chooses the folders for the game's files from environment variables, which are read again on
// each call; the portable flag is the one setting kept here. writeRoot picks the base folder, and
// writePath builds on it: it creates the root, resolves the game path below it, then creates the
// parent folders of the result.
std::atomic<bool> g_portable{false};

std::string xdgFolder(const char* variable, const char* belowHome)
{
    const char* value = std::getenv(variable);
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

void setPortableMode(bool portable)
{
    g_portable = portable;
}

bool isPortableMode()
{
    // The flag can turn portable mode on but not override the environment: after
    // setPortableMode(false) the mode is still on while the variable is "1".
    if (g_portable)
        return true;
    const char* value = std::getenv(kPortableVariable);
    // The match is exact, so "true" or "01" does not count.
    return value && std::strcmp(value, "1") == 0;
}

std::string writeRoot()
{
    if (isPortableMode())
        return currentDirectory();
    const std::string dataHome = userDataHome();
    if (dataHome.empty())
        return currentDirectory();
    return dataHome + "/" + kGameFolderName;
}

std::string writePath(std::string_view gamePath)
{
    const std::string root = writeRoot();
    if (root.empty())
        return {};
    std::error_code error;
    std::filesystem::create_directories(root, error);
    std::string out;
    if (!resolveInRoot(root, gamePath, out))
        return {};
    const std::filesystem::path parent = std::filesystem::path(out).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, error);
    return out;
}

}  // namespace zq::platform
