// Fuzz target of the script compiler: a source as a level or a mod brings it, compiled and never
// run (the compiled-part reader and writer have a target of their own, zqscript_fuzz_compiledpart).

#include "tools/fuzz/fuzzinput.h"
#include "zqscript_lib/fuzz/fuzzengine.h"

#include <string>

using namespace zq;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietLogs();
    fuzz::ScriptEngine& engine = fuzz::scriptEngine();
    const std::string text(reinterpret_cast<const char*>(data), size);
    CScript& script = engine.begin();
    script.addCodePart("fuzz.script", text.c_str());
    script.compile();
    script.reset();
    return 0;
}
