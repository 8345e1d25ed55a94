#pragma once
// The syntax word file of the script language for a programmer's text editor.

namespace zq {

// Writes the file (replacing an existing one): the language's comment, string, delimiter and
// indentation rules, the keywords, the command names and the class names. Nothing happens when
// the file cannot be opened. Returns whether it was written.
bool WriteSyntaxWordFile(const char* path);

}  // namespace zq
