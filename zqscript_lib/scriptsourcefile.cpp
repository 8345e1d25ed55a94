/*
 * Reads script text into a string, either directly as a text file or through CCrypter for
 * scrambled files.
 */
#include "zqscript_lib/scriptsourcefile.h"

#include "zqgen_lib/crypter.h"
#include "zqgen_lib/file.h"

namespace zq {

bool scriptReadSourceFile(const std::string& gamePath, std::string& text)
{
    text.clear();
    _file file;
    if (!file.open("rt", gamePath.c_str()))
        return false;
    const char* all = file.readAll(0);
    // Without data the text stays empty, yet the read counts as successful.
    if (all)
        text.assign(all, static_cast<size_t>(file.getReadAllSize()));
    return true;
}

bool scriptReadScrambledFile(const std::string& gamePath, std::string& text)
{
    return CCrypter().readFile(gamePath.c_str(), text);
}

}  // namespace zq
