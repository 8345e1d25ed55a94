// Fuzz target of the registry text file (the install path and the few values the game keeps in
// the user's config folder; a user may edit it by hand). The input is the file: the game's own
// value and every key and name the file holds (the first 6 of each) are read; then a value is
// written into the first key and into a new one, and each must read back as written.

#include "platform/files/registry.h"
#include "tools/fuzz/fuzzinput.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace zq;

namespace {

constexpr const char* kGameKey = "software\\daltrix\\Brimel";

void namesOf(const std::string& text, std::vector<std::string>& keys, std::vector<std::string>& names)
{
    size_t start = 0;
    while (start < text.size() && (keys.size() < 6 || names.size() < 6)) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t open = line.find('[');
        const size_t close = line.rfind(']');
        if (open != std::string::npos && close != std::string::npos && close > open && keys.size() < 6)
            keys.push_back(line.substr(open + 1, close - open - 1));
        else if (const size_t equals = line.find('='); equals != std::string::npos && names.size() < 6)
            names.push_back(line.substr(0, equals));
        start = end + 1;
    }
}

void mustReadBack(const platform::RegistryStore& store, const std::string& key, const std::string& name,
                  const std::string& value)
{
    std::string read;
    if (!store.read(key, name, read) || read != value)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietLogs();
    const std::string path = fuzz::inputFile(data, size, ".cfg");
    if (path.empty())
        return 0;
    std::vector<std::string> keys{kGameKey};
    std::vector<std::string> names{"Path"};
    namesOf(std::string(reinterpret_cast<const char*>(data), size), keys, names);
    platform::RegistryStore store(path);
    std::string value;
    for (const std::string& key : keys)
        for (const std::string& name : names)
            store.read(key, name, value);
    // What the store accepts it gives back.
    if (store.write(keys.back(), names.back(), " a value "))
        mustReadBack(store, keys.back(), names.back(), " a value ");
    if (store.write(kGameKey, "Path", "/opt/brimel"))
        mustReadBack(store, kGameKey, "Path", "/opt/brimel");
    if (store.write("fuzz\\added", "Name", "1"))
        mustReadBack(store, "fuzz\\added", "Name", "1");
    return 0;
}

// Files the store writes itself, and one edited by hand.
extern "C" void ZqFuzzWriteSeeds(const char* folder)
{
    const std::string path = fuzz::scratchFolder() + "/seed.cfg";
    std::remove(path.c_str());
    platform::RegistryStore store(path);
    store.write(kGameKey, "Path", "/opt/brimel");
    store.write(kGameKey, "Language", "en");
    store.write("software\\daltrix\\Brimel\\Online", "Master", "127.0.0.1:6000");
    fuzz::writeSeed(folder, "written.cfg", fuzz::readFileBytes(path));
    fuzz::writeSeed(folder, "edited.cfg",
                    "# the install path\r\n[Software\\Daltrix\\Brimel]\r\n  path = /usr/games/brimel\r\n; old\r\n"
                    "[other]\r\nPath=x\r\n[software\\daltrix\\brimel]\r\nLanguage=de\r\n");
    // Found by fuzzing: a name that begins as a comment was written and could not be read back.
    fuzz::writeSeed(folder, "finding-comment-name.cfg",
                    std::string("[General]\n; Settings \x01\0\0Name=Skirmis\0\0\0\0h\n", 42));
}
