// The "string" methods and text commands.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "zqscript_lib/program/scriptcommandargs.h"
#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/program/scriptline.h"
#include "zqscript_lib/program/scriptparam.h"
#include "zqscript_lib/program/scriptparamvar.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/support/scriptnames.h"
#include "zqscript_lib/values/scriptvarstring.h"

namespace zq {

namespace {

// Used when a script gives no separators. The help texts of the token commands spell out the same
// default, so they have to change together with it.
constexpr const char* kDefaultSeparators = " \n\t";

// Gives null when there is no receiver or when the referenced variable is not a string. Commands
// that change the text test for this; those that only read mostly pass the result to textOf.
CScriptVarString* stringOf(CScriptVar* receiver)
{
    if (!receiver)
        return nullptr;
    // A string is its own referenced variable: the common receiver needs no virtual call.
    if (&typeid(*receiver) == &typeid(CScriptVarString))
        return static_cast<CScriptVarString*>(receiver);
    return scriptVarAs<CScriptVarString>(receiver->getReferencedVar());
}

// Turns both a missing variable and a variable without text into "", so that callers can use
// strlen, strtol and the like without a null test.
const char* textOf(const CScriptVarString* var)
{
    return var && var->getText() ? var->getText() : "";
}

// Checks only the first operand, since the values after the format may vary in number and type. A
// call with no operand gets the same error as one with a wrong type.
bool checkFormatCall(CScript* script, CScriptLine* call)
{
    CScriptParam* first = call->getParam(0);
    bool isText = first && strcmp(first->getTypeName(), "string") == 0;
    // An operand whose own type name is not "string" may still be a variable of that type, which
    // only the script's compile-time variables can tell. Without them the operand is rejected.
    if (first && !isText && script && script->compileVars)
        isText = scriptParamMatchesType(first, script->compileVars, &script->classes, "string");
    if (!isText)
        call->setError("first parameter (string) expected...");
    return isText;
}

// "create" and "append": the formatted text of the call.
int formatPrologue(CScript* script, CScriptLine* call, int16_t op)
{
    // The check is done here because a fixed type list cannot describe an open number of values.
    // It answers in the prologue's convention, 0 for accepted and -1 for refused, so callers treat
    // both paths alike.
    if (op == SCRIPT_OP_CHECK)
        return checkFormatCall(script, call) ? 0 : -1;
    return scriptCommandPrologue("(strFormat[,value ...])", {}, script, call, op);
}

// Used by both the token count and getToken. With the same text and separators the two therefore
// agree: the valid token numbers run from 0 to the count minus 1.
std::vector<_string> piecesOf(const char* text, CScriptParam* separators)
{
    std::vector<_string> pieces;
    _string(text).split(separators ? scriptParamText(separators) : kDefaultSeparators, pieces, true);
    return pieces;
}

// Replaces the receiver's text. Unless it is empty, the format goes through scriptFormatParams
// even when it is the only operand, in contrast to append.
bool cmdCreate(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = formatPrologue(script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarString* var = stringOf(receiver);
    if (!var || call->getParamCount() < 1)
        return false;
    const char* format = scriptParamText(call->getParam(0));
    // The result is built apart from the variable and stored last. A failed format thus leaves the
    // old text in place, and the string may be among its own values, as in s.create("%s!", s).
    std::string text;
    // An empty format skips the formatting, leaves text empty and so clears the variable.
    if (*format && !scriptFormatParams(format, call, 1, text))
        return false;
    var->setText(text.c_str(), text.size());
    call->setResult(0);
    return true;
}

// Adds to the receiver's text. A lone operand is not formatted, so append("50%") adds exactly
// these three characters; once values follow, the first operand is a format.
bool cmdAppend(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = formatPrologue(script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarString* var = stringOf(receiver);
    if (!var || call->getParamCount() < 1)
        return false;
    // Set early because an empty format returns just below, as a success that leaves the text
    // unchanged.
    call->setResult(0);
    const char* format = scriptParamText(call->getParam(0));
    if (!*format)
        return true;
    std::string piece;
    if (call->getParamCount() == 1)
        piece = format;  // a format alone is taken as it is
    else if (!scriptFormatParams(format, call, 1, piece))
        return false;
    var->appendText(piece.data(), piece.size());
    return true;
}

// Counts bytes up to the first zero byte, not characters of a multibyte encoding. A receiver that
// is no string has length 0.
bool cmdLength(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(static_cast<int32_t>(strlen(textOf(stringOf(receiver)))));
    return true;
}

bool cmdAt(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(index)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const char* text = textOf(stringOf(receiver));
    const int32_t index = call->getParam(0)->getValue();
    const int32_t length = static_cast<int32_t>(strlen(text));
    // An index outside the text gives 0 instead of an error. The cast to signed char fixes the
    // sign whatever the platform's plain char is: byte 0xE4 gives -28.
    call->setResult(index >= 0 && index < length ? static_cast<int32_t>(static_cast<signed char>(text[index])) : 0);
    return true;
}

// Answers 1 for a match and 0 otherwise, not an ordering like strcmp. Case is ignored unless the
// second operand is non-zero.
bool cmdCompare(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(
        "(string[,bCaseSensitive=false])\t// whole: s.compare(\"abc\"), prefix: s.compare(\"ab*\")",
        {"string", "string,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarString* var = stringOf(receiver);
    call->setResult(0);
    // A variable that has no text matches nothing, not even an empty pattern.
    if (!var || !var->getText())
        return true;
    const char* pattern = scriptParamText(call->getParam(0));
    const bool caseSensitive = call->getParamCount() >= 2 && call->getParam(1)->getValue() != 0;
    const size_t patternLength = strlen(pattern);
    const char* text = var->getText();
    bool equal;
    // Only a star in the last place is special; "a*b" is compared literally. For "ab*" n is 2, so
    // "abc" and "ab" match, while "a" already fails the length test.
    if (patternLength > 0 && pattern[patternLength - 1] == '*') {
        const size_t n = patternLength - 1;
        equal = strlen(text) >= n &&
                (caseSensitive ? strncmp(text, pattern, n) == 0 : scriptNameEqualsN(text, pattern, n));
    } else {
        equal = caseSensitive ? strcmp(text, pattern) == 0 : scriptNameEquals(text, pattern);
    }
    call->setResult(equal ? 1 : 0);
    return true;
}

// Registered as both getWordCount and getTokenCount. Without an operand, piecesOf falls back on
// the default separators.
bool cmdTokenCount(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("([strSeps=\" \\n\\t\"])", {"", "string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(static_cast<int32_t>(piecesOf(textOf(stringOf(receiver)), call->getParam(0)).size()));
    return true;
}

bool cmdGetSubString(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    // Static because the result refers to text that must still exist after this function has
    // returned. The one object serves all receivers.
    static CScriptResultText result;
    const int state = scriptCommandPrologue("(int iFrom[, int iLen])", {"*", "*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const std::string text = textOf(stringOf(receiver));
    const int32_t from = call->getParam(0)->getValue();
    const int32_t length = static_cast<int32_t>(text.size());
    // Without a length the whole text length is taken, and substr clips it at the end: "hello"
    // from 3 asks for 5 characters and gets "lo". A start outside the text or a count of 0 or less
    // gives an empty string.
    int32_t count = call->getParamCount() >= 2 ? call->getParam(1)->getValue() : length;
    std::string piece;
    if (from >= 0 && from < length && count > 0)
        piece = text.substr(static_cast<size_t>(from), static_cast<size_t>(count));
    call->setResult(result.set(piece));
    return true;
}

bool cmdGetToken(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    static CScriptResultText result;
    const int state = scriptCommandPrologue("(sTokenNr[,strSeps=\" \\n\\t\"])", {"*", "*,string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t number = call->getParam(0)->getValue();
    const std::vector<_string> pieces = piecesOf(textOf(stringOf(receiver)), call->getParam(1));
    // Token numbers start at 0: number 1 of "a b c" is "b". A number out of range yields setNone()
    // rather than an empty text set as a token.
    if (number < 0 || number >= static_cast<int32_t>(pieces.size()))
        call->setResult(result.setNone());
    else
        call->setResult(result.set(pieces[static_cast<size_t>(number)].text()));
    return true;
}

bool cmdGetLong(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    // strtol skips leading blanks and stops at the first character that does not fit: "12ab" gives
    // 12, and text without a leading number gives 0.
    const long value = strtol(textOf(stringOf(receiver)), nullptr, 10);
    // Where long has 64 bits, strtol can return more than a script value holds. The clamp makes
    // "3000000000" give 2147483647, the same as on platforms with a 32-bit long.
    call->setResult(value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value));
    return true;
}

// The only string method that sets a float result; its table row must keep floatResult true to
// match.
bool cmdGetFloat(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setFloatResult(static_cast<float>(strtod(textOf(stringOf(receiver)), nullptr)));
    return true;
}

// Changes the variable in place and returns 0, not the trimmed text. Blanks inside the text stay:
// "  a b\r\n" becomes "a b".
bool cmdTrim(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarString* var = stringOf(receiver);
    call->setResult(0);
    if (!var || !var->getText())
        return true;
    // A copy, so that nothing below depends on the variable's own storage while setText replaces
    // it.
    const std::string text = var->getText();
    const char* blanks = "\r\n \t";
    const size_t begin = text.find_first_not_of(blanks);
    const size_t end = text.find_last_not_of(blanks);
    // For text made up of blanks alone both searches return npos. Without this case, substr would
    // be given npos as its start and throw.
    const std::string trimmed = begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
    var->setText(trimmed.c_str(), trimmed.size());
    return true;
}

// Shares its treatment of a missing string with isFloat: the test is then made on an empty text.
bool cmdIsNumber(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(
        "()\t\t\t\t// true, is string contents are a a number (non-float, but also signed)", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(_string(textOf(stringOf(receiver))).isInteger() ? 1 : 0);
    return true;
}

bool cmdIsFloat(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(
        "()\t\t\t\t// true, is string contents are a valid float number (also signed)", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(_string(textOf(stringOf(receiver))).isFloat() ? 1 : 0);
    return true;
}

// Needs no receiver, so it is registered under its full name "string::getdoublequote" instead of
// as a method. It lets a script obtain a quote character without writing one in a literal.
bool cmdGetDoubleQuote(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    static CScriptResultText result;
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(result.set("\""));
    return true;
}

}  // namespace

bool CScriptVarString::registerCommands(CScriptCommandSet* commands)
{
    struct Method {
        const char* name;
        ScriptCommandCallback callback;
        // Has to agree with the callback: true for one that uses setFloatResult, false for those
        // that use setResult.
        bool floatResult;
    };
    static const Method methods[] = {
        {"create", cmdCreate, false},         {"append", cmdAppend, false},
        {"length", cmdLength, false},         {"at", cmdAt, false},
        {"compare", cmdCompare, false},       {"getWordCount", cmdTokenCount, false},
        {"getTokenCount", cmdTokenCount, false}, {"getSubString", cmdGetSubString, false},
        {"getToken", cmdGetToken, false},     {"getLong", cmdGetLong, false},
        {"getFloat", cmdGetFloat, true},      {"trim", cmdTrim, false},
        {"isNumber", cmdIsNumber, false},     {"isFloat", cmdIsFloat, false},
    };
    CScriptVarString prototype;
    bool ok = true;
    // Every row is tried, as the call comes before && ok. The same order in the return statement
    // adds the last command even after a failure.
    for (const Method& method : methods)
        ok = scriptAddMethod(method.name, &prototype, commands, method.callback, method.floatResult, true) && ok;
    return commands->add("string::getdoublequote", cmdGetDoubleQuote, false) && ok;
}

}  // namespace zq
