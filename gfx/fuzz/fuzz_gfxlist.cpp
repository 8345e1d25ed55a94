// Fuzz target of the graphics lists and the pack loader: "DynGFX.ini" and the packs it names come
// with mods. The input is the list file, then a zero byte and the bytes of a pack (when there is
// one): every section of the list is read as the game reads it, the pack bytes are written under
// the name of every pack the sections name, and the packs are loaded into the animation tables
// (frames decoded, shadows rendered, alpha pictures split, frames cropped and compressed).

#include "gfx/packs/gfxlist.h"
#include "tools/fuzz/fuzzinput.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace zq;

namespace {

std::vector<std::string> sectionsOf(const std::string& text)
{
    std::vector<std::string> sections;
    size_t start = 0;
    while (start < text.size() && sections.size() < 8) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const size_t open = text.find('[', start);
        const size_t close = open < end ? text.find(']', open) : std::string::npos;
        if (close < end)
            sections.push_back(text.substr(open + 1, close - open - 1));
        start = end + 1;
    }
    return sections;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietLogs();
    static AnimTables* tables = new AnimTables;  // 600 KB of pointers: made once
    fuzz::InScratchFolder here;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t zero = input.find('\0');
    const std::string list = input.substr(0, zero);
    std::error_code error;
    std::filesystem::remove_all("GFX", error);
    {
        FILE* file = std::fopen("DynGFX.ini", "wb");
        if (!file)
            return 0;
        std::fwrite(list.data(), 1, list.size(), file);
        std::fclose(file);
    }
    CGfxList gfx;
    for (const std::string& section : sectionsOf(list)) {
        LoadGFXList(gfx, section.c_str());
        Load3DBList(section.c_str());
    }
    if (zero != std::string::npos) {
        std::filesystem::create_directory("GFX", error);
        size_t written = 0;
        for (const auto& pack : gfx.packs) {
            if (written++ == 4)
                break;
            if (pack->name.find_first_of("/\\") != std::string::npos)
                continue;
            if (FILE* file = std::fopen(("GFX/" + pack->name).c_str(), "wb")) {
                std::fwrite(data + zero + 1, 1, size - zero - 1, file);
                std::fclose(file);
            }
        }
    }
    GfxPackSettings settings;
    settings.folder = "GFX\\";
    size_t next = 0;
    while (next < 4 && LoadNextGFXPack(gfx, next, *tables, settings)) {
    }
    tables->freeAll();
    gfx.packs.clear();
    return 0;
}

// The sample folder's list with each of its packs.
extern "C" void ZqFuzzWriteSeeds(const char* folder)
{
    namespace fs = std::filesystem;
    const fs::path game = fuzz::seedGameFolder();
    const std::string list = fuzz::readFileBytes(game / "DynGFX.ini");
    if (list.empty())
        return;
    fuzz::writeSeed(folder, "list", list);
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(game / "gfx", error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".MTU") == 0)
            fuzz::writeSeed(folder, "list+" + name, list + '\0' + fuzz::readFileBytes(entry.path()));
    }
}
