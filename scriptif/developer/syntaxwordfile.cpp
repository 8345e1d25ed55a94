// Writing the syntax word file: keywords, command names and class names of the script engines.
#include "scriptif/developer/syntaxwordfile.h"

#include "platform/files/files.h"
#include "zqscript_lib/script.h"

#include <cstdio>
#include <string>

namespace zq {

namespace {

// Writes a text file in a fixed sequence: the rule lines, the keywords with the command names,
// then the class names. WriteSyntaxWordFile opens the file and drives the sequence, and the two
// helpers each append the names from one engine's table. The order of the writes is the layout of
// the file, so each name list has to follow its section line.
constexpr const char* kKeywords = "function\nwhile\nfor\nif\n#skipif\n#include\n#define\n#vdefine\n#breakpoint\npfunc\n#print\n";

void writeCommandNames(FILE* file, const CScript* script)
{
    // A null engine leaves the string empty, and just a blank line is written.
    std::string names;
    if (script)
        script->commands.appendNames(names);
    std::fprintf(file, "%s\n", names.c_str());
}

void writeClassNames(FILE* file, const CScript* script)
{
    std::string names;
    if (script)
        script->classes.appendNames(names);
    std::fprintf(file, "%s\n", names.c_str());
}

}  // namespace

bool WriteSyntaxWordFile(const char* path, const CScript* console, const CScript* level)
{
    FILE* file = path ? platform::openFile(path, "wt") : nullptr;
    if (!file)
        return false;
    std::fprintf(file, "/L10\"zq game script\" Line Comment = // Nocase Block Comment On = /* Block Comment Off = */ "
                       "Escape Char = \\ String Chars = \"' File Extensions = SCRIPT\n");
    // The doubled percent is printf's escape, so the file gets %^{function^}*( between the quotes.
    std::fprintf(file, "/Function String = \"%%^{function^}*(\"\n");
    std::fprintf(file, "/Delimiters = ~!@%%^&*()-+=|\\/{}[];\"'<> ,\t.?\n");
    std::fprintf(file, "/Indent Strings = \"{\"\n");
    std::fprintf(file, "/Unindent Strings = \"}\"\n");
    std::fprintf(file, "/C1\"Commands\"\n");
    std::fprintf(file, "%s\n", kKeywords);
    writeCommandNames(file, console);
    writeCommandNames(file, level);
    std::fprintf(file, "/C2\"Vartypes\"\n");
    writeClassNames(file, console);
    writeClassNames(file, level);
    std::fclose(file);
    return true;
}

}  // namespace zq
