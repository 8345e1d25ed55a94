// Fuzz target of compiled script parts (files of compiled lines with their source). Input:
// [u8 kind][bytes]; an even kind reads the bytes as a compiled part, an odd kind compiles them as
// a source first and writes its part. A part that reads is written again and read back; that
// second file must write out to the very same bytes.

#include "tools/fuzz/fuzzinput.h"
#include "zqscript_lib/fuzz/fuzzengine.h"

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace zq;

namespace {

// The part's file as this engine writes it; empty when it cannot be written.
std::string written(CScript& script, const CScriptCodePart& part, const std::string& path)
{
    if (!script.writeCompiledPart(part, path.c_str()))
        return {};
    return fuzz::readFileBytes(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietLogs();
    fuzz::ScriptEngine& engine = fuzz::scriptEngine();
    if (size < 1)
        return 0;
    CScript& script = engine.begin();
    std::string path;
    if (data[0] & 1) {
        script.addCodePart("fuzz.script", std::string(reinterpret_cast<const char*>(data + 1), size - 1).c_str());
        if (!script.compile() || script.codeParts.empty())
            return 0;
        path = fuzz::scratchFolder() + "/source.ccp";
        if (written(script, *script.codeParts.front(), path).empty())
            return 0;
    } else {
        path = fuzz::inputFile(data + 1, size - 1, ".ccp");
        if (path.empty())
            return 0;
    }
    std::unique_ptr<CScriptCodePart> part = script.readCompiledPart(path.c_str());
    if (!part)
        return 0;
    const std::string again = fuzz::scratchFolder() + "/again.ccp";
    const std::string first = written(script, *part, again);
    std::unique_ptr<CScriptCodePart> reread = script.readCompiledPart(again.c_str());
    if (!reread || written(script, *reread, again) != first)
        std::abort();
    script.reset();
    return 0;
}

namespace {

// Sources of the engine's own commands: what any compiled part holds.
constexpr const char* kSources[] = {
    "int i;\nfloat x = 1.5;\nstring s = \"text\";\nfor (i = 0; i < 4; i++) {\n  x = x * 2 + i;\n}\nprint(s, x, \"\\n\");\n",
    "int f(int a, int b) {\n  if (a > b) { return a - b; }\n  return f(b, a);\n}\nint r = f(3, 9);\nswitch (r) {\ncase 6: print(\"six\"); break;\n}\n",
    "class point { int x; int y; };\npoint p;\np.x = 3;\nint list[];\nlist.add(p.x);\nlabel1:\nwhile (list.size() < 5) { list.add(1); }\n",
};

}  // namespace

// Compiled parts of the sample folder's scripts that compile with the engine alone, and of a few
// sources of the engine's own commands; the sources themselves as odd-kind inputs.
extern "C" void ZqFuzzWriteSeeds(const char* folder)
{
    namespace fs = std::filesystem;
    fuzz::ScriptEngine engine;
    int n = 0;
    auto add = [&](const std::string& source) {
        fuzz::writeSeed(folder, "source" + std::to_string(n), '\x01' + source);
        CScript& script = engine.begin();
        script.addCodePart("seed.script", source.c_str());
        const std::string path = fuzz::scratchFolder() + "/seed.ccp";
        if (script.compile() && !script.codeParts.empty() && script.writeCompiledPart(*script.codeParts.front(), path.c_str()))
            fuzz::writeSeed(folder, "part" + std::to_string(n), '\x00' + fuzz::readFileBytes(path));
        ++n;
    };
    for (const char* source : kSources)
        add(source);
    std::error_code error;
    for (const char* sub : {"scripts", "Levels"})
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(fuzz::seedGameFolder()) / sub, error))
            if (entry.path().extension() == ".script")
                add(fuzz::readFileBytes(entry.path()));
}
