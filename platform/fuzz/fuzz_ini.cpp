// Fuzz target of the profile (ini) reader: "Brimel.ini", the level descriptions "Levels\*.ini" and
// "DynGFX.ini" come with the game and with mods. The input is the file; every section and key it
// names (the first 6 of each) is read as a string cut to a small or a large buffer, or as a
// number; then one key is changed, one added (which must read back as written) and one removed.

#include "platform/files/ini.h"
#include "tools/fuzz/fuzzinput.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace zq;

namespace {

// The text between the first '[' and the next ']' of each line, and the text before each '='.
void namesOf(const std::string& text, std::vector<std::string>& sections, std::vector<std::string>& keys)
{
    size_t start = 0;
    while (start < text.size() && (sections.size() < 6 || keys.size() < 6)) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t open = line.find('[');
        const size_t close = line.find(']', open == std::string::npos ? 0 : open);
        if (open != std::string::npos && close != std::string::npos && sections.size() < 6)
            sections.push_back(line.substr(open + 1, close - open - 1));
        else if (const size_t equals = line.find('='); equals != std::string::npos && keys.size() < 6)
            keys.push_back(line.substr(0, equals));
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietLogs();
    const std::string path = fuzz::inputFile(data, size, ".ini");
    if (path.empty())
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> sections;
    std::vector<std::string> keys;
    namesOf(text, sections, keys);
    if (sections.empty())
        sections.push_back("Settings");
    if (keys.empty())
        keys.push_back("Path");
    char small[4];
    char large[512];
    // Every file read parses the whole file: each pair is read one way, the ways taken in turn.
    size_t turn = 0;
    for (const std::string& section : sections) {
        for (const std::string& key : keys) {
            switch (turn++ % 3) {
            case 0: platform::iniGetString(path, section.c_str(), key.c_str(), "default", small, sizeof small); break;
            case 1: platform::iniGetString(path, section.c_str(), key.c_str(), nullptr, large, sizeof large); break;
            default: platform::iniGetInt(path, section.c_str(), key.c_str(), -7); break;
            }
        }
    }
    // A key added to a section of its own reads back as written, whatever the rest of the file holds.
    const std::string& section = sections.front();
    const std::string& key = keys.front();
    platform::iniWriteString(path, section.c_str(), key.c_str(), "changed");
    platform::iniGetString(path, section.c_str(), key.c_str(), "", large, sizeof large);
    platform::iniWriteString(path, "FuzzAdded", "Key", "12");
    if (platform::iniGetInt(path, "FuzzAdded", "Key", 0) != 12)
        std::abort();
    platform::iniWriteString(path, section.c_str(), key.c_str(), nullptr);
    return 0;
}
