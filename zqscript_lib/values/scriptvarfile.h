#pragma once
// CScriptVarFile: the "file" class. A file opened by the script, and the file-system commands.
//
// Scripts name files relative to two roots: files are read from the user's data folder when they
// are there, else from the game folder; files are written, deleted and folders made in the
// user's data folder only. Absolute paths and ".." that leave a root are refused with a runtime
// error.

#include <cstdint>
#include <string>

#include "zqgen_lib/io/file.h"
#include "zqscript_lib/values/scriptvar.h"

namespace zq {

class CScriptCommandSet;
class CScriptClasses;

class CScriptVarFile : public CScriptVar {
public:
    const char* getTypeName() override { return "file"; }

    // The roots of script file paths (Linux paths). Defaults: the working directory (the game
    // folder) for reading, the platform's write root for writing (the game's folder in the user's
    // data home, or the game folder in portable mode). resetRoots() returns to the defaults.
    static void setRoots(const std::string& readRoot, const std::string& writeRoot);
    static void resetRoots();
    // The Linux path of a script path for reading or writing; false when the path is refused.
    static bool resolveForRead(const char* path, std::string& out);
    static bool resolveForWrite(const char* path, std::string& out);

    // Registers the type's commands in the command set (the engine calls it once, in its order).
    static bool registerCommands(CScriptCommandSet* commands);
    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t) { return new CScriptVarFile(); }

    _file file;
    uint8_t textMode = 0;
    int32_t lineNo = 0;
};

}  // namespace zq
