// The file-system helpers: files and folders, attributes, copies and moves, path names, file times
// and file searches.

#include "zqgen_lib/io/filesystem.h"

#include "platform/files/files.h"
#include "platform/files/path.h"

#include <cstring>
#include <string>
#include <vector>

namespace zq {

namespace {

// Offers file and folder operations on game paths by checking for null and handing the work to the
// platform layer, turning its answers into plain results. The search function is the one with real
// logic: it lists a folder, calls back for each match, then descends into subfolders. Deleting a
// folder tree is built on that search, with a callback that itself searches and deletes the
// folders it meets.
constexpr size_t kMaxFolderLength = 1023;

std::string joinPath(const std::string& folder, const std::string& name)
{
    // "%s\\%s"; an empty folder is the working directory.
    if (folder.empty())
        return name;
    return folder + '\\' + name;
}

bool isFolder(const char* name)
{
    platform::FileInfo info;
    return name && platform::getFileInfo(name, info) && info.isDirectory;
}

void deleteEntry(const char* path, void* user)
{
    clearReadOnly(path);
    if (isFolder(path)) {
        // A folder must be emptied before it can be removed, so its contents go through this same
        // callback first. Results are ignored here, and one entry that cannot be deleted does not
        // stop the others.
        findFiles(path, "*.*", deleteEntry, user, kFindRecursive);
        platform::removeDirectory(path);
        return;
    }
    platform::deleteFile(path);
}

}  // namespace

bool setCurrentDir(const char* path)
{
    return path && platform::setCurrentDir(path);
}

bool createDirectory(const char* path)
{
    return path && platform::createDirectory(path);
}

uint32_t getFileAttributes(const char* name)
{
    platform::FileInfo info;
    // A missing file and an ordinary file without flags both give 0; use fileExists() to tell them
    // apart.
    if (!name || !platform::getFileInfo(name, info))
        return 0;
    uint32_t flags = 0;
    if (info.hidden)
        flags |= kFileAttrHidden;
    if (info.system)
        flags |= kFileAttrSystem;
    if (info.readOnly)
        flags |= kFileAttrReadOnly;
    if (info.isDirectory)
        flags |= kFileAttrDirectory;
    return flags;
}

bool setFileAttributes(const char* name, uint32_t flags)
{
    if (!name)
        return false;
    bool ok = true;
    const bool hidden = (flags & kFileAttrHidden) != 0;
    const bool system = (flags & kFileAttrSystem) != 0;
    if (hidden || system)
        ok = platform::addHiddenSystem(name, hidden, system);
    // The call stands left of && so that read-only is still applied when the hidden or system step
    // failed. With no flags set, nothing is touched and the result is true.
    if (flags & kFileAttrReadOnly)
        ok = platform::setReadOnly(name, true) && ok;
    return ok;
}

bool clearReadOnly(const char* name)
{
    return name && platform::setReadOnly(name, false);
}

int32_t getFileLength(const char* name)
{
    if (!name)
        return 0;
    FILE* f = platform::openFile(name, "rb");
    if (!f)
        return 0;
    const int64_t size = platform::openFileSize(f);
    fclose(f);
    // A file above 2,147,483,647 bytes reports 0, just like a missing or empty one.
    if (size < 0 || size > INT32_MAX)
        return 0;
    return int32_t(size);
}

bool fileExists(const char* name)
{
    return name && platform::canOpenFile(name, false);
}

bool isWritable(const char* name)
{
    return name && platform::canOpenFile(name, true);
}

bool copyFile(const char* from, const char* to)
{
    return from && to && platform::copyFile(from, to);
}

bool moveFile(const char* from, const char* to)
{
    return from && to && platform::moveFile(from, to);
}

bool deleteFile(const char* name)
{
    return name && platform::deleteFile(name);
}

_string getModuleDir()
{
    return _string(platform::toGamePath(platform::executableDirectory()).c_str());
}

_string getCurrentDir()
{
    return _string(platform::toGamePath(platform::currentDirectory()).c_str());
}

_string getFullPath(const char* name)
{
    if (!name)
        return _string("");
    std::string full = platform::toGamePath(platform::fullPath(name));
    if (full.size() > kMaxFolderLength)
        full.resize(kMaxFolderLength);
    return _string(full.c_str());
}

_string getTempName()
{
    return _string(platform::toGamePath(platform::makeTempFile("")).c_str());
}

uint64_t getFileTime(const char* name)
{
    platform::FileInfo info;
    if (!name || !platform::canOpenFile(name, false) || !platform::getFileInfo(name, info))
        return 0;
    return info.lastWrite;
}

bool fileTimeChanged(const char* name, uint64_t time)
{
    // An unreadable file has time 0, so a file deleted since the stored time counts as changed,
    // while one that was missing then and still is does not.
    return getFileTime(name) != time;
}

void findFiles(const char* folder, const char* pattern, FindFilesCallback callback, void* user, int32_t flags)
{
    if (!callback || !pattern)
        return;
    std::string dir = folder ? folder : "";
    if (dir.size() > kMaxFolderLength)
        dir.resize(kMaxFolderLength);
    while (!dir.empty() && platform::isPathSeparator(dir.back()))
        dir.pop_back();

    std::string mask = pattern;
    const size_t slash = mask.find_last_of("\\/");
    if (slash != std::string::npos) {
        // Folder "data" with pattern "npc\*.txt" becomes folder "data\npc" and mask "*.txt".
        dir = joinPath(dir, mask.substr(0, slash));
        mask = mask.substr(slash + 1);
    }

    const bool folders = (flags & kFindFoldersOnly) != 0;
    const bool files = (flags & kFindFilesOnly) != 0;
    const bool foldersOnly = folders && !files;
    const bool filesOnly = files && !folders;

    std::vector<platform::DirEntry> entries;
    // The listing is complete before the first callback runs, so a callback may delete the entries
    // it is given.
    platform::listDirectory(dir.empty() ? "." : dir, mask, entries);
    for (const platform::DirEntry& entry : entries) {
        if (entry.name == "." || entry.name == "..")
            continue;
        if ((foldersOnly && !entry.isDirectory) || (filesOnly && entry.isDirectory))
            continue;
        callback(joinPath(dir, entry.name).c_str(), user);
    }

    // All matches of this folder are reported before any subfolder is entered. The files-only
    // filter does not apply to the descent, and subfolders need not match the mask.
    if (!(flags & kFindRecursive))
        return;
    // Subfolders are found with "%s\\*.", that is names without a dot.
    platform::listDirectory(dir.empty() ? "." : dir, "*.", entries);
    for (const platform::DirEntry& entry : entries) {
        if (!entry.isDirectory || entry.name == "." || entry.name == "..")
            continue;
        // Passes the bare mask, not the pattern, because the pattern's folder part is already in
        // dir and would otherwise be added again at each level.
        findFiles(joinPath(dir, entry.name).c_str(), mask.c_str(), callback, user, flags);
    }
}

bool deleteDirectory(const char* folder)
{
    if (!isFolder(folder))
        return false;
    clearReadOnly(folder);
    findFiles(folder, "*.*", deleteEntry, nullptr, kFindRecursive);
    // Only removing the top folder decides the result; failures inside are not reported one by
    // one.
    return platform::removeDirectory(folder);
}

}  // namespace zq
