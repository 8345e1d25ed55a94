// The first compile pass: what kind of statement a text is, and its operands.

#include <cstdio>
#include <cstring>

#include "zqscript_lib/compiler/scriptcompiler.h"
#include "zqscript_lib/compiler/scriptsource.h"
#include "zqscript_lib/program/scriptparamexpression.h"
#include "zqscript_lib/program/scriptparamscriptline.h"
#include "zqscript_lib/program/scriptparamvar.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/support/scripterror.h"
#include "zqscript_lib/support/scriptnames.h"

namespace zq {

namespace {

// Turns the text of one statement into a command code and a list of operands that the second pass
// reads by position. Defines are replaced first, then blanks inside literals are hidden, so that a
// split at blanks keeps a literal in one word. The first word then picks the statement's form; a
// text that starts with no keyword is tried as a variable definition and after that as an
// expression. When a step fails, the line stays without LF_PASS1, and compile_pass2 refuses such a
// line.
std::vector<std::string> splitWords(const std::string& text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

bool isKeyword(const std::string& word, const char* keyword)
{
    return scriptNameEquals(word.c_str(), keyword);
}

// "<word> (<inside>)" with the parenthesis closing at the end; the inside of the parentheses.
bool parenthesisedPart(const std::string& text, const std::string& word, std::string& inside)
{
    const std::string rest = scriptTrim(text.substr(word.size()));
    // The bracket that closes the first one has to be the last character: in "(a) + (b)" it stands
    // at 2 and not at 8, so the text is no single list and is refused.
    if (rest.empty() || rest[0] != '(' || scriptMatchingParen(rest, 0) != rest.size() - 1)
        return false;
    inside = rest.substr(1, rest.size() - 2);
    return true;
}

// Blanks inside string literals become placeholders, tabs and line ends blanks; trimmed.
std::string prepareStatement(const std::string& text)
{
    std::string out(text);
    const std::vector<bool> mask = scriptStringMask(out);
    for (size_t i = 0; i < out.size(); ++i) {
        // This runs before the placeholder step, so a tab inside a literal first turns into a
        // blank and then into a placeholder; in the other order it would split the literal's word.
        // Each change replaces one character by one, which keeps the mask's positions right.
        if (out[i] == '\t' || out[i] == '\r' || out[i] == '\n')
            out[i] = ' ';
        if (mask[i] && out[i] == ' ')
            out[i] = SCRIPT_BLANK_PLACEHOLDER;
    }
    return scriptTrim(out);
}

// Reaches countCall through the untyped context pointer of visit.
struct CallCount {
    int32_t calls = 0;
};

void countCall(CScriptParam* param, void* context)
{
    if (strcmp(param->getTypeName(), "line") != 0)
        return;
    if (static_cast<CScriptParamScriptLine*>(param)->isFunctionCall())
        ++static_cast<CallCount*>(context)->calls;
}

}  // namespace

std::string scriptBareVarName(const std::string& declared)
{
    // "&items[]" loses the "&" first and then the "[]", which leaves "items"; the second pass
    // enters this bare form into the scope.
    std::string name = declared;
    if (!name.empty() && name[0] == '&')
        name.erase(0, 1);
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, "[]") == 0)
        name.resize(name.size() - 2);
    return name;
}

// Copies the text once from left to right and replaces whole words only, so a define N leaves Nx
// alone. An inserted value is not scanned again, so a define named inside it stays as written.
// When the answer is false, result may hold only the part built so far.
bool scriptSubstituteDefines(const std::string& text, CScript* script, std::string& result)
{
    result.clear();
    bool inString = false;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' && (i == 0 || text[i - 1] != '\\'))
            inString = !inString;
        if (inString || !scriptIsNameChar(c)) {
            result += c;
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text.size() && scriptIsNameChar(text[i]))
            ++i;
        const std::string word = text.substr(start, i - start);
        const CScriptDefineRow* define =
            (script && scriptIsIdentifier(word)) ? script->defines.find(word.c_str()) : nullptr;
        result += define ? define->value.text() : word;
        if (result.size() >= SCRIPT_STATEMENT_BUFFER)
            return false;
    }
    // The test in the loop runs only after a word; this one also covers plain characters and
    // literals copied since.
    return result.size() < SCRIPT_STATEMENT_BUFFER;
}

// Appends the type name, its class index and then one operand per declared name: with a class int,
// "int a,b" gives "int", the index, "a" and "b". False without an error set means that the first
// word is no class, which lets compile_pass1 go on to try an expression; false with an error means
// a faulty definition.
bool scriptCompileVarDef(const char* source, CScriptLine* line, CScriptClasses* classes, CScriptCommandSet* commands)
{
    std::string text = scriptTrim(source ? source : "");
    for (char& c : text) {
        if (c == ',')
            c = ' ';
    }
    const std::vector<std::string> words = splitWords(text);
    if (words.empty())
        return false;
    const int32_t classIndex = classes->find(words[0].c_str());
    if (classIndex == SCRIPT_NONE)
        return false;
    // Function parameters come here one after the other on the same line, so the pair to correct
    // later does not always start at operand 0.
    const int32_t typeOperand = line->getParamCount();
    line->addParam(new CScriptParamString(words[0].c_str(), false));
    line->addParam(new CScriptParamValue(classIndex));

    bool arrays = false;
    for (size_t w = 1; w < words.size(); ++w) {
        const std::string& word = words[w];
        // Stored with its "&" and "[]", because the second pass compares prototype and function by
        // this spelling.
        line->addParam(new CScriptParamString(word.c_str(), true));
        std::string name = word[0] == '&' ? word.substr(1) : word;
        const bool isArray = name.size() >= 2 && name.compare(name.size() - 2, 2, "[]") == 0;
        if (isArray)
            name.resize(name.size() - 2);
        if (!scriptIsIdentifier(name) || scriptNameEquals(name.c_str(), "class")) {
            line->setError("error in variable definition: '%s'", scriptShownText(word).c_str());
            return false;
        }
        if (commands && commands->find(name.c_str()) != SCRIPT_NONE) {
            line->setError("variable-name not allowed: '%s' is a function...", name.c_str());
            return false;
        }
        if (w == 1) {
            arrays = isArray;
        } else if (isArray != arrays) {
            line->removeLastParam();
            line->setError("mixing of array & non-array declaration in one instructionline is not allowed...");
            return false;
        }
        if (!isArray || w != 1)
            continue;
        // For "int a[], b[]" the pair "int" and its index becomes "array.int" and that class's
        // index at a[]; b[] then finds the pair already changed.
        const std::string arrayClassName = "array." + std::string(classes->getName(classIndex));
        const int32_t arrayClass = classes->find(arrayClassName.c_str());
        if (arrayClass == SCRIPT_NONE) {
            line->setError("unknown array type '%s'...", arrayClassName.c_str());
            return false;
        }
        line->replaceParam(typeOperand, new CScriptParamString(arrayClassName.c_str(), false));
        line->replaceParam(typeOperand + 1, new CScriptParamValue(arrayClass));
    }
    return true;
}

// Expects a fresh line: operands, flags and an earlier error are not cleared here, and an old
// error would be taken for a failed variable definition below. The result depends on what owner
// already holds, since defines, classes and the previous line are looked up there.
bool CScriptLine::compile_pass1(const char* source, int32_t sourceLineIndex, CScript* owner, CScriptVars* scope)
{
    script = nullptr;
    std::string text = source ? source : "";
    // In these three directives the name has to stay as written: with N defined as 5, "#define N
    // 6" would otherwise turn into "#define 5 6", and #skipif would test the value instead of the
    // name.
    if (text.compare(0, 4, "#def") != 0 && text.compare(0, 4, "#vde") != 0 && text.compare(0, 4, "#ski") != 0) {
        std::string substituted;
        if (!scriptSubstituteDefines(text, owner, substituted)) {
            setError("line too long after define substitution...");
            return false;
        }
        text.swap(substituted);
    }
    text = prepareStatement(text);
    const std::vector<std::string> words = splitWords(text);
    const std::string first = words.empty() ? std::string() : words[0];
    commandCode = -1;

    // The statements with a parenthesised list of expressions.
    struct Conditional {
        const char* keyword;
        int32_t code;
        const char* formError;
        bool multiple;
        // False for "for" as well, whose empty list is then refused by the count of three.
        bool needsArgument;
    };
    static const Conditional conditionals[] = {
        {"switch", SSC_SWITCH, nullptr, false, true}, {"case", SSC_CASE, nullptr, true, false},
        {"while", SSC_WHILE, nullptr, false, true},   {"lock", SSC_LOCK, nullptr, false, true},
        {"for", SSC_FOR, "error in for...", true, false}, {"if", SSC_IF, "error in if...", true, true},
    };
    // The statements that take nothing after their keyword.
    struct Simple {
        const char* keyword;
        int32_t code;
    };
    static const Simple simples[] = {{"atonce", SSC_ATONCE}, {"continue", SSC_CONTINUE}, {"break", SSC_BREAK},
                                     {"else", SSC_ELSE},     {"skip", SSC_SKIP}};

    // A blank text still passes, as SSC_NOP. This test also has to come before first.back(), which
    // needs a character.
    if (first.empty()) {
        commandCode = SSC_NOP;
    } else if (first.back() == ':') {
        setError("Labels not supported at the moment...");
        return false;
    } else if (isKeyword(first, "class")) {
        commandCode = SSC_CLASS;
        if (words.size() > 1)
            addParam(new CScriptParamString(words[1].c_str(), false));
    } else if (first == "{" || first == "}") {
        if (words.size() > 1) {
            setError("block commands {,} need a single line (just for now, ok?)...");
            return false;
        }
        if (first == "}") {
            commandCode = SSC_BLOCKCLOSE;
        } else {
            // This line is not in the list yet, so the last one there is the line before it. After
            // a function definition the block gets its own code, because the second pass of that
            // definition has already counted the block and pushed its marker.
            const int32_t last = owner ? owner->lines.count() - 1 : -1;
            const CScriptLine* previous = last >= 0 ? owner->lines.getLine(last) : nullptr;
            // A definition that failed its first pass opened no frame: its block is a plain one.
            const bool afterFunction = previous && previous->commandCode == SSC_FUNCTION && (previous->flags & LF_PASS1);
            commandCode = afterFunction ? SSC_BLOCKOPEN_FUNCTION : SSC_BLOCKOPEN;
        }
    } else if (isKeyword(first, "return")) {
        commandCode = SSC_RETURN;
        if (words.size() > 1) {
            setError("return does not allow return-values (yet). sorry.");
            return false;
        }
    } else if (isKeyword(first, "#include")) {
        commandCode = SSC_INCLUDE;
        // The length test makes sure that the two quotes are two characters, as a single quote
        // would match both front and back.
        if (words.size() < 2 || words[1].size() < 2 || words[1].front() != '"' || words[1].back() != '"') {
            setError("filename expected after #include...");
            return false;
        }
        addParam(new CScriptParamString(words[1].substr(1, words[1].size() - 2).c_str(), false));
    } else if (isKeyword(first, "#define") || isKeyword(first, "#vdefine")) {
        commandCode = (first[1] == 'v' || first[1] == 'V') ? SSC_VDEFINE : SSC_DEFINE;
        if (words.size() < 2) {
            setError("token expected after #define / #vdefine ...");
            return false;
        }
        std::string value;
        // The words are joined without blanks, so "a + b" is stored as "a+b"; blanks in literals
        // are placeholders by now and survive.
        for (size_t w = 2; w < words.size(); ++w)
            value += words[w];
        addParam(new CScriptParamString(words[1].c_str(), true));
        addParam(new CScriptParamString(value.c_str(), true));
    } else if (isKeyword(first, "#skipif")) {
        commandCode = SSC_SKIPIF;
        if (words.size() < 2) {
            setError("token expected after #skipif...");
            return false;
        }
        addParam(new CScriptParamString(words[1].c_str(), false));
    } else if (isKeyword(first, "#print")) {
        commandCode = SSC_NOP;
        // Position 7 is past "#print" and one blank. The text is shown while compiling, and the
        // line itself stays behind as SSC_NOP.
        const std::string shown = scriptShownText(text.size() > 7 ? text.substr(7) : std::string());
        printf("%s\n", shown.c_str());
        fflush(stdout);
    } else if (isKeyword(first, "#breakpoint")) {
        commandCode = SSC_BREAKPOINT;
        scriptAssertReport("zqscript_lib\\ScriptLine", sourceLineIndex + 1, "CScriptLine::compile_pass1");
    } else if (isKeyword(first, "function") || isKeyword(first, "prototype")) {
        const bool prototype = isKeyword(first, "prototype");
        commandCode = prototype ? SSC_PROTOTYPE : SSC_FUNCTION;
        const char* formError = prototype ? "error in function prototype definition..." : "error in function definition...";
        const std::string rest = scriptTrim(text.substr(prototype ? 9 : 8));
        const size_t open = rest.find('(');
        const std::string name = open == std::string::npos ? std::string() : scriptTrim(rest.substr(0, open));
        if (!scriptIsIdentifier(name) || scriptMatchingParen(rest, open) != rest.size() - 1) {
            setError("%s", formError);
            flags |= LF_SEVERE;
            return false;
        }
        addParam(new CScriptParamString(name.c_str(), false));
        // For "add(int a)" the bracket is at 3 and the length is 10, so the 5 characters from 4
        // on, "int a", are split.
        for (const std::string& parameter : scriptSplitList(rest.substr(open + 1, rest.size() - open - 2))) {
            // Exactly a type and a name, so that each parameter adds three operands; the second
            // pass steps through them in threes after the function's name.
            if (!prototype && splitWords(parameter).size() != 2) {
                setError("error in function definition ('%s')...", scriptShownText(parameter).c_str());
                return false;
            }
            if (!owner || !scriptCompileVarDef(parameter.c_str(), this, &owner->classes, &owner->commands))
                return false;
        }
    } else {
        bool matched = false;
        for (const Conditional& form : conditionals) {
            if (!isKeyword(first, form.keyword))
                continue;
            matched = true;
            commandCode = form.code;
            std::string inside;
            const bool formOk = parenthesisedPart(text, first, inside);
            const std::vector<std::string> args = scriptSplitList(inside);
            // A condition, switch or lock value must be given: running the line reads it.
            if (!formOk || (args.empty() && form.needsArgument)) {
                if (form.formError)
                    setError("%s", form.formError);
                else
                    setError("error in %s...", first.c_str());
                return false;
            }
            for (const std::string& arg : args) {
                CScriptParamExpression* expression = CScriptParamExpression::compile(arg.c_str(), owner, scope);
                if (!expression->isCompiled()) {
                    setError("%s", expression->getError());
                    delete expression;
                    return false;
                }
                addParam(expression);
            }
            if (form.code == SSC_FOR && args.size() != 3) {
                setError("for expects 3 expressions, found %d...", static_cast<int32_t>(args.size()));
                return false;
            }
            if (!form.multiple && args.size() > 1) {
                setError("%s doesn't allow multiple parameters...", first.c_str());
                return false;
            }
            break;
        }
        for (const Simple& form : simples) {
            if (matched || !isKeyword(first, form.keyword))
                continue;
            matched = true;
            commandCode = form.code;
        }
        if (!matched) {
            // A definition is tried first; hasError then tells a faulty definition, which ends
            // here, from a text that is none and goes on to the expression.
            if (owner && scriptCompileVarDef(text.c_str(), this, &owner->classes, &owner->commands)) {
                commandCode = SSC_VARDEF;
            } else if (hasError()) {
                return false;
            } else {
                CScriptParamExpression* expression = CScriptParamExpression::compile(text.c_str(), owner, scope);
                if (!expression->isCompiled()) {
                    setError("%s", expression->getError());
                    delete expression;
                    return false;
                }
                commandCode = SSC_EXPRESSION;
                addParam(expression);
            }
        }
    }

    // The receiver and the operands are all visited: one call found sets LF_CALL, two or more set
    // both LF_CALL and LF_CALLS.
    CallCount count;
    if (receiver)
        receiver->visit(countCall, &count);
    for (CScriptParam* param : params)
        param->visit(countCall, &count);
    if (count.calls >= 1)
        flags |= LF_CALL;
    if (count.calls >= 2)
        flags |= LF_CALLS;
    flags |= LF_PASS1;
    return true;
}

}  // namespace zq
