// Storing the install path in the registry store.
#include "app/settings/installpath.h"

#include "platform/files/files.h"
#include "platform/files/registry.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/system/genwindowsfuncs.h"

#include <cstdio>

namespace zq {

bool IsDeveloperBuildFolder(const std::string& executableFolder)
{
    for (const char* format : kDeveloperMarkerFormats) {
        char path[4096];
        std::snprintf(path, sizeof path, format, executableFolder.c_str());
        if (FILE* file = platform::openFile(path, "rb")) {
            std::fclose(file);
            return true;
        }
    }
    return false;
}

bool StoreInstallPathFrom(const std::string& executableFolder)
{
    if (CGenWindowsFuncs::getInstallPath().text()[0])
        return false;
    if (executableFolder.empty() || IsDeveloperBuildFolder(executableFolder))
        return false;
    // A store that cannot be written is no reason to stop the start-up.
    if (!platform::writeRegistryValue(CGenWindowsFuncs::kInstallKey, CGenWindowsFuncs::kInstallValue,
                                      executableFolder)) {
        dbgLog("[start] install path not stored\n");
        return false;
    }
    return true;
}

}  // namespace zq
