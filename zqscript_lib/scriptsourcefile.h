#pragma once
// Reading script sources for CScript::loadFile.

#include <string>

namespace zq {

// Reads the file at a game path (backslashes, any case) as text ("\r\n" read as "\n");
// false when it cannot be opened.
bool scriptReadSourceFile(const std::string& gamePath, std::string& text);
// Reads a scrambled ".scry" file: its 6-byte header is skipped unchecked, the rest unscrambled.
bool scriptReadScrambledFile(const std::string& gamePath, std::string& text);

}  // namespace zq
