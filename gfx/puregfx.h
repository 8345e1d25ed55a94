#pragma once
// PUREGFX: one sprite: its size, its drawing offset and its pixel data.

#include <cstdint>
#include <vector>

namespace zq {

struct PUREGFX {
    int16_t sWidth = 0;
    int16_t sHeight = 0;
    int16_t sOffX = 0;
    int16_t sOffY = 0;
    int16_t sBpp = 0;
    // The pixel data as stored (a TGA chunk record until the sprite is converted).
    std::vector<uint8_t> data;
};

}  // namespace zq
