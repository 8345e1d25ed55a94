// Fuzz target of scrambled script sources (".scry" files that levels and mods bring in place of
// their ".script"): the file is read as the loader reads it when the plain source is missing, and
// what it unscrambles to is compiled. Input: [u8 kind][bytes]; an even kind takes the bytes as the
// file, an odd kind takes them as a source and scrambles it with the key first, which must then
// read back to the very same text.

#include "tools/fuzz/fuzzinput.h"
#include "zqgen_lib/io/crypter.h"
#include "zqscript_lib/fuzz/fuzzengine.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace zq;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietLogs();
    fuzz::ScriptEngine& engine = fuzz::scriptEngine();
    if (size < 1)
        return 0;
    const std::string path = fuzz::scratchFolder() + "/fuzz.scry";
    const CCrypter crypter;
    if (data[0] & 1) {
        if (!crypter.writeFile(path.c_str(), data + 1, int32_t(size - 1)))
            return 0;
        std::string text;
        if (!crypter.readFile(path.c_str(), text) || text != std::string(reinterpret_cast<const char*>(data + 1), size - 1))
            std::abort();
    } else {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return 0;
        std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    }
    CScript& script = engine.begin();
    if (script.loadFile((fuzz::scratchFolder() + "/fuzz.script").c_str()))
        script.compile();
    script.reset();
    return 0;
}

// The sample folder's scripts as sources to scramble, and scrambled as the packer writes them.
extern "C" void ZqFuzzWriteSeeds(const char* folder)
{
    namespace fs = std::filesystem;
    const std::string path = fuzz::scratchFolder() + "/seed.scry";
    std::error_code error;
    for (const char* sub : {"scripts", "Levels"}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(fuzz::seedGameFolder()) / sub, error)) {
            if (entry.path().extension() != ".script")
                continue;
            const std::string source = fuzz::readFileBytes(entry.path());
            const std::string name = std::string(sub) + "-" + entry.path().stem().string();
            fuzz::writeSeed(folder, name + ".source", '\x01' + source);
            if (CCrypter().writeFile(path.c_str(), source.data(), int32_t(source.size())))
                fuzz::writeSeed(folder, name + ".scry", '\x00' + fuzz::readFileBytes(path));
        }
    }
}
