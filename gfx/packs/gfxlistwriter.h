#pragma once
// Writer of graphics-list sections ("DynGFX.ini"): numbered "Load%d" and "Data%d" keys.

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

struct GfxListLine {
    int32_t key = 0;    // the key number; 0 takes the number after the previous line
    std::string load;   // "PACK.MTU BASE first last ANIM_x+offset TYPE ..."
    std::string data;   // "FILENR:1,1,ANIMNR:1,1"; empty writes no Data key
};

// The text of one section, "[name]" and its keys.
std::string formatGfxListSection(const std::string& name, const std::vector<GfxListLine>& lines);

}  // namespace zq
