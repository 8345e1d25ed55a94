#pragma once
// Reading script sources for CScript::loadFile.

#include <string>

namespace zq {

// Confines every script source read (files, includes, their ".scry" twins) to a folder: paths are
// resolved inside it, and absolute paths or ".." that would leave it are not found. Empty (the
// default) reads any path. The game sets its game folder before it loads its first script.
void scriptSetSourceRoot(std::string root);
const std::string& scriptSourceRoot();

// Reads the file at a game path (backslashes, any case) as text ("\r\n" read as "\n");
// false when it cannot be opened.
bool scriptReadSourceFile(const std::string& gamePath, std::string& text);
// Reads a scrambled ".scry" file: its 6-byte header is skipped unchecked, the rest unscrambled.
bool scriptReadScrambledFile(const std::string& gamePath, std::string& text);

}  // namespace zq
