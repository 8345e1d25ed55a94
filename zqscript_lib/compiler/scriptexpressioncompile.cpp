// Compiling expression text into a CScriptParamExpression, the recognition and checking of calls,
// and the operand factory. A text from outside is rewritten once; its operands, however deeply
// nested, are compiled from parts of the rewritten text (see scriptexpressiontext.h).

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "zqscript_lib/compiler/scriptexpressiontext.h"
#include "zqscript_lib/compiler/scriptsource.h"
#include "zqscript_lib/program/scriptparamexpression.h"
#include "zqscript_lib/program/scriptparamscriptline.h"
#include "zqscript_lib/program/scriptparamvar.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/support/scriptnames.h"

namespace zq {

namespace {

// While compiling, the two-character operators are rewritten into one-character forms.
constexpr char IC_MULNEG = 1;
constexpr char IC_DIVNEG = 2;
constexpr char IC_MODNEG = 3;
constexpr char IC_EQ = 4;
constexpr char IC_NE = 5;
constexpr char IC_GE = 6;
constexpr char IC_LE = 7;
constexpr char IC_ADDSET = 8;
constexpr char IC_SUBSET = 9;
constexpr char IC_MULSET = 10;
constexpr char IC_DIVSET = 11;
constexpr char IC_MODSET = 12;
constexpr char IC_ANDSET = 13;
constexpr char IC_ORSET = 14;
constexpr char IC_XORSET = 15;
constexpr char IC_INC = 16;
constexpr char IC_DEC = 17;
constexpr char IC_AND = 18;
constexpr char IC_OR = 19;
constexpr char IC_IN = 20;
constexpr char IC_REF = 21;
constexpr char IC_LAST = 21;

struct Rewrite {
    const char* source;
    char internal;
};

// In this order.
constexpr Rewrite kRewrites[] = {{"*-", IC_MULNEG}, {"/-", IC_DIVNEG}, {"%-", IC_MODNEG}, {"==", IC_EQ},
                                 {"!=", IC_NE},     {">=", IC_GE},     {"<=", IC_LE},     {"+=", IC_ADDSET},
                                 {"-=", IC_SUBSET}, {"*=", IC_MULSET}, {"/=", IC_DIVSET}, {"%=", IC_MODSET},
                                 {"&=", IC_ANDSET}, {"|=", IC_ORSET},  {"^=", IC_XORSET}, {"++", IC_INC},
                                 {"--", IC_DEC},    {"&&", IC_AND},    {"||", IC_OR},     {"..", IC_IN},
                                 {"->", IC_REF}};

// Precedence groups, loosest first.
const char* const kGroups[] = {
    ",",
    "=\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x15",
    "\x12\x13",
    "<>\x04\x05\x06\x07\x14",
    "+-",
    "*/%\x01\x02\x03",
    "&|",
    "\x10\x11",
};

// Per character: the index of the precedence group that holds it, or kNoGroup.
constexpr uint8_t kNoGroup = 0xff;
struct GroupTable {
    uint8_t group[256];
    GroupTable()
    {
        std::fill(std::begin(group), std::end(group), kNoGroup);
        for (size_t g = std::size(kGroups); g-- > 0;) {
            for (const char* c = kGroups[g]; *c; ++c)
                group[static_cast<unsigned char>(*c)] = static_cast<uint8_t>(g);
        }
    }
};
const GroupTable kGroupOf;

struct OperatorName {
    const char* text;
    int32_t code;
};

// A run of group characters (in internal form) and its operator code.
const OperatorName kOperators[] = {
    {"+", SOP_ADD},        {"-", SOP_SUB},        {"*", SOP_MUL},        {"/", SOP_DIV},
    {"%", SOP_MOD},        {"\x01", SOP_MULNEG},  {"\x02", SOP_DIVNEG},  {"\x03", SOP_MODNEG},
    {"\x04", SOP_EQ},      {"\x05", SOP_NE},      {">", SOP_GT},         {"\x06", SOP_GE},
    {"<", SOP_LT},         {"\x07", SOP_LE},      {"=", SOP_ASSIGN},     {"&", SOP_BITAND},
    {"|", SOP_BITOR},      {",", SOP_COMMA},      {"\x08", SOP_ADDSET},  {"\x09", SOP_SUBSET},
    {"\x0a", SOP_MULSET},  {"\x0b", SOP_DIVSET},  {"\x0c", SOP_MODSET},  {"\x0d", SOP_ANDSET},
    {"\x0e", SOP_ORSET},   {"\x0f", SOP_XORSET},  {"\x10", SOP_INC},     {"\x11", SOP_DEC},
    {"\x12", SOP_AND},     {"\x13", SOP_OR},      {"\x14", SOP_IN},      {"\x15", SOP_REF},
};

bool isInternal(char c)
{
    return c >= 1 && c <= IC_LAST;
}

// A table of the characters a predicate accepts, built once: the checks below run for every
// character of every nesting level of an expression.
struct CharTable {
    bool accepts[256] = {};
    CharTable(const char* chars, bool withInternal)
    {
        for (const char* c = chars; *c; ++c)
            accepts[static_cast<unsigned char>(*c)] = true;
        for (int c = 1; withInternal && c <= IC_LAST; ++c)
            accepts[c] = true;
    }
    bool operator()(char c) const { return accepts[static_cast<unsigned char>(c)]; }
};

// The single characters of the operator table, "~" and "!", and the internal forms.
const CharTable isOperatorChar("+-*/%=<>&|^,~!", true);

// Characters next to which blanks are dropped.
const CharTable isBlankEater("+-*/%=<>&|^,~!()[]\"", true);

bool hasQuote(const std::string& text)
{
    return text.find('"') != std::string::npos;
}

// The text in source form again: internal operators written out, placeholders as blanks.
std::string sourceForm(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!isInternal(c)) {
            out += c == SCRIPT_BLANK_PLACEHOLDER ? ' ' : c;
            continue;
        }
        for (const Rewrite& rewrite : kRewrites) {
            if (rewrite.internal == c)
                out += rewrite.source;
        }
        // "++" and "--" carry a dummy operand.
        if ((c == IC_INC || c == IC_DEC) && i + 1 < text.size() && text[i + 1] == '0')
            ++i;
    }
    return out;
}

// True when the pair of characters stands anywhere in the text (strings included).
bool hasPair(const std::string& text, const char* pair)
{
    for (size_t i = text.find(pair[0]); i != std::string::npos && i + 1 < text.size(); i = text.find(pair[0], i + 1)) {
        if (text[i + 1] == pair[1])
            return true;
    }
    return false;
}

// One pass per operator, in table order. A pass never makes a pair another pass looks for, so a
// pair missing from the text skips its pass. Each pass copies the text once.
void rewriteOperators(std::string& text)
{
    std::string out;
    for (const Rewrite& rewrite : kRewrites) {
        if (!hasPair(text, rewrite.source))
            continue;
        out.clear();
        out.reserve(text.size());
        bool inString = false;
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '"' && (out.empty() || out.back() != '\\')) {
                inString = !inString;
                out += c;
                continue;
            }
            if (inString || c != rewrite.source[0] || i + 1 >= text.size() || text[i + 1] != rewrite.source[1]) {
                out += c;
                continue;
            }
            out += rewrite.internal;
            // "++" and "--" keep a dummy operand.
            if (rewrite.internal == IC_INC || rewrite.internal == IC_DEC)
                out += '0';
            ++i;
        }
        text.swap(out);
    }
}

// True when the two characters are an operator pair that the rewriting replaces.
bool isRewrittenPair(char first, char second)
{
    static const CharTable firstOfPair("*/%=!<>+-&|^.", false);
    const auto isThePair = [first, second](const Rewrite& rewrite) {
        return rewrite.source[0] == first && rewrite.source[1] == second;
    };
    return firstOfPair(first) && std::any_of(std::begin(kRewrites), std::end(kRewrites), isThePair);
}

// Trims blanks only: the internal operator forms include the codes of tab and line ends.
std::string trimBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Calls visit(i, inString) for every character with the string state before it, as
// scriptStringMask reads the text (a blank stands inside a literal when the state is open).
template <typename Visit>
void forEachWithStringState(const std::string& text, Visit visit)
{
    bool open = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool before = open;
        if (text[i] == '"' && (i == 0 || text[i - 1] != '\\'))
            open = !open;
        visit(i, before);
    }
}

// Blanks inside string literals become placeholders.
void protectStringBlanks(std::string& text)
{
    if (!hasQuote(text))
        return;
    forEachWithStringState(text, [&text](size_t i, bool inString) {
        if (inString && text[i] == ' ')
            text[i] = SCRIPT_BLANK_PLACEHOLDER;
    });
}

// Drops the blanks (outside strings) that stand next to a character the predicate accepts.
template <typename Pred>
void removeBlanksNextTo(std::string& text, const Pred& pred)
{
    if (text.find(' ') == std::string::npos)
        return;
    std::string out;
    out.reserve(text.size());
    // A run of blanks outside strings waits here until the character after it is known.
    size_t blanks = 0;
    forEachWithStringState(text, [&](size_t i, bool inString) {
        if (text[i] == ' ' && !inString) {
            ++blanks;
            return;
        }
        if (blanks > 0 && !(!out.empty() && pred(out.back())) && !pred(text[i]))
            out.append(blanks, ' ');
        blanks = 0;
        out += text[i];
    });
    if (blanks > 0 && !(!out.empty() && pred(out.back())))
        out.append(blanks, ' ');
    text.swap(out);
}

// A closing quote directly followed by an opening quote: both go, the literals join.
void joinStrings(std::string& text)
{
    if (!hasQuote(text))
        return;
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool quote = c == '"' && (i == 0 || text[i - 1] != '\\');
        if (quote && inString && i + 1 < text.size() && text[i + 1] == '"') {
            ++i;
            continue;
        }
        if (quote)
            inString = !inString;
        out += c;
    }
    text.swap(out);
}

// Parentheses that enclose the whole part, stripped repeatedly.
ScriptTextSpan stripEnclosingParens(ScriptTextSpan text)
{
    while (text.size() >= 2 && text.front() == '(' && text.closeParen(0) == text.size() - 1)
        text = text.sub(1, text.size() - 1);
    return text;
}

// The same for a text from outside. (No blank stands next to a parenthesis any more, so the
// parts need no trimming.)
void stripEnclosingParens(std::string& text)
{
    if (text.size() < 2 || text.front() != '(')
        return;
    const CScriptExpressionText whole(text, nullptr);
    const ScriptTextSpan inner = stripEnclosingParens(ScriptTextSpan(whole));
    if (inner.size() != whole.size())
        text = inner.str();
}

// Walks a part as the operator split and the argument split read it: string literals and what
// parentheses and brackets opened at the top level hold are passed over (a closing one too many
// lets the following ones count again, as it always has); visit(k, depth) sees every other
// character but the brackets themselves.
template <typename Visit>
void walkTopLevel(const ScriptTextSpan& text, Visit visit)
{
    int depth = 0;
    for (int32_t k = 0; k < text.size();) {
        if (text.inString(k)) {
            k = text.skipString(k);
            continue;
        }
        const char c = text[k];
        if ((c == '(' || c == '[') && depth == 0) {
            const int32_t close = text.closeGroup(k);
            if (close < 0)
                return;
            k = close + 1;
            continue;
        }
        if (c == '(' || c == '[')
            ++depth;
        else if (c == ')' || c == ']')
            --depth;
        else
            visit(k, depth);
        ++k;
    }
}

// The positions of the characters the operator split looks at.
std::vector<int32_t> topLevelPositions(const ScriptTextSpan& text)
{
    std::vector<int32_t> positions;
    walkTopLevel(text, [&positions](int32_t k, int) { positions.push_back(k); });
    return positions;
}

// Cuts a part at the commas outside strings, parentheses and brackets; each piece trimmed. An
// empty part gives no pieces.
std::vector<ScriptTextSpan> splitList(const ScriptTextSpan& text)
{
    std::vector<ScriptTextSpan> pieces;
    if (text.trimmed(true).empty())
        return pieces;
    int32_t start = 0;
    walkTopLevel(text, [&](int32_t k, int depth) {
        if (text[k] != ',' || depth != 0)
            return;
        pieces.push_back(text.sub(start, k).trimmed(true));
        start = k + 1;
    });
    pieces.push_back(text.sub(start).trimmed(true));
    return pieces;
}

int32_t operatorCode(const std::string& run)
{
    for (const OperatorName& op : kOperators) {
        if (run == op.text)
            return op.code;
    }
    return -1;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// False when the part cannot be a number or string literal; looks no further than it must.
bool mayBeLiteral(const ScriptTextSpan& text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return true;
    for (int32_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        const bool hexLetter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'x' || c == 'X';
        if (!isDigit(c) && !hexLetter && c != '.' && c != '+' && c != '-')
            return false;
    }
    return true;
}

// A name as scriptIsIdentifier takes it; looks no further than it must.
bool isIdentifier(const ScriptTextSpan& text)
{
    if (text.empty() || isDigit(text.front()))
        return false;
    for (int32_t k = 0; k < text.size(); ++k) {
        if (!scriptIsNameChar(text[k]))
            return false;
    }
    return true;
}

CScriptParam* makeParam(const ScriptTextSpan& source, std::string& error, CScript* script, CScriptVars* scope,
                        bool allowNesting);

// Makes an argument of a call; false with the error set on the expression.
CScriptParam* makeArgument(const ScriptTextSpan& text, CScript* script, CScriptVars* scope, CLastError& target)
{
    std::string error;
    CScriptParam* param = makeParam(text, error, script, scope, true);
    if (param)
        return param;
    if (error.empty())
        target.setError("Error in parameter: '%s'...", sourceForm(text.str()).c_str());
    else
        target.setError("%s", error.c_str());
    return nullptr;
}

bool isClassName(CScript* script, int32_t classIndex, const char* name)
{
    const char* className = script->classes.getName(classIndex);
    return className && scriptNameEquals(className, name);
}

// Checks argument k of a script-function call against the definition's parameter k.
bool checkFunctionArgument(CScriptParam* argument, const ScriptTextSpan& argText, CScriptLine* definition, int32_t k,
                           const char* functionName, CScript* script, CScriptVars* scope, CLastError& target)
{
    CScriptParam* declaredParam = definition->getParam(3 * k + 3);
    const auto* declared = dynamic_cast<CScriptParamString*>(declaredParam);
    const std::string declaredName = declared && declared->getText() ? declared->getText() : "";
    const bool byReference = !declaredName.empty() && declaredName[0] == '&';
    const bool arrayParam = declaredName.find("[]") != std::string::npos;
    const int32_t declaredClass = definition->getParam(3 * k + 2) ? definition->getParam(3 * k + 2)->getValue()
                                                                   : SCRIPT_NONE;
    const bool numberParam = isClassName(script, declaredClass, "int") || isClassName(script, declaredClass, "float");

    bool matches;
    if (strcmp(argument->getTypeName(), "var") != 0) {
        const bool stringArg = strcmp(argument->getTypeName(), "string") == 0;
        const bool stringParam = isClassName(script, declaredClass, "string");
        if (stringArg || stringParam)
            matches = stringArg && stringParam;
        else
            matches = numberParam && !arrayParam;
        if (!matches) {
            target.setError("type of parameter '%s' doesn't match definition for function '%s'...",
                            sourceForm(argText.str()).c_str(), functionName);
            return false;
        }
        if (byReference) {
            target.setError("expected a variable for parameter '%s': call by reference defined in function...",
                            sourceForm(argText.str()).c_str());
            return false;
        }
        return true;
    }

    const ScriptRefClass reached = static_cast<CScriptParamVar*>(argument)->classOfReference(scope);
    const bool native = reached.nativeMember >= 0;
    const bool wholeArray = reached.wholeVar && !native && script->classes.isArrayClass(reached.classIndex);
    const char* reachedName = script->classes.getName(reached.classIndex);
    const char* declaredClassName = script->classes.getName(declaredClass);
    const bool sameClass = !native && reachedName && declaredClassName &&
                           scriptNameEquals(reachedName, declaredClassName);
    if (sameClass) {
        matches = wholeArray == arrayParam;
    } else {
        const bool numberArg = native || (reachedName && (scriptNameEquals(reachedName, "int") ||
                                                          scriptNameEquals(reachedName, "float")));
        matches = !byReference && numberParam && !arrayParam && !wholeArray && numberArg;
    }
    if (!matches) {
        target.setError("type of parameter '%s' doesn't match definition for function '%s'...",
                        sourceForm(argText.str()).c_str(), functionName);
        return false;
    }
    return true;
}

// A number or string literal as an operand (quoted by messages as `shown`, or as the text shown
// with its blanks when null); null for other texts.
CScriptParam* makeLiteral(const std::string& text, const std::string* shown)
{
    int32_t intValue = 0;
    float floatValue = 0.0f;
    bool isFloat = false;
    CScriptParam* literal = nullptr;
    if (scriptParseLiteral(text, intValue, floatValue, isFloat))
        literal = isFloat ? new CScriptParamValue(floatValue) : new CScriptParamValue(intValue);
    else if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        literal = new CScriptParamString(text.substr(1, text.size() - 2).c_str(), true);
    if (literal)
        literal->setSourceText(shown ? shown->c_str() : scriptShownText(text).c_str());
    return literal;
}

// The defines whose values the operand factory is compiling, innermost last. A value that names
// one of them again (itself, or a cycle through other defines) keeps that name as it is, so a
// define like "#define X X+1" fails as an unknown operand instead of recursing without end.
class DefineExpansion {
public:
    static bool active(const std::string& name)
    {
        return std::any_of(names.begin(), names.end(),
                           [&name](const std::string& open) { return scriptNameEquals(open.c_str(), name.c_str()); });
    }
    void enter(const std::string& name)
    {
        names.push_back(name);
        entered = true;
    }
    // Counts a define's value against the text one outermost expansion may produce (a chain of
    // defines that doubles at every level would otherwise take exponential time); false once the
    // expansion outgrows a statement.
    static bool charge(size_t valueLength)
    {
        if (names.empty())
            expanded = 0;
        expanded += valueLength;
        return expanded < SCRIPT_STATEMENT_BUFFER;
    }
    // The define the current expansion started from (or the given name outside any).
    static const std::string& outermost(const std::string& name) { return names.empty() ? name : names.front(); }
    DefineExpansion() = default;
    DefineExpansion(const DefineExpansion&) = delete;
    DefineExpansion& operator=(const DefineExpansion&) = delete;
    ~DefineExpansion()
    {
        if (entered)
            names.pop_back();
    }

private:
    static thread_local std::vector<std::string> names;
    static thread_local size_t expanded;
    bool entered = false;
};

thread_local std::vector<std::string> DefineExpansion::names;
thread_local size_t DefineExpansion::expanded = 0;

// Expressions nest one compile inside another per parenthesis, operator group and define: deeper
// nesting than this is refused instead of running the stack out.
constexpr int32_t kMaxExpressionDepth = 1000;
thread_local int32_t expressionDepth = 0;

// One level of expression nesting while it compiles (also when an error is thrown through it).
struct NestingLevel {
    NestingLevel() { ++expressionDepth; }
    ~NestingLevel() { --expressionDepth; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
};

}  // namespace

namespace {

// A new expression compiled by compile (false: failed), one nesting level deeper.
template <typename Compile>
CScriptParamExpression* compileNested(Compile compile)
{
    auto* expression = new CScriptParamExpression();
    if (expressionDepth >= kMaxExpressionDepth) {
        expression->setError("expression nested more than %d levels deep...", kMaxExpressionDepth);
        return expression;
    }
    const NestingLevel level;
    if (compile(*expression))
        expression->flags |= CScriptParamExpression::EF_COMPILED;
    return expression;
}

}  // namespace

CScriptParamExpression* CScriptParamExpression::compile(const char* text, CScript* script, CScriptVars* scope)
{
    return compileNested([&](CScriptParamExpression& expression) {
        return expression.compileText(text ? text : "", script, scope);
    });
}

CScriptParamExpression* CScriptParamExpression::compile(const ScriptTextSpan& text, CScript* script, CScriptVars* scope)
{
    return compileNested(
        [&](CScriptParamExpression& expression) { return expression.compilePart(text, script, scope); });
}

bool CScriptParamExpression::compileText(const char* source, CScript* script, CScriptVars* scope)
{
    setSourceText(source);
    std::string text(source);
    protectStringBlanks(text);
    text = trimBlanks(text);
    removeBlanksNextTo(text, [](char c) { return c == '(' || c == ')'; });
    stripEnclosingParens(text);
    if (!text.empty() && text[0] == '-')
        text.insert(0, 1, '0');
    rewriteOperators(text);
    removeBlanksNextTo(text, isBlankEater);
    joinStrings(text);

    if (text.find(' ') != std::string::npos) {
        const std::string shown = scriptShownText(source);
        if (shown.size() > 128)
            setError("expression '%.128s...'(>) not valid...", shown.c_str());
        else
            setError("expression '%s' not valid...", shown.c_str());
        return false;
    }
    const CScriptExpressionText rewritten(std::move(text), isRewrittenPair);
    return compileRewritten(ScriptTextSpan(rewritten), script, scope);
}

bool CScriptParamExpression::compilePart(const ScriptTextSpan& text, CScript* script, CScriptVars* scope)
{
    // A part the rewriting would still change (or a text from outside) goes the whole way.
    if (!text.isSettled())
        return compileText(text.str().c_str(), script, scope);
    setSourceText(text.shared());
    ScriptTextSpan part = stripEnclosingParens(text);
    if (!part.empty() && part.front() == '-')
        part.zero = true;
    return compileRewritten(part, script, scope);
}

bool CScriptParamExpression::compileRewritten(const ScriptTextSpan& source, CScript* script, CScriptVars* scope)
{
    ScriptTextSpan text = source;
    while (!text.empty() && text.front() == '!') {
        flags ^= EF_NOT;
        text = stripEnclosingParens(text.sub(1));
    }
    if (!text.empty() && text.front() == '~') {
        flags |= EF_BITNOT;
        text = stripEnclosingParens(text.sub(1));
    }

    if (script) {
        bool isCall = false;
        const bool ok = compileCall(text, script, scope, isCall);
        if (isCall)
            return ok;
    }
    return compileOperators(text, script, scope);
}

bool CScriptParamExpression::compileCall(const ScriptTextSpan& text, CScript* script, CScriptVars* scope, bool& isCall)
{
    isCall = false;
    // A name, then one argument list that closes at the end of the text. A string literal before
    // the list (also inside brackets) makes it none.
    int32_t open = -1;
    int brackets = 0;
    for (int32_t k = 0; k < text.size() && open < 0; ++k) {
        if (text.inString(k))
            return true;
        const char c = text[k];
        if (c == '[' && brackets == 0) {
            const int32_t close = text.closeBracket(k);
            if (close < 0 || text.hasStringIn(k + 1, close))
                return true;
            k = close;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            --brackets;
        } else if (c == '(' && brackets == 0) {
            open = k;
        } else if (brackets == 0 && isOperatorChar(c)) {
            return true;
        }
    }
    if (open <= 0 || text.closeParen(open) != text.size() - 1)
        return true;

    ScriptTextSpan name = text.sub(0, open);
    const std::vector<ScriptTextSpan> args = splitList(text.sub(open + 1, text.size() - 1));
    const bool pfc = name.front() == '@';
    if (pfc)
        name = name.sub(1);
    if (name.empty())
        return true;

    // A method: the part before the last point outside brackets names the receiver.
    CScriptParamVar* receiver = nullptr;
    int32_t point = -1;
    brackets = 0;
    for (int32_t k = 0; k < name.size(); ++k) {
        const char c = name[k];
        if (c == '[' && brackets == 0) {
            const int32_t close = name.closeBracket(k);
            if (close < 0)
                break;
            k = close;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            --brackets;
        } else if (c == '.' && brackets == 0) {
            point = k;
        }
    }
    std::string callName;
    if (point >= 0) {
        const ScriptTextSpan varText = name.sub(0, point);
        receiver = new CScriptParamVar();
        if (!receiver->compile(varText, scope, script)) {
            delete receiver;
            isCall = true;
            setError("error in expression '%s'...", sourceForm(varText.str()).c_str());
            return false;
        }
        const char* className = script->classes.getName(receiver->classOfReference(scope).classIndex);
        callName = std::string(className ? className : "") + "." + name.sub(point + 1).str();
    } else {
        callName = name.str();
    }

    // A script function (or its prototype).
    int32_t definitionLine = receiver ? SCRIPT_NONE : script->labels.find(callName.c_str(), CScriptLabelRow::KIND_FUNCTION);
    int32_t code = SSC_CALLFUNCTION;
    if (!receiver && definitionLine == SCRIPT_NONE) {
        definitionLine = script->labels.find(callName.c_str(), CScriptLabelRow::KIND_PROTOTYPE);
        code = SSC_CALLFUNCTIONPROTOTYPE;
    }
    if (definitionLine != SCRIPT_NONE) {
        isCall = true;
        CScriptLine* definition = script->lines.getLine(definitionLine);
        if (!definition ||
            (definition->commandCode != SSC_FUNCTION && definition->commandCode != SSC_PROTOTYPE)) {
            setError("internal error: label/function error, cannot be maaaan...");
            return false;
        }
        if (definition->getParamCount() != 1 + 3 * static_cast<int32_t>(args.size())) {
            setError("wrong number of arguments for function '%s'...", callName.c_str());
            return false;
        }
        CScriptParamScriptLine* call = pfc ? new CScriptParamPFC() : new CScriptParamScriptLine();
        call->setSourceText(text.shared(sourceForm));
        call->commandCode = code;
        call->addParam(new CScriptParamValue(definitionLine));
        operands.push_back(call);
        for (size_t k = 0; k < args.size(); ++k) {
            CScriptParam* argument = makeArgument(args[k], script, scope, *this);
            if (!argument)
                return false;
            call->addParam(argument);
            if (!checkFunctionArgument(argument, args[k], definition, static_cast<int32_t>(k), callName.c_str(), script,
                                       scope, *this))
                return false;
        }
        call->flags |= CScriptLine::LF_COMPILED;
        call->script = script;
        return true;
    }

    // A command or a method.
    const int32_t command = script->commands.find(callName.c_str());
    if (command == SCRIPT_NONE) {
        delete receiver;
        return true;
    }
    isCall = true;
    const CScriptCommandRow* row = script->commands.getCommand(command);
    auto* call = new CScriptParamScriptLine();
    call->setSourceText(text.shared(sourceForm));
    call->commandCode = command;
    call->receiver = receiver;
    if (row && (row->resultFlags & CScriptCommandRow::RF_FLOAT))
        call->flags |= CScriptLine::LF_FLOAT;
    operands.push_back(call);
    for (const ScriptTextSpan& arg : args) {
        CScriptParam* argument = makeArgument(arg, script, scope, *this);
        if (!argument)
            return false;
        call->addParam(argument);
    }
    if (!row || !row->callback || !row->callback(nullptr, script, call, SCRIPT_OP_CHECK)) {
        setError("%s", call->getError());
        return false;
    }
    call->flags |= CScriptLine::LF_COMPILED;
    call->script = script;
    if (call->isFloatResult())
        flags |= EF_FLOAT | EF_FLOATMATH;
    return true;
}

bool CScriptParamExpression::compileOperators(const ScriptTextSpan& text, CScript* script, CScriptVars* scope)
{
    // The loosest precedence group with an operator at the top level.
    const std::vector<int32_t> positions = topLevelPositions(text);
    uint8_t loosest = kNoGroup;
    for (const int32_t k : positions)
        loosest = std::min(loosest, kGroupOf.group[static_cast<unsigned char>(text[k])]);

    // The operator runs of that group and the pieces between them.
    std::vector<ScriptTextSpan> pieces;
    if (loosest == kNoGroup) {
        pieces.push_back(text);
    } else {
        const auto inGroup = [&](int32_t k) { return kGroupOf.group[static_cast<unsigned char>(text[k])] == loosest; };
        int32_t start = 0;
        size_t v = 0;
        while (v < positions.size()) {
            const int32_t first = positions[v];
            if (!inGroup(first)) {
                ++v;
                continue;
            }
            size_t w = v + 1;
            while (w < positions.size() && positions[w] == positions[w - 1] + 1 && inGroup(positions[w]))
                ++w;
            const int32_t end = positions[w - 1] + 1;
            const std::string run = text.sub(first, end).str();
            const int32_t code = operatorCode(run);
            if (code < 0) {
                const std::string shown = sourceForm(run);
                setError("Unknown operator '%s' found, or invalid usage of '%s'...", shown.c_str(), shown.c_str());
                return false;
            }
            operators.push_back(code);
            pieces.push_back(text.sub(start, first));
            start = end;
            v = w;
        }
        pieces.push_back(text.sub(start));
    }

    for (const ScriptTextSpan& piece : pieces) {
        std::string error;
        CScriptParam* operand = makeParam(piece, error, script, scope, pieces.size() > 1);
        if (!operand) {
            if (error.empty())
                setError("Error in parameter: '%s'...", sourceForm(piece.str()).c_str());
            else
                setError("%s", error.c_str());
            return false;
        }
        operands.push_back(operand);
        if (operand->isFloat())
            flags |= EF_FLOAT | EF_FLOATMATH;
    }
    if (!(flags & EF_FLOAT))
        return true;
    for (const int32_t code : operators) {
        switch (code) {
        case SOP_EQ:
        case SOP_NE:
        case SOP_GT:
        case SOP_GE:
        case SOP_LT:
        case SOP_LE:
        case SOP_COMMA:
        case SOP_IN:
            flags &= static_cast<uint16_t>(~EF_FLOAT);
            break;
        case SOP_ASSIGN:
            if (!operands[0]->isFloat())
                flags &= static_cast<uint16_t>(~EF_FLOAT);
            break;
        case SOP_BITAND:
        case SOP_BITOR:
        case SOP_AND:
        case SOP_OR:
            flags &= static_cast<uint16_t>(~(EF_FLOAT | EF_FLOATMATH));
            break;
        default:
            break;
        }
    }
    return true;
}

namespace {

CScriptParam* makeParam(const ScriptTextSpan& source, std::string& error, CScript* script, CScriptVars* scope,
                        bool allowNesting)
{
    error.clear();
    ScriptTextSpan text = source.trimmed(false);
    if (text.empty())
        return nullptr;

    if (mayBeLiteral(text)) {
        if (CScriptParam* literal = makeLiteral(text.str(), nullptr))
            return literal;
    }

    const ScriptTextSpan written = text;
    DefineExpansion expansion;
    // A define's value, as a text of its own.
    std::unique_ptr<CScriptExpressionText> value;
    if (script && script->defines.mayName(text.size(), isIdentifier(text))) {
        const std::string name = text.str();
        const CScriptDefineRow* define = DefineExpansion::active(name) ? nullptr : script->defines.find(name.c_str());
        if (define) {
            if (!DefineExpansion::charge(static_cast<size_t>(define->value.length()))) {
                error = "define '" + DefineExpansion::outermost(name) + "' expands beyond the length of a statement...";
                return nullptr;
            }
            expansion.enter(name);
            value = std::make_unique<CScriptExpressionText>(define->value.text(), nullptr);
            text = ScriptTextSpan(*value).trimmed(false);
            // A define's value that is a literal stands for that literal.
            if (CScriptParam* literal = makeLiteral(text.str(), &name))
                return literal;
        }
    }

    if (script && scope) {
        auto* var = new CScriptParamVar();
        if (var->compile(text, scope, script))
            return var;
        delete var;
    }

    if (allowNesting) {
        CScriptParamExpression* nested = CScriptParamExpression::compile(text, script, scope);
        if (nested->isCompiled()) {
            if (nested->getOperandCount() == 1 && nested->operators.empty() && !(nested->flags & ~0x0007) &&
                strcmp(nested->operands[0]->getTypeName(), "pfc") == 0) {
                CScriptParam* pfc = nested->operands[0];
                nested->operands.clear();
                delete nested;
                return pfc;
            }
            return nested;
        }
        error = nested->getError();
        delete nested;
    }

    // Only functions and prototypes have labels, and their names are identifiers.
    if (script && isIdentifier(text)) {
        const int32_t line = script->labels.find(text.str().c_str(), CScriptLabelRow::KIND_LABEL);
        if (line != SCRIPT_NONE) {
            error.clear();
            auto* label = new CScriptParamLabel(line);
            label->setSourceText(written.str().c_str());
            return label;
        }
    }
    return nullptr;
}

}  // namespace

CScriptParam* scriptMakeParam(const char* source, std::string& error, CScript* script, CScriptVars* scope,
                              bool allowNesting)
{
    const CScriptExpressionText text(source ? source : "", nullptr);
    return makeParam(ScriptTextSpan(text), error, script, scope, allowNesting);
}

bool scriptCheckExpression(const char* text, CScript* script, CScriptVars* scope, std::string& error)
{
    CScriptParamExpression* expression = CScriptParamExpression::compile(text, script, scope);
    const bool ok = expression->isCompiled();
    error = ok ? std::string() : std::string(expression->getError());
    delete expression;
    return ok;
}

}  // namespace zq
