// The list of playable levels: found below "Levels", named by their settings files, sorted.
#include "app/menu/levellist.h"

#include "zqgen_lib/io/gamenames.h"
#include "platform/files/files.h"
#include "platform/files/ini.h"
#include "zqgen_lib/diagnostics/dbglog.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace zq {

// Fills two parallel tables in which the same index holds one level's path and display name.
// LoadLevelList walks a folder and calls itself for sub-folders, with one running count passed by
// reference; addLevel filters each file and either appends it or notes in g_leftOut why it was
// refused. SortLevelList then moves the entries of both tables together. The tables own their
// strings, which are freed when a slot is filled again or by ClearLevelList.
char* g_levelPaths[kMaxLevels] = {};
char* g_levelNames[kMaxLevels] = {};
int32_t g_levelCount = 0;

namespace {

std::vector<std::string> g_leftOut;

constexpr size_t kLevelsPrefixLength = 7;  // "Levels\"
constexpr size_t kExtensionLength = 4;     // ".ini"

char* copyText(const std::string& text)
{
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// The slot must be null or hold a string from copyText. Freeing the old one lets a new scan start
// at count 0 over a filled table.
void setEntry(char*& slot, const std::string& text)
{
    delete[] slot;
    slot = copyText(text);
}

// The casts keep bytes above 127 from reaching tolower as negative values. Equal texts stop at
// their shared terminator with 0, and a text that is the beginning of another sorts before it.
int compareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb || !ca)
            return ca - cb;
    }
}

void addLevel(const std::string& folder, const std::string& fileName, int32_t& count)
{
    if (count >= kMaxLevels) {
        dbgLog("[levels] more than %d levels; '%s\\%s' is left out\n", int(kMaxLevels), folder.c_str(),
               fileName.c_str());
        g_leftOut.push_back(folder + "\\" + fileName + ": more than " + std::to_string(kMaxLevels) + " levels");
        return;
    }
    const std::string full = folder + "\\" + fileName;
    // "Levels\campaign\m1.ini" loses its first 7 characters here and its last 4 below, leaving
    // "campaign\m1". The cut counts characters only, so the folder has to start with "Levels\".
    std::string stored = full.size() > kLevelsPrefixLength ? full.substr(kLevelsPrefixLength) : std::string();
    if (stored.empty() || stored[0] == '_')
        return;
    stored.resize(stored.size() > kExtensionLength ? stored.size() - kExtensionLength : 0);
    if (!isSafeGameName(stored.c_str(), true)) {
        dbgLog("[levels] '%s' is left out: level names hold letters, digits, '_' and '-' only\n", full.c_str());
        g_leftOut.push_back(full + ": level names hold letters, digits, '_' and '-' only");
        return;
    }
    char name[256] = {};
    platform::iniGetString("Levels\\" + stored + ".ini", "General", "Name", "", name, sizeof name);
    setEntry(g_levelPaths[count], stored);
    setEntry(g_levelNames[count], name);
    ++count;
}

}  // namespace

void LoadLevelList(const char* folder, int32_t& count)
{
    std::string dir = folder ? folder : "";
    while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/'))
        dir.pop_back();

    std::vector<platform::DirEntry> entries;
    platform::listDirectory(dir, "*.ini", entries);
    for (const platform::DirEntry& entry : entries) {
        if (!entry.isDirectory)
            addLevel(dir, entry.name, count);
    }

    platform::listDirectory(dir, "*.", entries);
    for (const platform::DirEntry& entry : entries) {
        // Skipping names with a leading dot also keeps out "." and "..", which would make the
        // recursion endless.
        if (!entry.isDirectory || entry.name[0] == '.' || entry.name[0] == '_')
            continue;
        LoadLevelList((dir + "\\" + entry.name).c_str(), count);
    }
    // Nested calls set the count and sort as well; that does no harm, as the next level still goes
    // behind the sorted entries, and the outermost call finishes last.
    g_levelCount = count;
    SortLevelList(count);
}

void SortLevelList(int32_t count)
{
    // An insertion sort that moves only pointers. The strict comparison leaves entries with equal
    // paths in their order.
    for (int32_t i = 1; i < count; ++i) {
        char* path = g_levelPaths[i];
        char* name = g_levelNames[i];
        int32_t j = i - 1;
        while (j >= 0 && compareNoCase(g_levelPaths[j], path) > 0) {
            g_levelPaths[j + 1] = g_levelPaths[j];
            g_levelNames[j + 1] = g_levelNames[j];
            --j;
        }
        g_levelPaths[j + 1] = path;
        g_levelNames[j + 1] = name;
    }
}

void ClearLevelList()
{
    // Goes over the whole table, because a shorter rescan can leave strings beyond g_levelCount.
    for (int32_t i = 0; i < kMaxLevels; ++i) {
        delete[] g_levelPaths[i];
        delete[] g_levelNames[i];
        g_levelPaths[i] = g_levelNames[i] = nullptr;
    }
    g_levelCount = 0;
    g_leftOut.clear();
}

const std::vector<std::string>& LevelsLeftOut()
{
    return g_leftOut;
}

std::string LevelsLeftOutText()
{
    if (g_leftOut.empty())
        return {};
    std::string text = "These levels are not in the list:\n";
    for (const std::string& line : g_leftOut)
        text += line + "\n";
    return text;
}

}  // namespace zq
