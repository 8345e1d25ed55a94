/*
 * Passes thread, process, memory, sleep and registry calls to the platform layer. Most of them
 * forward their arguments unchanged; startThread adds the stack size, and readRegistryValue checks
 * its arguments and copies the value into the caller's buffer.
 */
#include "zqgen_lib/system.h"

#include "platform/process.h"
#include "platform/registry.h"
#include "platform/thread.h"

#include <cstring>

namespace zq {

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

bool readRegistryValue(const char* key, const char* valueName, char* buffer, size_t size)
{
    if (!key || !valueName || !buffer || size == 0)
        return false;
    std::string value;
    if (!platform::readRegistryValue(key, valueName, value))
        return false;
    // The zero byte needs room too: a value of 7 characters needs a size of 8. A value that does
    // not fit is refused whole, and the buffer stays untouched.
    if (value.size() + 1 > size)
        return false;
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    return true;
}

}  // namespace zq
