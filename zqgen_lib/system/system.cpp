// Threads, processes, the desktop shell and the install's stored values over the platform layer.

#include "zqgen_lib/system/system.h"

#include "zqgen_lib/diagnostics/log.h"

#include "platform/files/registry.h"
#include "platform/files/userfolders.h"
#include "platform/process/process.h"
#include "platform/threads/thread.h"

#include <cstring>

namespace zq {

// Wraps platform calls for threads, processes, the shell and stored values, so that callers deal
// with the zq functions alone. The thread and process functions forward directly, with startThread
// adding the stack size. The others adapt the result: the data folder is limited in length, shell
// errors are logged and reduced to -1, and registry text is copied into a caller's buffer.
uint32_t startThread(ThreadFunction function, void* argument)
{
    return platform::startThread(function, argument, platform::kThreadStackSize);
}

int32_t runProcess(const std::vector<std::string>& argv, bool wait)
{
    return platform::runProcess(argv, wait);
}

bool processExists(int32_t processId)
{
    return platform::processExists(processId);
}

uint64_t getProcessMemory(int32_t processId)
{
    return platform::processMemory(processId);
}

void sleepMilliseconds(uint32_t milliseconds)
{
    platform::sleepMs(milliseconds);
}

_string getAppDataFolder()
{
    constexpr size_t kMaxLength = 4095;
    std::string folder = platform::userDataHome();
    // A longer path is cut to its first 4095 characters without any error being reported.
    if (folder.size() > kMaxLength)
        folder.resize(kMaxLength);
    return _string(folder.c_str());
}

int32_t shellOpen(const char* path)
{
    // A null path becomes an empty string, which also keeps the %s in the log call valid.
    const std::string target = path ? path : "";
    const int32_t result = platform::shellOpen(target);
    if (result == 0)
        return 0;
    // The platform's result code appears only in the log; the caller just gets -1.
    logError("ShellExecute '%s' failed with: %d", target.c_str(), int(result));
    return -1;
}

bool readRegistryValue(const char* key, const char* valueName, char* buffer, size_t size)
{
    if (!key || !valueName || !buffer || size == 0)
        return false;
    std::string value;
    if (!platform::readRegistryValue(key, valueName, value))
        return false;
    // Tested before copying, so a value that is too long leaves the buffer unchanged instead of
    // being cut. A buffer of 8 takes at most 7 characters.
    if (value.size() + 1 > size)
        return false;
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    return true;
}

}  // namespace zq
