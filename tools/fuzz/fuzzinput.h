#pragma once
// What the fuzz targets share: quiet logs, the input as a file of this process for readers that
// take a path (removed when the process ends), the scratch folder as the working folder for
// readers of game paths, and the sample game folder for targets that make seeds from its files.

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
// process ends. It lies in memory (/dev/shm) where there is such a folder: readers that write
// flush their files to the disk, which would take most of each input's time.
inline const std::string& scratchFolder()
{
    static const std::string* folder = [] {
        std::error_code error;
        const std::filesystem::path parent = std::filesystem::is_directory("/dev/shm", error)
                                                 ? std::filesystem::path("/dev/shm")
                                                 : std::filesystem::temp_directory_path();
        std::string pattern = (parent / "zq-fuzz-XXXXXX").string();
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

// While it lives, the scratch folder is the working folder (readers of game paths resolve them
// there); the folder it found is the working folder again afterwards, as the replay test runs
// every target in one process.
class InScratchFolder {
public:
    InScratchFolder()
    {
        std::error_code error;
        m_previous = std::filesystem::current_path(error);
        std::filesystem::current_path(scratchFolder(), error);
    }
    ~InScratchFolder()
    {
        std::error_code error;
        if (!m_previous.empty())
            std::filesystem::current_path(m_previous, error);
    }
    InScratchFolder(const InScratchFolder&) = delete;
    InScratchFolder& operator=(const InScratchFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

// The sample game folder the seed writer was given (empty outside it): ZqFuzzWriteSeeds may make
// seeds from its files.
inline std::string& seedGameFolder()
{
    static std::string folder;
    return folder;
}

// A whole file; empty when it cannot be read.
inline std::string readFileBytes(const std::filesystem::path& path)
{
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

// Writes a seed file into the seed folder.
inline void writeSeed(const char* folder, const std::string& name, const std::string& bytes)
{
    if (FILE* file = std::fopen((std::filesystem::path(folder) / name).c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

}  // namespace zq::fuzz
