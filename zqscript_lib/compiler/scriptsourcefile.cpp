// Script source files read from the game folder.

#include "zqscript_lib/compiler/scriptsourcefile.h"

#include "platform/files/path.h"
#include "zqgen_lib/io/crypter.h"
#include "zqgen_lib/io/file.h"

namespace zq {

namespace {

std::string g_sourceRoot;

// The path to open: the game path itself, or its resolution inside the source root.
bool sourcePath(const std::string& gamePath, std::string& path)
{
    if (g_sourceRoot.empty()) {
        path = gamePath;
        return true;
    }
    return platform::resolveInRoot(g_sourceRoot, gamePath, path);
}

}  // namespace

void scriptSetSourceRoot(std::string root)
{
    g_sourceRoot = std::move(root);
}

const std::string& scriptSourceRoot()
{
    return g_sourceRoot;
}

bool scriptReadSourceFile(const std::string& gamePath, std::string& text)
{
    text.clear();
    std::string path;
    _file file;
    if (!sourcePath(gamePath, path) || !file.open("rt", path.c_str()))
        return false;
    const char* all = file.readAll(0);
    if (all)
        text.assign(all, static_cast<size_t>(file.getReadAllSize()));
    return true;
}

bool scriptReadScrambledFile(const std::string& gamePath, std::string& text)
{
    std::string path;
    return sourcePath(gamePath, path) && CCrypter().readFile(path.c_str(), text);
}

}  // namespace zq
