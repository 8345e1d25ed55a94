#pragma once
// Game paths on the Linux file system.
//
// Inside the game, paths keep their Windows form: '\' as separator and any letter case. At the
// file-system boundary resolvePath() turns such a path into the Linux path of the same file: '\'
// becomes '/', and every component is matched against the directory listing without regard to
// ASCII case (an exact match wins). Components that do not exist yet keep the case given, so new
// files and folders are created with the name the game asked for.
//
// Paths that come from outside (data files, scripts, the network, the command line) go through
// resolveInRoot(), which keeps them inside a root folder.

#include <string>
#include <string_view>

namespace zq::platform {

// True for '\' and '/'.
bool isPathSeparator(char c);

// The Linux path of a game path. Absolute paths ("/x", "\x") stay absolute, relative ones stay
// relative to the working directory. Empty components and "." are dropped; ".." is kept.
std::string resolvePath(std::string_view gamePath);

// Resolves a path from outside inside root (itself a trusted path). Refused (false, out untouched):
// absolute paths, drive letters ("c:"), and ".." that would leave the root. On success out is
// the resolved Linux path below the resolved root.
bool resolveInRoot(std::string_view root, std::string_view path, std::string& out);

// Windows wildcard match of a single name, ASCII case ignored: '*' matches any run of characters,
// '?' one character. "*.*" matches every name; a pattern ending in '.' matches only names without
// a dot ("*." lists names without an extension); "name.*" also matches "name".
bool matchWildcard(std::string_view pattern, std::string_view name);

// Game form of a Linux path: '/' becomes '\'.
std::string toGamePath(std::string_view linuxPath);

}  // namespace zq::platform
