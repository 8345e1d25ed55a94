// Writing graphics-list sections.
#include "gfx/packs/gfxlistwriter.h"

namespace zq {

// Builds the text of one ini section; a line without a key number continues from the previous one,
// so keys 0, 20, 0 are written as 1, 20, 21.
std::string formatGfxListSection(const std::string& name, const std::vector<GfxListLine>& lines)
{
    std::string text = "[" + name + "]\n";
    int32_t key = 0;
    for (const GfxListLine& line : lines) {
        key = line.key > 0 ? line.key : key + 1;
        text += "Load" + std::to_string(key) + "=" + line.load + "\n";
        if (!line.data.empty())
            text += "Data" + std::to_string(key) + "=" + line.data + "\n";
    }
    return text + "\n";
}

}  // namespace zq
