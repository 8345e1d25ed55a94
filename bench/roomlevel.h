#pragma once
// The benchmark level of the route server: 256 x 256 cells of 32-cell rooms whose walls have one
// or two four-cell doorways placed from a seed, and the small generator that places them.

#include "zqgen_lib/geometry/memrectbuffer.h"

#include <cstdint>

namespace zq::bench {

inline constexpr int32_t kRoomLevelCells = 256;
inline constexpr int32_t kRoomSize = 32;
inline constexpr uint32_t kRoomWall = 0x80000000u;

// A small deterministic generator for levels and queries.
struct Lcg {
    uint32_t s;
    uint32_t next(uint32_t n)
    {
        s = s * 1664525u + 1013904223u;
        return (s >> 8) % n;
    }
};

// Walls every 32 cells both ways, each wall piece between two crossings with one or two doorways
// of four cells.
inline void buildRoomLevel(CMemRectBuffer& attributes, uint32_t seed)
{
    const int32_t cells = kRoomLevelCells;
    attributes.create32(cells, cells);
    Lcg rng{seed};
    for (int32_t k = kRoomSize; k < cells; k += kRoomSize) {
        for (int32_t i = 0; i < cells; ++i) {
            attributes.set(k, i, kRoomWall);
            attributes.set(i, k, kRoomWall);
        }
    }
    for (int32_t k = kRoomSize; k < cells; k += kRoomSize) {
        for (int32_t piece = 0; piece < cells; piece += kRoomSize) {
            const int32_t doors = 1 + int32_t(rng.next(2));
            for (int32_t d = 0; d < doors; ++d) {
                const int32_t at = piece + 4 + int32_t(rng.next(kRoomSize - 10));
                for (int32_t j = at; j < at + 4; ++j) {
                    attributes.set(k, j, 0);
                    attributes.set(j, k, 0);
                }
            }
        }
    }
}

}  // namespace zq::bench
