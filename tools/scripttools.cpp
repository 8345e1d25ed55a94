/*
 * Converts script files to and from their scrambled form and carries out guarded deletions. A
 * folder walk passes each matching path to a callback, which converts that one file and records a
 * failure in the shared Walk, so one bad file does not stop the rest. Each conversion reads the
 * whole source into memory, writes the target beside it and leaves the report and the optional
 * deletion of the source to finishFile. The deletion steps first test the folders leading to the
 * entry for symbolic links, and the dated one also compares write times.
 */
#include "tools/scripttools.h"

#include "platform/files/files.h"
#include "platform/process/console.h"
#include "zqgen_lib/io/crypter.h"
#include "zqgen_lib/io/filesystem.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace zq {

namespace {

constexpr const char* kScriptFolders[] = {"scripts", "levels"};

void print(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// The input path with its last `cut` characters replaced by `ending`.
std::string replaceEnding(const char* path, size_t cut, const char* ending)
{
    // For "levels/a.script" with cut 6 this keeps "levels/a." and appends "scry". A path no longer
    // than cut is replaced entirely by the ending, which avoids an unsigned underflow in the
    // length.
    const size_t length = std::strlen(path);
    std::string out(path, length > cut ? length - cut : 0);
    out.append(ending);
    return out;
}

bool readWholeFile(const char* path, std::string& bytes)
{
    FILE* file = platform::openFile(path, "rb");
    if (!file)
        return false;
    bytes.clear();
    char block[16384];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0)
        bytes.append(block, n);
    // A read of zero bytes means either end of file or an error, so the stream is asked which
    // before it is closed.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

bool writeWholeFile(const char* path, const std::string& bytes)
{
    platform::ReplacingFile out;
    FILE* file = out.create(path);
    if (!file)
        return false;
    // An empty script skips fwrite but still reaches commit, so it counts as written. A short
    // write returns before commit.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        return false;
    return out.commit();
}

// Ends the progress line begun by the caller and passes the outcome on. The source is deleted only
// past the check of written, so a failed conversion keeps it.
bool finishFile(const char* path, bool written, bool deleteSource)
{
    if (!written) {
        print("failed.\n");
        return false;
    }
    print("ok ");
    if (deleteSource) {
        deleteFile(path);
        print(" & deleted");
    }
    print(".\n");
    return true;
}

// What a folder walk of the scrambler hands to each file, and what it learns.
struct Walk {
    bool deleteSources = false;
    // Callbacks only ever clear this flag, so one failure anywhere in the walk decides the final
    // result.
    bool allDone = true;
};

void scrambleCallback(const char* path, void* user)
{
    Walk& walk = *static_cast<Walk*>(user);
    if (!scrambleScriptFile(path, walk.deleteSources))
        walk.allDone = false;
}

void unscrambleCallback(const char* path, void* user)
{
    Walk& walk = *static_cast<Walk*>(user);
    if (!unscrambleScriptFile(path, walk.deleteSources))
        walk.allDone = false;
}

// Asks whether to go on; true for Y or y, false for N, n or the end of the input.
bool askToProceed()
{
    print("This will generate crypted scripts, and delete the originals, do you want to proceed [Y/N] ?");
    for (;;) {
        const int key = platform::readConsoleKey();
        if (key == 'Y' || key == 'y') {
            print("\n");
            return true;
        }
        // A negative key counts as no; otherwise the loop would keep asking an input that has
        // ended. Other keys are ignored without a new prompt.
        if (key == 'N' || key == 'n' || key < 0) {
            print("\n");
            return false;
        }
    }
}

bool twoDigits(const char* text, int& value)
{
    if (!std::isdigit(static_cast<unsigned char>(text[0])) || !std::isdigit(static_cast<unsigned char>(text[1])))
        return false;
    value = (text[0] - '0') * 10 + (text[1] - '0');
    return true;
}

// True when a folder on the way to the entry is a symbolic link: the deletion steps never reach
// through one.
bool linkOnTheWay(const char* path)
{
    const std::string text = path ? path : "";
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' && text[i] != '/')
            continue;
        platform::FileInfo info;
        // Tests each leading folder: "a/b/c.txt" checks "a" and "a/b", but not the last entry
        // itself. A separator at index 0 has no folder name before it and is passed over.
        if (i > 0 && platform::getFileInfo(text.substr(0, i), info) && info.isSymlink)
            return true;
    }
    return false;
}

}  // namespace

bool ScriptCrypter(bool deleteSources)
{
    print("\n[SCRY] script scrambler\n==========================\n\n");
    if (deleteSources && !askToProceed())
        return true;
    Walk walk;
    walk.deleteSources = deleteSources;
    for (const char* folder : kScriptFolders)
        findFiles(folder, "*.script", scrambleCallback, &walk, kFindRecursive | kFindFilesOnly);
    return walk.allDone;
}

bool ScriptDecrypter()
{
    print("\n[SCRY] script unscrambler\n============================\n\n");
    Walk walk;
    for (const char* folder : kScriptFolders)
        findFiles(folder, "*.scry", unscrambleCallback, &walk, kFindRecursive | kFindFilesOnly);
    return walk.allDone;
}

bool scrambleScriptFile(const char* path, bool deleteSource)
{
    std::string text;
    const bool opened = readWholeFile(path, text);
    std::printf("%s  ... ", path);
    if (!opened)
        return finishFile(path, false, deleteSource);
    // Cutting the six letters of "script" leaves the dot in place for the new ending.
    const std::string target = replaceEnding(path, 6, "scry");
    const bool written = CCrypter().writeFile(target.c_str(), text.data(), int32_t(text.size()));
    return finishFile(path, written, deleteSource);
}

bool unscrambleScriptFile(const char* path, bool deleteSource)
{
    std::string bytes;
    const bool opened = readWholeFile(path, bytes);
    std::printf("%s  ... ", path);
    if (!opened)
        return finishFile(path, false, deleteSource);
    // The header is skipped unexamined; six bytes or fewer give an empty script.
    std::string text;
    if (bytes.size() > size_t(CCrypter::kHeaderLength))
        text = bytes.substr(size_t(CCrypter::kHeaderLength));
    // Works in place on the text behind the header, so the length stays the same.
    CCrypter().unscramble(text.data(), int32_t(text.size()));
    const std::string target = replaceEnding(path, 4, "script");
    return finishFile(path, writeWholeFile(target.c_str(), text), deleteSource);
}

void toolDeleteFile(const char* path)
{
    std::printf("deleting %s ...\n", path);
    std::fflush(stdout);
    if (linkOnTheWay(path))
        return;
    clearReadOnly(path);
    deleteFile(path);
}

bool parseDeltaDate(const char* date, uint64_t& fileTime)
{
    // Ten characters cover the highest index read below, 9. The separators at positions 4 and 7
    // are not examined.
    if (!date || std::strlen(date) < 10)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(date[i])))
            return false;
    }
    const int year = std::atoi(std::string(date, 4).c_str());
    int month = 0;
    int day = 0;
    if (!twoDigits(date + 5, month) || !twoDigits(date + 8, day))
        return false;
    if (year < 1601 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    // The tm fields count years from 1900 and months from 0, so "2024-03-05" becomes 124, 2 and 5
    // with the time left at midnight. The negative tm_isdst lets mktime work out whether daylight
    // saving time applies on that day.
    std::tm start {};
    start.tm_year = year - 1900;
    start.tm_mon = month - 1;
    start.tm_mday = day;
    start.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&start);
    if (seconds == std::time_t(-1))
        return false;
    fileTime = platform::unixToFileTime(int64_t(seconds), 0);
    return true;
}

void toolDeleteFileIfOlder(const char* path, const char* date)
{
    uint64_t limit = 0;
    if (!parseDeltaDate(date, limit))
        return;
    platform::FileInfo info;
    if (linkOnTheWay(path) || !platform::getFileInfo(path, info) || info.isDirectory)
        return;
    // Both values are Windows file times. A file written exactly at the start of the day is kept.
    if (info.lastWrite >= limit)
        return;
    std::printf("deleting %s ...\n", path);
    std::fflush(stdout);
    deleteFile(path);
}

void toolDeleteDir(const char* path)
{
    std::printf("deleting dir %s ...\n", path);
    std::fflush(stdout);
    if (!linkOnTheWay(path))
        deleteDirectory(path);
}

}  // namespace zq
