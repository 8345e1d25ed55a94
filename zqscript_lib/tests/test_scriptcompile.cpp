// Tests of the compiler: statements, lines and their bookkeeping, includes, parents and scale.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "zqscript_lib/compiler/scriptsource.h"
#include "zqscript_lib/program/scriptparamexpression.h"
#include "zqscript_lib/program/scriptparamscriptline.h"
#include "zqscript_lib/program/scriptparamvar.h"
#include "zqscript_lib/script.h"

namespace zq {
namespace {

// Each row checks three things at once: the result code, the text copied out, and where the reader
// stops. The closing semicolon stays in the rest, so a later call has to skip leading ones, as the
// row that starts with two semicolons shows.
TEST(ScriptSource, StatementReaderResults)
{
    struct Case {
        const char* text;
        int32_t result;
        const char* statement;
        const char* rest;
    };
    // A brace is a statement of its own, so "if (a) {" ends before the brace, while braces,
    // semicolons and escaped quotes inside a string do not end anything. A comment is dropped but
    // its line break is kept, which keeps line counting possible. A directive runs to the end of
    // its line, semicolons included. A line break inside a string has its own result code, and
    // text with nothing but semicolons gives the end code with an empty statement.
    const Case cases[] = {
        {"a = 1; b = 2;", SCRIPT_STATEMENT_TAKEN, "a = 1", "; b = 2;"},
        {";;{ x", SCRIPT_STATEMENT_TAKEN, "{", " x"},
        {"}", SCRIPT_STATEMENT_TAKEN, "}", ""},
        {"if (a) {", SCRIPT_STATEMENT_TAKEN, "if (a) ", "{"},
        {"print(\"{;}\") ;", SCRIPT_STATEMENT_TAKEN, "print(\"{;}\") ", ";"},
        {"print(\"a\\\";\") ;", SCRIPT_STATEMENT_TAKEN, "print(\"a\\\";\") ", ";"},
        {"a = 1 // c; d\n+ 2;", SCRIPT_STATEMENT_TAKEN, "a = 1 \n+ 2", ";"},
        {"a /* ; */ = 1;", SCRIPT_STATEMENT_TAKEN, "a  = 1", ";"},
        {"s = \"x//y\";", SCRIPT_STATEMENT_TAKEN, "s = \"x", ";"},
        {"#define A 1; 2\nx;", SCRIPT_STATEMENT_TAKEN, "#define A 1; 2", "\nx;"},
        {"#include \"a\" // c\n", SCRIPT_STATEMENT_TAKEN, "#include \"a\" ", "\n"},
        {"p(\"ab\ncd\");", SCRIPT_STATEMENT_BREAK_IN_STRING, "p(\"ab", "\ncd\");"},
        {"a = 1 /* open", SCRIPT_STATEMENT_TAKEN, "a = 1 ", ""},
        {"", SCRIPT_STATEMENT_END, "", ""},
        {";;", SCRIPT_STATEMENT_END, "", ""},
    };
    for (const Case& c : cases) {
        std::string statement;
        // Starting from null makes the check of the rest meaningful at the end of the text too:
        // EXPECT_STREQ treats null and "" as different, so the reader has to set the pointer even
        // when nothing is left.
        const char* next = nullptr;
        EXPECT_EQ(scriptReadStatement(c.text, statement, next), c.result) << c.text;
        EXPECT_EQ(statement, c.statement) << c.text;
        EXPECT_STREQ(next, c.rest) << c.text;
    }

    // Both sides of the limit: exactly SCRIPT_MAX_STATEMENT characters are accepted, one more is
    // refused.
    const std::string longest = std::string(SCRIPT_MAX_STATEMENT, 'a') + ";";
    const std::string tooLong = std::string(SCRIPT_MAX_STATEMENT + 1, 'a') + ";";
    std::string statement;
    const char* next = nullptr;
    EXPECT_EQ(scriptReadStatement(longest.c_str(), statement, next), SCRIPT_STATEMENT_TAKEN);
    EXPECT_EQ(scriptReadStatement(tooLong.c_str(), statement, next), SCRIPT_STATEMENT_TOO_LONG);
    // The string still held the longest statement from the call before, so being empty here shows
    // that the refusal cleared it.
    EXPECT_TRUE(statement.empty());

    // Blanks, both kinds of comment and a stray semicolon are all skipped before "x". Four line
    // breaks lie on the way: after the blanks, after the line comment, inside the block comment
    // and after the semicolon. The one inside the block comment has to count, or later source
    // lines would be numbered too low.
    const char* text = "  \n// c\n/* d\n */ ;\n x";
    EXPECT_STREQ(scriptStatementStart(text), "x");
    EXPECT_EQ(scriptCountLines(text, scriptStatementStart(text)), 4);
    EXPECT_STREQ(kScriptKeywordList,
                 "function\nwhile\nfor\nif\n#skipif\n#include\n#define\n#vdefine\n#breakpoint\npfunc\n#print\n");
}

// The framework builds a new fixture object for each test, so every test starts with a fresh
// script, while several compiles within one test share it.
class ScriptCompile : public ::testing::Test {
protected:
    // Replaces the direct code and returns the result of the compile alone. Calling it again
    // compiles on the same script object, which the tests of repeated compiles depend on.
    bool compile(const char* text)
    {
        script.setDirectCode(text);
        return script.compile();
    }
    // The index counts compiled lines over the whole script, with lines from included files among
    // them; it is not a source line number.
    CScriptLine* line(int32_t index) { return script.lines.getLine(index); }

    CScript script;
};

TEST_F(ScriptCompile, LinesCodesIndexesAndSourceBookkeeping)
{
    // "#print" writes while compiling, so the capture has to begin before the compile.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(compile("int a;\n"
                        "#print hello\n"
                        ";;\n"
                        "a = 1;\n"
                        "while (a)\n"
                        "{ a--; }\n"
                        "function start(int n)\n"
                        "{\n"
                        "    n = 2;\n"
                        "}\n"))
        << script.getError();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "hello\n");
    const int32_t codes[] = {SSC_VARDEF,   SSC_EXPRESSION, SSC_WHILE,     SSC_BLOCKOPEN,  SSC_EXPRESSION, SSC_BLOCKCLOSE,
                             SSC_FUNCTION, SSC_BLOCKOPEN,  SSC_EXPRESSION, SSC_BLOCKCLOSE, SSC_END};
    const int32_t sourceLines[] = {1, 4, 5, 6, 6, 6, 7, 8, 9, 10};
    ASSERT_EQ(script.lines.count(), 11);
    for (int32_t i = 0; i < 11; ++i) {
        EXPECT_EQ(line(i)->commandCode, codes[i]) << i;
        EXPECT_EQ(line(i)->lineIndex, i) << i;
        EXPECT_TRUE(line(i)->flags & CScriptLine::LF_COMPILED) << i;
        if (i < 10) {
            EXPECT_EQ(line(i)->sourceLine, sourceLines[i]) << i;
            EXPECT_EQ(line(i)->script, &script);
        }
    }
    ASSERT_EQ(script.lineTexts.size(), 10u);
    EXPECT_EQ(std::string(script.lineTexts[1]).substr(0, 6), "a = 1;");
    EXPECT_EQ(std::string(script.lineTexts[4]).substr(0, 8), "{ a--; }");
    const CScriptCodePart& part = *script.codeParts[0];
    ASSERT_GE(part.linesBySource.size(), 9u);
    EXPECT_EQ(part.linesBySource[3], line(1));
    EXPECT_EQ(part.linesBySource[8], line(8));
    EXPECT_TRUE(script.flags & CScript::SF_COMPILED);
    // A function label holds the index of its SSC_FUNCTION line, which is entry 6 of the codes
    // above.
    EXPECT_EQ(script.labels.find("start", CScriptLabelRow::KIND_FUNCTION), 6);

    // The function's local is found by its distance from the top of the stack.
    auto* assign = static_cast<CScriptParamExpression*>(line(8)->getParam(0));
    auto* n = static_cast<CScriptParamVar*>(assign->getOperand(0));
    EXPECT_EQ(n->getStackPosition(), 0);
    // A global gives the marker TOP_LEVEL in place of a distance. The casts are unchecked, so the
    // statement at this index must remain an assignment with a variable on its left.
    auto* global = static_cast<CScriptParamVar*>(static_cast<CScriptParamExpression*>(line(1)->getParam(0))->getOperand(0));
    EXPECT_EQ(global->getStackPosition(), CScriptVars::TOP_LEVEL);
}

TEST_F(ScriptCompile, CallsAreCountedAndPrototypesResolved)
{
    ASSERT_TRUE(compile("prototype later(int n);\n"
                        "function start()\n"
                        "{\n"
                        "    later(1);\n"
                        "    print(later(2), later(3));\n"
                        "}\n"
                        "function later(int n) { }\n"))
        << script.getError();
    CScriptLine* single = line(3);
    CScriptLine* twice = line(4);
    // One call in a statement sets LF_CALL alone; the two calls inside print on the next line add
    // LF_CALLS.
    EXPECT_EQ(single->flags & (CScriptLine::LF_CALL | CScriptLine::LF_CALLS), CScriptLine::LF_CALL);
    EXPECT_EQ(twice->flags & (CScriptLine::LF_CALL | CScriptLine::LF_CALLS),
              CScriptLine::LF_CALL | CScriptLine::LF_CALLS);
    auto* call = static_cast<CScriptParamScriptLine*>(static_cast<CScriptParamExpression*>(single->getParam(0))->getOperand(0));
    // The call was compiled before the function's body was reached, with only the prototype known.
    // By the end of the compile it is an ordinary function call whose first operand is the
    // function's line.
    EXPECT_EQ(call->commandCode, SSC_CALLFUNCTION);
    EXPECT_EQ(call->getParam(0)->getValue(), script.labels.find("later", CScriptLabelRow::KIND_FUNCTION));
}

TEST_F(ScriptCompile, IncludesCompileInPlace)
{
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const std::string folder = ::testing::TempDir() + "zqscript_include_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    // The temporary stream is destroyed at the end of this statement, so the file is written and
    // closed before the compile opens it.
    std::ofstream(folder + "/inner.script") << "b = 2;\nc = 3;\n";
    script.addIncludeFolder(folder.c_str());
    ASSERT_TRUE(compile("int a, b, c;\na = 1;\n#include \"inner.script\"\na = 4;\n")) << script.getError();
    std::filesystem::remove_all(folder);
    // Seven lines: the declaration, "a = 1", the include line itself, the two lines of the
    // included file, "a = 4" and the end line.
    ASSERT_EQ(script.lines.count(), 7);
    EXPECT_EQ(line(2)->commandCode, SSC_INCLUDE);
    // Indexed by compiled line. Entries 0 and 2, the declaration and the include, are placeholders
    // the loop does not visit.
    const char* order[] = {"a", "a", "", "b", "c", "a"};
    for (int32_t i : {1, 3, 4, 5}) {
        auto* expression = static_cast<CScriptParamExpression*>(line(i)->getParam(0));
        EXPECT_STREQ(static_cast<CScriptParamVar*>(expression->getOperand(0))->getName(), order[i]) << i;
    }
    EXPECT_EQ(line(3)->codePart->fileName, "inner.script");
    EXPECT_EQ(line(4)->sourceLine, 2);
    EXPECT_EQ(line(5)->codePart->fileName, "<direct>");
    EXPECT_EQ(line(5)->sourceLine, 4);
}

TEST_F(ScriptCompile, DriverStatesAndSecondCompile)
{
    // Nothing loaded.
    EXPECT_FALSE(script.compile());
    EXPECT_STREQ(script.getError(), "No code to compile...");

    // A compile that leaves a block open does not spoil the next one.
    script.CLastError::clear();
    EXPECT_FALSE(compile("int a;\nif (a) {\n"));
    EXPECT_STREQ(script.getError(), "\\<direct>(3): 1 block(s) has(have) not been closed...\n");
    script.CLastError::clear();
    EXPECT_TRUE(compile("int a;\na = 1;\n")) << script.getError();

    // Script-defined classes of the previous compile are gone before the next one.
    EXPECT_TRUE(compile("class pt { int x; }\npt p;\n")) << script.getError();
    // "p.y" can only compile against the second definition, since the first "pt" has no member y.
    EXPECT_TRUE(compile("class pt { float y; }\npt p;\np.y = 1.5;\n")) << script.getError();
}

// A child script compiles against the parent thread's variables: up to the first block variable,
// or all of them with SF_ALLPARENTVARS.
TEST(ScriptCompileParent, ParentVariablesAreKnownUpToTheFirstBlock)
{
    CScript parent;
    CScriptThread* parentMain = parent.threads.create("_mainThread");
    // The order of adding matters: "outer" lies before the block marker and "inner" behind it, so
    // only "outer" is visible without SF_ALLPARENTVARS.
    for (const char* name : {"outer", "___blockbegin", "inner"}) {
        const int32_t index = parent.classes.find(strcmp(name, "___blockbegin") == 0 ? "block" : "int");
        parentMain->vars.add(name, parent.classes.createVar(index, name), true);
    }
    struct Case {
        uint16_t flags;
        const char* code;
        bool compiles;
    };
    // A name the parent already has cannot be declared again at the child's top level, but a local
    // inside a function may reuse it.
    const Case cases[] = {
        {0, "outer = 1;", true},
        {0, "inner = 1;", false},
        {CScript::SF_ALLPARENTVARS, "inner = outer;", true},
        {0, "int outer;", false},
        {0, "function f()\n{\n    int outer;\n    outer = 2;\n}\n", true},
    };
    for (const Case& c : cases) {
        // A new child for each row, so that flags, variables and errors of one case cannot affect
        // the next.
        CScript child;
        child.setParentThread(parentMain);
        child.flags |= c.flags;
        child.setDirectCode(c.code);
        EXPECT_EQ(child.compile(), c.compiles) << c.code << ": " << child.getError();
    }
}

// The built-in classes a parent shadows while linked are the child's own again once it is
// linked to no parent, or to a parent that knows fewer, and keep their indexes.
TEST(ScriptCompileParent, ClassesAParentShadowedComeBackWhenTheLinkGoes)
{
    CScript parent;
    CScriptThread* parentMain = parent.threads.create("_mainThread");
    CScript child;
    const int32_t floatIndex = child.classes.find("float");
    // A class known to the child alone; the parent has no row for it, so it must outlast the link
    // with its index unchanged.
    ASSERT_TRUE(child.classes.addClass("hostonly", nullptr, nullptr, 0));
    const int32_t hostIndex = child.classes.find("hostonly");

    child.setParentThread(parentMain);
    EXPECT_EQ(child.classes.rowCount(), 1) << "only the row the parent does not know stays";
    child.setParentThread(nullptr);
    EXPECT_EQ(child.classes.find("float"), floatIndex);
    EXPECT_EQ(child.classes.find("hostonly"), hostIndex);
    child.setDirectCode("int a;\nfloat b;\na = 2;\nb = 1.5;\n");
    EXPECT_TRUE(child.compile()) << child.getError();

    // Linked twice over, then to none: nothing is lost or doubled.
    child.reset();
    child.setParentThread(parentMain);
    child.setParentThread(parentMain);
    child.setParentThread(nullptr);
    std::string names;
    // The names are compared as one string with those of a script that was never linked, so a
    // lost, doubled or reordered row shows up. "hostonly" is expected too, so reset has to keep a
    // class added by the host.
    child.classes.appendNames(names);
    std::string expected;
    CScript fresh;
    ASSERT_TRUE(fresh.classes.addClass("hostonly", nullptr, nullptr, 0));
    fresh.classes.appendNames(expected);
    EXPECT_EQ(names, expected);
}

TEST_F(ScriptCompile, StatementFormsAndOperands)
{
    ASSERT_TRUE(compile("int a;\n"
                        "int list[];\n"
                        "#define TWO 1 2 3\n"
                        "switch (a) {\n"
                        "  case (1, 2, TWO) { }\n"
                        "}\n"
                        "for (a = 0, a < 3, a++) { break; }\n"
                        "function f(int &r, float v[]) { return; }\n"))
        << script.getError();
    CScriptLine* vardef = line(1);
    // A declaration has three operands per variable: class name, class index, and the name as
    // written. The brackets both stay in the name and turn the class into "array.int".
    EXPECT_STREQ(static_cast<CScriptParamString*>(vardef->getParam(0))->getText(), "array.int");
    EXPECT_EQ(vardef->getParam(1)->getValue(), script.classes.find("array.int"));
    EXPECT_STREQ(static_cast<CScriptParamString*>(vardef->getParam(2))->getText(), "list[]");
    CScriptLine* define = line(2);
    EXPECT_EQ(define->commandCode, SSC_DEFINE);
    // The blanks inside the value are removed, so "1 2 3" becomes "123", and the case label TWO
    // below is the single integer 123.
    EXPECT_STREQ(static_cast<CScriptParamString*>(define->getParam(1))->getText(), "123");
    CScriptLine* cases = line(5);
    ASSERT_EQ(cases->commandCode, SSC_CASE);
    ASSERT_EQ(cases->getParamCount(), 3);
    EXPECT_EQ(cases->getParam(2)->getValue(), 123);
    EXPECT_EQ(line(9)->getParamCount(), 3);
    CScriptLine* function = line(13);
    ASSERT_EQ(function->commandCode, SSC_FUNCTION);
    // One operand in front and three for each parameter: 1 + 2 * 3 = 7. The second parameter
    // therefore has its class name at 4 and its name at 6.
    ASSERT_EQ(function->getParamCount(), 7);
    EXPECT_STREQ(static_cast<CScriptParamString*>(function->getParam(3))->getText(), "&r");
    EXPECT_STREQ(static_cast<CScriptParamString*>(function->getParam(4))->getText(), "array.float");
    EXPECT_STREQ(static_cast<CScriptParamString*>(function->getParam(6))->getText(), "v[]");
    // The function's own "{" became a plain block open.
    EXPECT_EQ(line(14)->commandCode, SSC_BLOCKOPEN);
}

// Many globals: every one is found by name without case, and a repeated one is still refused, as
// with a handful.
TEST(ScriptCompileScale, HundredThousandGlobals)
{
    std::string text;
    // Ten names per statement: 10000 statements declare g0 to g99999.
    for (int32_t i = 0; i < 100000; i += 10) {
        text += "int g" + std::to_string(i);
        for (int32_t k = 1; k < 10; ++k)
            text += ", g" + std::to_string(i + k);
        text += ";\n";
    }
    text += "g99999 = G0 + g50000 * 2;\n";
    CScript script;
    script.setDirectCode(text.c_str());
    EXPECT_TRUE(script.compile()) << script.getError();

    // "G77" differs from the declared g77 only in case, so it has to count as a repeat.
    const std::string repeated = text + "int G77;\n";
    script.setDirectCode(repeated.c_str());
    EXPECT_FALSE(script.compile());

    // g100000 is one past the last name declared, so the lookup has to miss among all of them.
    const std::string unknown = text + "g1 = g100000;\n";
    script.setDirectCode(unknown.c_str());
    EXPECT_FALSE(script.compile());
}

}  // namespace
}  // namespace zq
