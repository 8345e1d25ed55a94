#pragma once
// Reading script sources for CScript::loadFile: the whole file as text ("\r\n" read as "\n"),
// and the unscrambling of ".scry" files.

#include <cstddef>
#include <string>

namespace zq {

// Reads the file at a game path (backslashes, any case) into text; false when it cannot be opened.
bool scriptReadSourceFile(const std::string& gamePath, std::string& text);
// Unscrambles the content bytes of a ".scry" file (after its 6-byte header) in place.
void scriptUnscramble(char* bytes, size_t count);

}  // namespace zq
