// Game paths resolved to Linux paths without regard to case, kept inside a root, and wildcard
// matching.
#include "platform/files/path.h"

#include "platform/files/textcase.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace zq::platform {

namespace {

// Translates game paths into Linux paths and matches names against wildcards. A path is split into
// components, which are then looked up on disk from left to right, each in the folder resolved so
// far. resolvePath leaves ".." in the result, while resolveInRoot cancels it out before any lookup
// and refuses a path that climbs too far. The components are views into the caller's string, which
// must outlive them.
std::vector<std::string_view> splitComponents(std::string_view path)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !isPathSeparator(path[i]))
            continue;
        std::string_view part = path.substr(start, i - start);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        start = i + 1;
    }
    return parts;
}

// lstat looks at the entry itself, so a symbolic link counts as existing even when its target does
// not.
bool existsNoFollow(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The entry of folder whose name equals name without regard to case; the smallest such name when
// several do, so the answer does not depend on the order of the listing.
bool findNoCase(const std::string& folder, std::string_view name, std::string& found)
{
    // An empty folder stands for the working directory, as a relative path starts with an empty
    // base. A folder that cannot be listed counts as having no match.
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return false;
    bool any = false;
    while (dirent* entry = readdir(dir)) {
        std::string_view entryName = entry->d_name;
        if (!equalsNoCase(entryName, name))
            continue;
        // Names compare by byte value, so "DATA" wins over "data". The name is copied because the
        // entry is valid only until the next readdir.
        if (!any || entryName < std::string_view(found)) {
            found.assign(entryName);
            any = true;
        }
    }
    closedir(dir);
    return any;
}

// An empty base must not gain a '/', which would make a relative path absolute; a base of "/" must
// not gain a second one.
std::string joinLinux(const std::string& base, std::string_view name)
{
    if (base.empty())
        return std::string(name);
    if (base.back() == '/')
        return base + std::string(name);
    return base + '/' + std::string(name);
}

// Resolves components one by one below base (a Linux path, "" for the working directory).
std::string resolveComponents(std::string base, const std::vector<std::string_view>& parts)
{
    bool missing = false;
    for (std::string_view part : parts) {
        // ".." is appended without a lookup, and below a missing component there is nothing to
        // list. With "Data/Maps" on disk, "data\maps\New\a.txt" becomes "Data/Maps/New/a.txt".
        if (missing || part == "..") {
            base = joinLinux(base, part);
            continue;
        }
        std::string exact = joinLinux(base, part);
        if (existsNoFollow(exact)) {
            base = std::move(exact);
            continue;
        }
        std::string found;
        if (findNoCase(base, part, found)) {
            base = joinLinux(base, found);
            continue;
        }
        // Nothing of that name: this and the following components are new, with the case given.
        missing = true;
        base = std::move(exact);
    }
    return base;
}

bool hasDriveLetter(std::string_view path)
{
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
}

// Matches without recursion by remembering the latest '*' and where its run ends in the name. On a
// mismatch that run grows by one character and matching resumes after the star. For "*ab" and
// "aab", 'b' fails against the second 'a', the run grows to one character, and "ab" then matches
// the rest.
bool matchPlain(std::string_view pattern, std::string_view name)
{
    size_t p = 0;
    size_t n = 0;
    size_t starP = std::string_view::npos;
    size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
            continue;
        }
        if (p < pattern.size() && (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
            ++p;
            ++n;
            continue;
        }
        if (starP == std::string_view::npos)
            return false;
        p = starP + 1;
        n = ++starN;
    }
    // The name is used up, so what is left of the pattern may only be stars, which match nothing.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}  // namespace

bool isPathSeparator(char c)
{
    return c == '\\' || c == '/';
}

std::string resolvePath(std::string_view gamePath)
{
    if (gamePath.empty())
        return std::string();
    const bool absolute = isPathSeparator(gamePath.front());
    std::string resolved = resolveComponents(absolute ? "/" : "", splitComponents(gamePath));
    // Nothing is left of a path such as "/" or ".", so the starting folder itself is named.
    if (resolved.empty())
        return absolute ? "/" : ".";
    return resolved;
}

bool resolveInRoot(std::string_view root, std::string_view path, std::string& out)
{
    // Tested before splitting, which drops empty components and would make "\x" look like the
    // relative "x".
    if (!path.empty() && isPathSeparator(path.front()))
        return false;
    if (hasDriveLetter(path))
        return false;
    std::vector<std::string_view> kept;
    for (std::string_view part : splitComponents(path)) {
        if (part != "..") {
            kept.push_back(part);
            continue;
        }
        // ".." with nothing left to cancel would climb above root: "a\..\b" leaves "b", but
        // "a\..\..\b" is refused.
        if (kept.empty())
            return false;
        kept.pop_back();
    }
    std::string base = resolvePath(root);
    out = kept.empty() ? base : resolveComponents(base, kept);
    return true;
}

bool matchWildcard(std::string_view pattern, std::string_view name)
{
    // The pattern is tried as it stands, then without ".*". Thus "*.*" fails on "readme" as
    // written, but the remaining "*" matches it.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*") {
        if (matchPlain(pattern, name))
            return true;
        return matchWildcard(pattern.substr(0, pattern.size() - 2), name);
    }
    if (!pattern.empty() && pattern.back() == '.') {
        if (name.find('.') != std::string_view::npos)
            return false;
        // The dots are removed because the name has none to match them: "*." becomes "*", which
        // accepts "readme".
        while (!pattern.empty() && pattern.back() == '.')
            pattern.remove_suffix(1);
        return matchPlain(pattern, name);
    }
    return matchPlain(pattern, name);
}

std::string toGamePath(std::string_view linuxPath)
{
    std::string out(linuxPath);
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

}  // namespace zq::platform
