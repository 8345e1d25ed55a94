#include "scriptif/syntaxwordfile.h"

#include "platform/files.h"

#include <cstdio>

namespace zq {

namespace {

constexpr const char* kKeywords = "function\nwhile\nfor\nif\n#skipif\n#include\n#define\n#vdefine\n#breakpoint\npfunc\n#print\n";

}  // namespace

bool WriteSyntaxWordFile(const char* path)
{
    FILE* file = path ? platform::openFile(path, "wt") : nullptr;
    if (!file)
        return false;
    std::fprintf(file, "/L10\"zq game script\" Line Comment = // Nocase Block Comment On = /* Block Comment Off = */ "
                       "Escape Char = \\ String Chars = \"' File Extensions = SCRIPT\n");
    std::fprintf(file, "/Function String = \"%%^{function^}*(\"\n");
    std::fprintf(file, "/Delimiters = ~!@%%^&*()-+=|\\/{}[];\"'<> ,\t.?\n");
    std::fprintf(file, "/Indent Strings = \"{\"\n");
    std::fprintf(file, "/Unindent Strings = \"}\"\n");
    std::fprintf(file, "/C1\"Commands\"\n");
    std::fprintf(file, "%s\n", kKeywords);
    // The command names of the console and the level engine follow here once the script engines
    // register their commands; each list ends with an empty line.
    std::fprintf(file, "\n\n");
    std::fprintf(file, "/C2\"Vartypes\"\n");
    // Likewise the class names of both engines.
    std::fprintf(file, "\n\n");
    std::fclose(file);
    return true;
}

}  // namespace zq
