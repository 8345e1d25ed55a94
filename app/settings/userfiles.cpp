// Files of the game folder that the game also writes: the write-root copy first.
#include "app/settings/userfiles.h"

#include "platform/files/files.h"
#include "platform/files/userfolders.h"

namespace zq {

namespace {

// Chooses between two places for one file: the copy below the write root and the original in the
// current directory. Reads prefer the copy, and the first write creates it from the original.
bool isFile(const std::string& path)
{
    platform::FileInfo info;
    return platform::getFileInfo(path, info) && !info.isDirectory;
}

std::string gameFolderPath(const char* gamePath)
{
    return platform::currentDirectory() + "\\" + gamePath;
}

}  // namespace

std::string UserFileReadPath(const char* gamePath)
{
    const std::string written = platform::writeRoot() + "/" + gamePath;
    if (isFile(written))
        return written;
    return gameFolderPath(gamePath);
}

std::string UserFileWritePath(const char* gamePath)
{
    return platform::writePath(gamePath);
}

std::string UserFileCopyForWrite(const char* gamePath)
{
    const std::string target = UserFileWritePath(gamePath);
    // An existing copy is returned untouched; copying again would wipe out settings written
    // earlier.
    if (target.empty() || isFile(target))
        return target;
    const std::string original = gameFolderPath(gamePath);
    // Without an original there is nothing to copy, and the write starts a new file. The full
    // paths are compared so that a file is not copied onto itself.
    if (isFile(original) && platform::fullPath(original) != platform::fullPath(target) &&
        !platform::copyFile(original, target))
        return {};
    return target;
}

}  // namespace zq
