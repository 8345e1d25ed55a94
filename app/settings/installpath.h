#pragma once
// The install path kept in the registry store: stored once, from the executable's folder, unless
// a developer build lies beside the executable.

#include <string>

namespace zq {

// The files whose presence beside the executable marks a developer build (folder first).
inline constexpr const char* kDeveloperMarkerFormats[] = {"%s\\Debug.exe", "%s\\Brimel_fast.exe"};

// True when one of the marker files in the folder opens for reading.
bool IsDeveloperBuildFolder(const std::string& executableFolder);

// Stores the folder as the install path when none is stored yet and the folder holds no developer
// build; true when it stored it.
bool StoreInstallPathFrom(const std::string& executableFolder);

}  // namespace zq
