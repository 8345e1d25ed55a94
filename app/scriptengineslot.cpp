/*
 * Keeps the records of a script engine without running a script: a load looks for the file and
 * notes its path, compile checks that a path is noted and logs it, and start notes the label.
 * loadFile tries the plain name first, then the include folders in the order they were added, with
 * the scrambled name as second choice at each place. compile fails until loadFile or setDirectCode
 * has filled m_loadedPath, which reset empties again while include folders and defines stay.
 */
#include "app/scriptengineslot.h"

#include "platform/files.h"
#include "platform/path.h"
#include "zqgen_lib/dbglog.h"

#include <cctype>
#include <cstring>

namespace zq {

namespace {

bool equalNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        // tolower is defined only for unsigned char values and EOF, so a negative char must be
        // cast first.
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    }
    // At least one text has ended here, so equality means both have: "ab" against "abc" compares
    // the terminator with 'c' and fails.
    return *a == *b;
}

// The scrambled name of a script file: ".script" becomes ".scry".
std::string scrambledName(const std::string& file)
{
    constexpr const char* kEnding = ".script";
    const size_t n = std::strlen(kEnding);
    // The length is tested first, as the subtraction would wrap for a shorter name. The empty
    // result tells loadFile that there is no scrambled form to try.
    if (file.size() < n || !equalNoCase(file.c_str() + file.size() - n, kEnding))
        return {};
    return file.substr(0, file.size() - n) + ".scry";
}

// True when the game path names a readable file inside the working folder.
bool existsInGameFolder(const std::string& path)
{
    std::string resolved;
    if (!platform::resolveInRoot(platform::currentDirectory(), path, resolved))
        return false;
    return platform::canOpenFile(resolved, false);
}

}  // namespace

CScriptEngineSlot::CScriptEngineSlot(const char* name) : m_name(name ? name : "")
{
}

void CScriptEngineSlot::reset()
{
    m_loadedPath.clear();
    m_lastError.clear();
    m_startedLabels.clear();
}

void CScriptEngineSlot::addIncludeFolder(const char* folder)
{
    if (folder && folder[0])
        m_includeFolders.emplace_back(folder);
}

void CScriptEngineSlot::define(const char* name, const char* value)
{
    // Names match in any letter case, so redefining "Debug" as "DEBUG" replaces the value and
    // keeps the first spelling.
    for (auto& entry : m_defines) {
        if (equalNoCase(entry.first.c_str(), name)) {
            entry.second = value;
            return;
        }
    }
    m_defines.emplace_back(name, value);
}

const char* CScriptEngineSlot::getDefine(const char* name) const
{
    for (const auto& entry : m_defines) {
        if (equalNoCase(entry.first.c_str(), name))
            return entry.second.c_str();
    }
    // A pointer returned from the loop leads into the stored string, so a later define can
    // invalidate it.
    return nullptr;
}

bool CScriptEngineSlot::loadFile(const char* file)
{
    const std::string name = file ? file : "";
    std::vector<std::string> candidates{name};
    for (const std::string& folder : m_includeFolders)
        candidates.push_back(folder + "\\" + name);
    for (const std::string& candidate : candidates) {
        if (existsInGameFolder(candidate)) {
            m_loadedPath = candidate;
            return true;
        }
        const std::string scrambled = scrambledName(candidate);
        if (!scrambled.empty() && existsInGameFolder(scrambled)) {
            m_loadedPath = scrambled;
            return true;
        }
    }
    m_lastError = "File: " + name + " not found...";
    return false;
}

void CScriptEngineSlot::setDirectCode(const char*)
{
    m_loadedPath = "<direct>";
}

bool CScriptEngineSlot::compile()
{
    if (m_loadedPath.empty()) {
        m_lastError = "nothing loaded to compile...";
        return false;
    }
    dbgLog("[script] %s: '%s' is loaded; compiling and running scripts is not part of this build yet\n",
           m_name.c_str(), m_loadedPath.c_str());
    return true;
}

bool CScriptEngineSlot::start(const char* label)
{
    m_startedLabels.emplace_back(label ? label : "");
    return true;
}

bool CScriptEngineSlot::process(int)
{
    return true;
}

ShellScripts& shellScripts()
{
    static ShellScripts scripts;
    return scripts;
}

}  // namespace zq
