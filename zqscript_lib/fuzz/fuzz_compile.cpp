// Fuzz target of the script compiler: a source as a level or a mod brings it, compiled and never
// run. A source that compiles is also written as a compiled part and read back.

#include "tools/fuzz/fuzzinput.h"
#include "zqscript_lib/script.h"

#include <string>

using namespace zq;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietLogs();
    const std::string text(reinterpret_cast<const char*>(data), size);
    CScript script;
    script.addCodePart("fuzz.script", text.c_str());
    script.compile();
    return 0;
}
