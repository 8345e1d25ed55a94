#pragma once
// Writer of sprite-list chunk files: a top chunk "[TGAs]" with one sub-chunk per list and one per
// frame below it; compressed 16-bit frames are stored as raw sprite records, others as TGAs.

#include <string>
#include <vector>

#include "gfx/sprites/puregfx.h"

namespace zq {

struct SpriteListSource {
    std::string name;
    std::vector<const PUREGFX*> frames;
};

// Creates the file at the path (replacing it only when the whole file was written).
bool writeSpriteListFile(const char* path, const std::vector<SpriteListSource>& lists);

}  // namespace zq
