// The registry stand-in: a small text file of keys and values in the user's config folder.
#include "platform/files/registry.h"

#include "platform/files/files.h"
#include "platform/files/textcase.h"
#include "platform/files/userfolders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace zq::platform {

namespace {

// Stores named values as "name=value" lines under "[key]" headers, with the file itself as the
// state: nothing is cached between calls. A read scans the lines for the first match; a write
// loads all lines, replaces or inserts one, and hands the whole text to replaceFileContents. Both
// use the same line parsers, so they agree on what counts as a section or an entry. The free
// functions at the end forward to one process-wide store under g_storeMutex, and the store then
// takes its own m_mutex, so locks are taken in that order.
constexpr const char* kFileName = "registry.cfg";

bool hasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// The result is a view into the caller's text and must not outlive it. A '\r' is dropped at the
// end but not at the front.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string> readLines(const std::string& path)
{
    std::vector<std::string> lines;
    // A file that does not open yields no lines, just as an empty one does, so read finds nothing
    // and write starts from an empty list.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Binary mode keeps the '\r' of a CRLF file, and getline removes just the '\n'. Dropping
        // it here means that a rewrite saves such a file with plain '\n' endings.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The section name of a "[key]" line.
bool sectionOf(std::string_view line, std::string_view& section)
{
    line = trim(line);
    // The size test comes first because front and back need a character and size() - 2 must not
    // wrap around. "[]" passes and gives an empty section name.
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return false;
    section = trim(line.substr(1, line.size() - 2));
    return true;
}

// The name and value of a "name=value" line.
bool entryOf(std::string_view line, std::string_view& name, std::string_view& value)
{
    const std::string_view trimmed = trim(line);
    if (trimmed.empty() || trimmed.front() == '#' || trimmed.front() == ';')
        return false;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    name = trim(line.substr(0, equals));
    // The split is at the first '=', and the value keeps its spaces while the name loses them: "
    // path = a=b" gives the name "path" and the value " a=b".
    value = line.substr(equals + 1);
    if (!value.empty() && value.back() == '\r')
        value.remove_suffix(1);
    return true;
}

bool makeFolders(const std::string& filePath)
{
    const size_t slash = filePath.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return true;
    const std::string folder = filePath.substr(0, slash);
    // Makes each parent in turn, since mkdir creates one level. For "/a/b/registry.cfg" it makes
    // "/a", then "/a/b"; starting at 1 skips the leading slash, which would give an empty part.
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/')
            continue;
        const std::string part = folder.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool writeLines(const std::string& path, const std::vector<std::string>& lines)
{
    if (!makeFolders(path))
        return false;
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    return replaceFileContents(path, text);
}

std::mutex g_storeMutex;
std::unique_ptr<RegistryStore> g_store;

// The caller must hold g_storeMutex, both for the creation on first use and for as long as it uses
// the reference, because setRegistryFolder replaces the store.
RegistryStore& processStore()
{
    if (!g_store)
        g_store = std::make_unique<RegistryStore>(RegistryStore::defaultFilePath());
    return *g_store;
}

}  // namespace

RegistryStore::RegistryStore(std::string filePath)
    : m_filePath(std::move(filePath))
{
}

bool RegistryStore::read(std::string_view key, std::string_view name, std::string& value) const
{
    std::lock_guard lock(m_mutex);
    if (m_filePath.empty())
        return false;
    bool inKey = false;
    for (const std::string& line : readLines(m_filePath)) {
        std::string_view section;
        if (sectionOf(line, section)) {
            // Set afresh at each section line, so a key whose section appears twice is searched in
            // both places, and lines above the first section belong to no key.
            inKey = equalsNoCase(section, trim(key));
            continue;
        }
        std::string_view entryName;
        std::string_view entryValue;
        if (inKey && entryOf(line, entryName, entryValue) && equalsNoCase(entryName, trim(name))) {
            value.assign(entryValue);
            return true;
        }
    }
    return false;
}

bool RegistryStore::write(std::string_view key, std::string_view name, std::string_view value)
{
    key = trim(key);
    name = trim(name);
    if (key.empty() || name.empty() || hasLineBreak(key) || hasLineBreak(name) || hasLineBreak(value))
        return false;
    // An '=' in the name would move the split: the name "a=b" with the value "1" would read back
    // as "a" with "b=1".
    if (key.find(']') != std::string_view::npos || name.find('=') != std::string_view::npos)
        return false;
    // The line of a name that begins as a comment or a section does not read back as a value.
    if (name.front() == '#' || name.front() == ';' || name.front() == '[')
        return false;

    // Held from loading the lines to replacing the file, so that two writes through this store
    // cannot overwrite each other's change.
    std::lock_guard lock(m_mutex);
    if (m_filePath.empty())
        return false;
    std::vector<std::string> lines = readLines(m_filePath);
    const std::string entry = std::string(name) + "=" + std::string(value);

    bool inKey = false;
    size_t keyEnd = lines.size();  // where a new value of an existing key goes
    bool keyFound = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view section;
        if (sectionOf(lines[i], section)) {
            // Stops after the first section of this key. An entry inserted there comes before any
            // later repeat of the section, so read finds it first.
            if (inKey)
                break;
            inKey = equalsNoCase(section, key);
            if (inKey) {
                keyFound = true;
                keyEnd = i + 1;
            }
            continue;
        }
        if (!inKey)
            continue;
        std::string_view entryName;
        std::string_view entryValue;
        if (entryOf(lines[i], entryName, entryValue) && equalsNoCase(entryName, name)) {
            lines[i] = entry;
            return writeLines(m_filePath, lines);
        }
        // Blank lines do not move the insertion point. With "[a]", "x=1", "", "[b]" it goes from 1
        // to 2 and stays there, so the new entry lands before the blank line that separates the
        // sections.
        if (!trim(lines[i]).empty())
            keyEnd = i + 1;
    }
    if (keyFound) {
        lines.insert(lines.begin() + std::ptrdiff_t(keyEnd), entry);
    } else {
        std::string section = "[";
        section.append(key);
        section.push_back(']');
        lines.push_back(std::move(section));
        lines.push_back(entry);
    }
    return writeLines(m_filePath, lines);
}

std::string RegistryStore::defaultFilePath()
{
    const std::string home = userConfigHome();
    // A store with an empty path refuses reads and writes without touching a file.
    if (home.empty())
        return {};
    return home + "/" + kGameFolderName + "/" + kFileName;
}

bool readRegistryValue(std::string_view key, std::string_view name, std::string& value)
{
    std::lock_guard lock(g_storeMutex);
    return processStore().read(key, name, value);
}

bool writeRegistryValue(std::string_view key, std::string_view name, std::string_view value)
{
    std::lock_guard lock(g_storeMutex);
    return processStore().write(key, name, value);
}

void setRegistryFolder(const std::string& folder)
{
    std::lock_guard lock(g_storeMutex);
    if (folder.empty())
        g_store = std::make_unique<RegistryStore>(RegistryStore::defaultFilePath());
    else
        g_store = std::make_unique<RegistryStore>(folder + "/" + kFileName);
}

}  // namespace zq::platform
