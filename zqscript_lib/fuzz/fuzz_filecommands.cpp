// Fuzz target of the scripts' file commands: a script reads a file that a level, a mod or a
// player put into the game or user folder. Input: [u8 script][file bytes]; the script (of three)
// reads the file in text mode line by line, in binary mode value by value, or finds it and reads
// it in both modes, with the error, end and line-number queries between.

#include "tools/fuzz/fuzzinput.h"
#include "zqscript_lib/fuzz/fuzzengine.h"
#include "zqscript_lib/values/scriptvarfile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace zq;

namespace {

constexpr const char* kScripts[] = {
    // Text mode, line by line.
    "file f;\nstring s;\nint n;\nint lines;\n"
    "if (f.open(\"data\\\\input.txt\", \"rt\")) {\n"
    "  while (!f.eof() && n < 400) {\n    f.readString(s);\n    n = n + 1;\n  }\n"
    "  lines = f.getLineNo();\n  n = f.error();\n  f.close();\n}\n",
    // Binary mode, value by value.
    "file f;\nint i;\nfloat x;\nstring s;\nint n;\n"
    "if (f.open(\"data\\\\input.txt\", \"rb\")) {\n"
    "  while (!f.eof() && n < 400) {\n    f.readInt(i);\n    f.readFloat(x);\n    f.readString(s);\n"
    "    if (f.error()) { f.clearError(); }\n    n = n + 1;\n  }\n  f.close();\n}\n",
    // Found by the folder search, then read in both modes and appended to.
    "file f;\nstring found[];\nstring s;\nint i;\nint n;\n"
    "n = filesys::find(found, \"data\", \"*.txt\", 0);\n"
    "if (file::exists(\"data\\\\input.txt\") && file::isOverwriteable(\"data\\\\input.txt\")) {\n"
    "  if (f.open(\"data\\\\input.txt\", \"rt+\")) { f.readString(s); f.readString(s); f.readInt(i); f.close(); }\n"
    "  if (f.open(\"data\\\\input.txt\", \"rb+\")) { f.readInt(i); f.readString(s); f.writeInt(i); f.close(); }\n"
    "  if (f.open(\"data\\\\input.txt\", \"at\")) { f.writeString(s); f.close(); }\n"
    "}\n",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietLogs();
    fuzz::ScriptEngine& engine = fuzz::scriptEngine();
    if (size < 1)
        return 0;
    namespace fs = std::filesystem;
    const fs::path root = fs::path(fuzz::scratchFolder()) / "files";
    std::error_code error;
    fs::create_directories(root / "data", error);
    if (FILE* file = std::fopen((root / "data" / "input.txt").c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    } else {
        return 0;
    }
    CScriptVarFile::setRoots(root.string(), root.string());
    CScript& script = engine.begin();
    script.addCodePart("fuzz.script", kScripts[data[0] % 3]);
    if (!script.compile())
        std::abort();  // the scripts are the target's own
    if (script.start(nullptr)) {
        for (int frame = 0; frame < 200; ++frame) {
            const int32_t result = script.process(16);
            if (result == 4096 || result == 256)
                break;
        }
    }
    script.reset();
    CScriptVarFile::resetRoots();
    return 0;
}

// The sample folder's text files: settings, level descriptions, texts and scripts.
extern "C" void ZqFuzzWriteSeeds(const char* folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    int n = 0;
    for (const char* sub : {".", "misc", "Levels", "lng/en"}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(fuzz::seedGameFolder()) / sub, error)) {
            if (!entry.is_regular_file() || entry.file_size() > 65536 || n >= 48)
                continue;
            const std::string bytes = fuzz::readFileBytes(entry.path());
            for (char script = 0; script < 3; ++script)
                fuzz::writeSeed(folder, "file" + std::to_string(n) + "-" + std::to_string(int(script)), script + bytes);
            ++n;
        }
    }
}
