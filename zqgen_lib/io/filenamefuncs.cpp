// CFileNameFuncs: file names, extensions, base names and folders of game paths.

#include "zqgen_lib/io/filenamefuncs.h"

#include <cstring>

namespace zq {

namespace {

// Cuts game paths at their last backslash or last dot, working on the characters alone without
// touching the disk. The functions that return a pointer point into the caller's path or at a
// constant empty text, while those that fill a buffer go through copyCut, which always terminates
// the result and reports a cut.
bool copyCut(const char* text, size_t length, char* buffer, int32_t bufferSize)
{
    if (!buffer || bufferSize <= 0)
        return false;
    const size_t room = size_t(bufferSize) - 1;
    const size_t kept = length < room ? length : room;
    std::memcpy(buffer, text, kept);
    buffer[kept] = 0;
    return kept == length;
}

}  // namespace

CFileNameFuncs::~CFileNameFuncs() = default;

const char* CFileNameFuncs::getFileName(const char* path)
{
    if (!path)
        return "";
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

const char* CFileNameFuncs::getExtension(const char* name)
{
    if (!name)
        return "";
    const char* dot = std::strrchr(name, '.');
    return dot ? dot : "";
}

bool CFileNameFuncs::setExtensionScry(char* name, int32_t bufferSize)
{
    if (!name || bufferSize <= 0)
        return false;
    const char* dot = std::strrchr(name, '.');
    const size_t keep = dot ? size_t(dot - name) + 1 : std::strlen(name);
    // The 5 is "scry" plus its zero. For "a.txt" keep is 2, so 7 bytes are needed.
    if (keep + 5 > size_t(bufferSize))
        return false;
    std::memcpy(name + keep, "scry", 5);
    return true;
}

bool CFileNameFuncs::getBaseName(const char* path, char* buffer, int32_t bufferSize)
{
    const char* name = getFileName(path);
    // Searching only the file name keeps dots in folder names out of it: "v1.2\npc.old.txt" gives
    // "npc.old".
    const char* dot = std::strrchr(name, '.');
    const size_t length = dot ? size_t(dot - name) : std::strlen(name);
    return copyCut(name, length, buffer, bufferSize);
}

bool CFileNameFuncs::getFolder(const char* path, char* buffer, int32_t bufferSize)
{
    const char* p = path ? path : "";
    const char* slash = std::strrchr(p, '\\');
    return copyCut(p, slash ? size_t(slash - p) : 0, buffer, bufferSize);
}

}  // namespace zq
