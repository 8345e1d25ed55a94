// Compiling expression text into a CScriptParamExpression, the recognition and checking of calls,
// and the operand factory.

#include <algorithm>
#include <cstring>
#include <iterator>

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
// pair missing from the text skips its pass.
void rewriteOperators(std::string& text)
{
    for (const Rewrite& rewrite : kRewrites) {
        if (!hasPair(text, rewrite.source))
            continue;
        bool inString = false;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '"' && (i == 0 || text[i - 1] != '\\')) {
                inString = !inString;
                continue;
            }
            if (inString || text[i] != rewrite.source[0] || i + 1 >= text.size() || text[i + 1] != rewrite.source[1])
                continue;
            text[i] = rewrite.internal;
            if (rewrite.internal == IC_INC || rewrite.internal == IC_DEC)
                text[i + 1] = '0';
            else
                text.erase(i + 1, 1);
        }
    }
}

// Trims blanks only: the internal operator forms include the codes of tab and line ends.
std::string trimBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Blanks inside string literals become placeholders.
void protectStringBlanks(std::string& text)
{
    if (!hasQuote(text))
        return;
    const std::vector<bool> mask = scriptStringMask(text);
    for (size_t i = 0; i < text.size(); ++i) {
        if (mask[i] && text[i] == ' ')
            text[i] = SCRIPT_BLANK_PLACEHOLDER;
    }
}

// Drops the blanks (outside strings) that stand next to a character the predicate accepts.
template <typename Pred>
void removeBlanksNextTo(std::string& text, const Pred& pred)
{
    if (text.find(' ') == std::string::npos)
        return;
    const std::vector<bool> mask = scriptStringMask(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ' ' || mask[i]) {
            out += text[i];
            continue;
        }
        size_t next = i;
        while (next < text.size() && text[next] == ' ' && !mask[next])
            ++next;
        const bool before = !out.empty() && pred(out.back());
        const bool after = next < text.size() && pred(text[next]);
        if (before || after) {
            i = next - 1;
            continue;
        }
        out += text[i];
    }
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

// Strips parentheses that enclose the whole text, repeatedly.
void stripEnclosingParens(std::string& text)
{
    while (text.size() >= 2 && text.front() == '(' && scriptMatchingParen(text, 0) == text.size() - 1)
        text = trimBlanks(text.substr(1, text.size() - 2));
}

// The text with its string literals and the contents of parentheses and brackets blanked, and the
// loosest precedence group with an operator in it (null when it has none), in one pass.
const char* topLevelView(const std::string& text, std::string& view)
{
    const bool quoted = hasQuote(text);
    const std::vector<bool> mask = quoted ? scriptStringMask(text) : std::vector<bool>();
    view.assign(text);
    uint8_t loosest = kNoGroup;
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted && mask[i]) {
            view[i] = ' ';
        } else if (c == '(' || c == '[') {
            ++depth;
        } else if (c == ')' || c == ']') {
            --depth;
        } else if (depth > 0) {
            view[i] = ' ';
        } else {
            loosest = std::min(loosest, kGroupOf.group[static_cast<unsigned char>(c)]);
        }
    }
    return loosest == kNoGroup ? nullptr : kGroups[loosest];
}

int32_t operatorCode(const std::string& run)
{
    for (const OperatorName& op : kOperators) {
        if (run == op.text)
            return op.code;
    }
    return -1;
}

// Makes an argument of a call; false with the error set on the expression.
CScriptParam* makeArgument(const std::string& text, CScript* script, CScriptVars* scope, CLastError& target)
{
    std::string error;
    CScriptParam* param = scriptMakeParam(text.c_str(), error, script, scope, true);
    if (param)
        return param;
    if (error.empty())
        target.setError("Error in parameter: '%s'...", sourceForm(text).c_str());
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
bool checkFunctionArgument(CScriptParam* argument, const std::string& argText, CScriptLine* definition, int32_t k,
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
    const std::string shownArg = sourceForm(argText);

    bool matches;
    if (strcmp(argument->getTypeName(), "var") != 0) {
        const bool stringArg = strcmp(argument->getTypeName(), "string") == 0;
        const bool stringParam = isClassName(script, declaredClass, "string");
        if (stringArg || stringParam)
            matches = stringArg && stringParam;
        else
            matches = numberParam && !arrayParam;
        if (!matches) {
            target.setError("type of parameter '%s' doesn't match definition for function '%s'...", shownArg.c_str(),
                            functionName);
            return false;
        }
        if (byReference) {
            target.setError("expected a variable for parameter '%s': call by reference defined in function...",
                            shownArg.c_str());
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
        target.setError("type of parameter '%s' doesn't match definition for function '%s'...", shownArg.c_str(),
                        functionName);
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

CScriptParamExpression* CScriptParamExpression::compile(const char* text, CScript* script, CScriptVars* scope)
{
    auto* expression = new CScriptParamExpression();
    if (expressionDepth >= kMaxExpressionDepth) {
        expression->setError("expression nested more than %d levels deep...", kMaxExpressionDepth);
        return expression;
    }
    const NestingLevel level;
    if (expression->compileText(text ? text : "", script, scope))
        expression->flags |= EF_COMPILED;
    return expression;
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

    while (!text.empty() && text[0] == '!') {
        flags ^= EF_NOT;
        text.erase(0, 1);
        stripEnclosingParens(text);
    }
    if (!text.empty() && text[0] == '~') {
        flags |= EF_BITNOT;
        text.erase(0, 1);
        stripEnclosingParens(text);
    }

    if (script) {
        bool isCall = false;
        const bool ok = compileCall(text, script, scope, isCall);
        if (isCall)
            return ok;
    }
    return compileOperators(text, script, scope);
}

bool CScriptParamExpression::compileCall(const std::string& text, CScript* script, CScriptVars* scope, bool& isCall)
{
    isCall = false;
    // A name, then one argument list that closes at the end of the text.
    const bool quoted = hasQuote(text);
    const std::vector<bool> mask = quoted ? scriptStringMask(text) : std::vector<bool>();
    size_t open = std::string::npos;
    int brackets = 0;
    for (size_t i = 0; i < text.size() && open == std::string::npos; ++i) {
        if (quoted && mask[i])
            return true;
        const char c = text[i];
        if (c == '[')
            ++brackets;
        else if (c == ']')
            --brackets;
        else if (c == '(' && brackets == 0)
            open = i;
        else if (brackets == 0 && isOperatorChar(c))
            return true;
    }
    if (open == std::string::npos || open == 0 || scriptMatchingParen(text, open) != text.size() - 1)
        return true;

    std::string name = text.substr(0, open);
    const std::vector<std::string> args = scriptSplitList(text.substr(open + 1, text.size() - open - 2));
    const bool pfc = name[0] == '@';
    if (pfc)
        name.erase(0, 1);
    if (name.empty())
        return true;

    // A method: the part before the last point outside brackets names the receiver.
    CScriptParamVar* receiver = nullptr;
    size_t point = std::string::npos;
    brackets = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '[')
            ++brackets;
        else if (name[i] == ']')
            --brackets;
        else if (name[i] == '.' && brackets == 0)
            point = i;
    }
    std::string callName = name;
    if (point != std::string::npos) {
        const std::string varText = name.substr(0, point);
        receiver = new CScriptParamVar();
        if (!receiver->compile(varText.c_str(), scope, script)) {
            delete receiver;
            isCall = true;
            setError("error in expression '%s'...", sourceForm(varText).c_str());
            return false;
        }
        const char* className = script->classes.getName(receiver->classOfReference(scope).classIndex);
        callName = std::string(className ? className : "") + "." + name.substr(point + 1);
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
        call->setSourceText(sourceForm(text).c_str());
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
    call->setSourceText(sourceForm(text).c_str());
    call->commandCode = command;
    call->receiver = receiver;
    if (row && (row->resultFlags & CScriptCommandRow::RF_FLOAT))
        call->flags |= CScriptLine::LF_FLOAT;
    operands.push_back(call);
    for (const std::string& arg : args) {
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

bool CScriptParamExpression::compileOperators(const std::string& text, CScript* script, CScriptVars* scope)
{
    std::string view;
    const char* groupChars = topLevelView(text, view);

    // The operator runs and the pieces between them.
    std::vector<std::string> pieces;
    if (!groupChars) {
        pieces.push_back(text);
    } else {
        const CharTable inGroup(groupChars, false);
        size_t start = 0;
        size_t i = 0;
        while (i < view.size()) {
            if (!inGroup(view[i])) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < view.size() && inGroup(view[end]))
                ++end;
            const std::string run = text.substr(i, end - i);
            const int32_t code = operatorCode(run);
            if (code < 0) {
                const std::string shown = sourceForm(run);
                setError("Unknown operator '%s' found, or invalid usage of '%s'...", shown.c_str(), shown.c_str());
                return false;
            }
            operators.push_back(code);
            pieces.push_back(text.substr(start, i - start));
            start = i = end;
        }
        pieces.push_back(text.substr(start));
    }

    for (const std::string& piece : pieces) {
        std::string error;
        CScriptParam* operand = scriptMakeParam(piece.c_str(), error, script, scope, piece != text);
        if (!operand) {
            if (error.empty())
                setError("Error in parameter: '%s'...", sourceForm(piece).c_str());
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

CScriptParam* scriptMakeParam(const char* source, std::string& error, CScript* script, CScriptVars* scope,
                              bool allowNesting)
{
    error.clear();
    std::string text = trimBlanks(source ? source : "");
    if (text.empty())
        return nullptr;

    if (CScriptParam* literal = makeLiteral(text, nullptr))
        return literal;

    const std::string written = text;
    DefineExpansion expansion;
    if (script && !DefineExpansion::active(text)) {
        if (const CScriptDefineRow* define = script->defines.find(text.c_str())) {
            if (!DefineExpansion::charge(static_cast<size_t>(define->value.length()))) {
                error = "define '" + DefineExpansion::outermost(written) + "' expands beyond the length of a statement...";
                return nullptr;
            }
            expansion.enter(written);
            text = trimBlanks(define->value.text());
            // A define's value that is a literal stands for that literal.
            if (CScriptParam* literal = makeLiteral(text, &written))
                return literal;
        }
    }

    if (script && scope) {
        auto* var = new CScriptParamVar();
        if (var->compile(text.c_str(), scope, script))
            return var;
        delete var;
    }

    if (allowNesting) {
        CScriptParamExpression* nested = CScriptParamExpression::compile(text.c_str(), script, scope);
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

    if (script) {
        const int32_t line = script->labels.find(text.c_str(), CScriptLabelRow::KIND_LABEL);
        if (line != SCRIPT_NONE) {
            error.clear();
            auto* label = new CScriptParamLabel(line);
            label->setSourceText(written.c_str());
            return label;
        }
    }
    return nullptr;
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
