// The file type: its read and write roots and path resolution.

#include "zqscript_lib/values/scriptvarfile.h"

#include <string>

#include "platform/files/path.h"
#include "platform/files/userfolders.h"
#include "zqgen_lib/io/filesystem.h"

namespace zq {

namespace {

// Roots set by setRoots(); without them the game folder (the working directory) is read and the
// platform's write root (the user data folder, or the game folder in portable mode) written.
struct FileRoots {
    bool overridden = false;
    std::string read;
    std::string write;
};

FileRoots& roots()
{
    static FileRoots value;
    return value;
}

std::string readRoot()
{
    return roots().overridden ? roots().read : std::string(".");
}

std::string writeRoot()
{
    return roots().overridden ? roots().write : platform::writeRoot();
}

}  // namespace

void CScriptVarFile::setRoots(const std::string& readRoot, const std::string& writeRoot)
{
    FileRoots& value = roots();
    value.overridden = true;
    value.read = readRoot;
    value.write = writeRoot;
}

void CScriptVarFile::resetRoots()
{
    roots() = FileRoots{};
}

bool CScriptVarFile::resolveForWrite(const char* path, std::string& out)
{
    return path && *path && platform::resolveInRoot(writeRoot(), path, out);
}

bool CScriptVarFile::resolveForRead(const char* path, std::string& out)
{
    if (!path || !*path)
        return false;
    std::string written;
    if (platform::resolveInRoot(writeRoot(), path, written) && fileExists(written.c_str())) {
        out = written;
        return true;
    }
    return platform::resolveInRoot(readRoot(), path, out);
}

}  // namespace zq
