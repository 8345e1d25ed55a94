#pragma once
// What the fuzz targets share: quiet logs, and the input as a file of this process for readers
// that take a path (removed when the process ends).

#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/diagnostics/log.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace zq::fuzz {

inline void quietLogs()
{
    static const bool once = [] {
        setLogOutputHook([](const char*) {});
        setSeverityLogHook([](const char*) {});
        _exception::setHandler([](const _string&, bool) {});
        return true;
    }();
    (void)once;
}

// A folder of this process for the files a target needs, removed with its contents when the
// process ends.
inline const std::string& scratchFolder()
{
    static const std::string* folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "zq-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        auto* made = new std::string(pattern);  // kept past static destruction for the handler
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchFolder(), ignored);
        });
        return made;
    }();
    return *folder;
}

// The input written to "<scratch folder>/input<suffix>"; empty when it cannot be written.
inline std::string inputFile(const uint8_t* data, size_t size, const char* suffix)
{
    const std::string path = scratchFolder() + "/input" + suffix;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return {};
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written ? path : std::string{};
}

}  // namespace zq::fuzz
