#pragma once
// The source form of the script language: cutting a code part's text into statements, and the
// lexical helpers the compiler shares (blanks, string literals, parentheses, names, literals).
//
// A statement ends at the first "{", "}" or ";" outside a string literal and outside a comment;
// "{" and "}" are statements of their own; a directive ("#...") ends at the end of its line.

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

// Results of scriptReadStatement.
enum : int32_t {
    SCRIPT_STATEMENT_TAKEN = 1,
    SCRIPT_STATEMENT_END = 2,
    SCRIPT_STATEMENT_BREAK_IN_STRING = 3,
    SCRIPT_STATEMENT_TOO_LONG = 4
};

// Longest statement the reader takes, and the working size of the compiler's statement buffers.
constexpr size_t SCRIPT_MAX_STATEMENT = 4000;
constexpr size_t SCRIPT_STATEMENT_BUFFER = 4096;

// Placeholder for a blank inside a string literal while a statement is compiled.
constexpr char SCRIPT_BLANK_PLACEHOLDER = static_cast<char>(255);

// The keywords of the language, one a line, for the syntax word file of a text editor.
extern const char* const kScriptKeywordList;

// Skips blanks, line ends, ";" and comments; the next statement's first character or the end.
const char* scriptStatementStart(const char* pos);
// Reads the statement at pos into statement (comments removed) and sets next to where the
// following statement starts. Answers one of the SCRIPT_STATEMENT_ results; nothing is copied for
// SCRIPT_STATEMENT_END and SCRIPT_STATEMENT_TOO_LONG.
int32_t scriptReadStatement(const char* pos, std::string& statement, const char*& next);
// The number of line feeds in [from, to).
int32_t scriptCountLines(const char* from, const char* to);

// Blank, tab, carriage return or line feed.
inline bool scriptIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
std::string scriptTrim(const std::string& text);
// A letter or underscore followed by letters, digits and underscores.
bool scriptIsIdentifier(const std::string& text);
bool scriptIsNameChar(char c);
// Per character: true inside a string literal (the quotes included). A double quote after a
// backslash neither opens nor closes a literal.
std::vector<bool> scriptStringMask(const std::string& text);
// The position of the ")" that closes the "(" at open (outside strings); npos when none.
size_t scriptMatchingParen(const std::string& text, size_t open);
// Cuts text at the commas outside strings, parentheses and brackets; each piece trimmed. An empty
// text gives no pieces.
std::vector<std::string> scriptSplitList(const std::string& text);
// Decimal, hexadecimal and float literals.
bool scriptParseLiteral(const std::string& text, int32_t& intValue, float& floatValue, bool& isFloat);
// The text with placeholders turned back into blanks (for messages).
std::string scriptShownText(const std::string& text);

}  // namespace zq
