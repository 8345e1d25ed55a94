#pragma once
// Helpers the two compile passes share.

#include <string>

namespace zq {

class CScriptClasses;
class CScriptCommandSet;
class CScriptLine;
class CScript;

// The variable-definition compiler: "<class> name, name2 ..." (also a function parameter "<class>
// &name" or "<class> name[]"). Appends the type name, the class index and one string per declared
// name to the line. False with an error text when a name is refused; false without one when the
// first word is not a class.
bool scriptCompileVarDef(const char* text, CScriptLine* line, CScriptClasses* classes, CScriptCommandSet* commands);

// Replaces every identifier outside string literals that names a define by the define's value,
// once. False when the result would not fit the compiler's statement buffer.
bool scriptSubstituteDefines(const std::string& text, CScript* script, std::string& result);

// A declared name without a leading "&" and a trailing "[]".
std::string scriptBareVarName(const std::string& declared);

// Completes the class whose block has just closed: the newest "class" line names it, the variable
// definitions of its block give the members. Adds the class and its array class, both marked as
// declared in script text. False when the name is already a class.
bool scriptCompleteClassDefinition(CScript* script);

}  // namespace zq
