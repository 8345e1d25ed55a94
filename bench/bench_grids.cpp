// Cell-grid rectangle operations against memset/memcpy of the same bytes, and the flood fill.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "zqgen_lib/geometry/memrectbuffer.h"

namespace {

constexpr int32_t kSide = 2048;
// Two bytes for each 16-bit cell: 2048 * 2048 * 2 = 8,388,608 bytes per pass, the figure the grid
// calls and their plain memory counterparts share.
constexpr int64_t kBytes = int64_t(kSide) * kSide * 2;

void BM_FillRect(benchmark::State& state)
{
    zq::CMemRectBuffer g;
    g.create16(kSide, kSide);
    uint32_t value = 0;
    for (auto _ : state) {
        g.fillRect(-1, 0, 0, 0, ++value);
        // Makes the compiler treat the cells as read, so the writes can't be dropped as unused.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_FillRect);

void BM_Memset(benchmark::State& state)
{
    std::vector<uint16_t> cells(size_t(kSide) * kSide);
    int value = 0;
    for (auto _ : state) {
        std::memset(cells.data(), ++value & 0xFF, size_t(kBytes));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_Memset);

void BM_OrRect(benchmark::State& state)
{
    zq::CMemRectBuffer g;
    g.create16(kSide, kSide);
    uint32_t mask = 1;
    for (auto _ : state) {
        g.orRect(-1, 0, 0, 0, mask);
        // Rotates the low 16 bits by one: 0x8000 becomes 0x10001, whose low half is 1 again. Each
        // bit of a cell gets its turn within 16 rounds.
        mask = (mask << 1) | (mask >> 15);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_OrRect);

void BM_CopyFrom(benchmark::State& state)
{
    zq::CMemRectBuffer source;
    source.create16(kSide, kSide);
    source.fillRect(-1, 0, 0, 0, 0x1234);
    zq::CMemRectBuffer dest;
    dest.create16(kSide, kSide);
    for (auto _ : state) {
        dest.copyFrom(source, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_CopyFrom);

void BM_Memcpy(benchmark::State& state)
{
    // The same cell value as in BM_CopyFrom, so both copy equal data.
    std::vector<uint16_t> source(size_t(kSide) * kSide, 0x1234);
    std::vector<uint16_t> dest(size_t(kSide) * kSide);
    for (auto _ : state) {
        std::memcpy(dest.data(), source.data(), size_t(kBytes));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_Memcpy);

// The open inside of a walled 2048 x 2048 grid, then a maze of vertical walls with alternating
// gaps (many short spans), refilled with 0 between runs.
void floodFillBench(benchmark::State& state, bool maze)
{
    zq::CMemRectBuffer g;
    g.create16(kSide, kSide);
    // Runs before each fill with the timer paused, because a fill leaves no open cells for the
    // next one.
    auto reset = [&] {
        g.fillRect(-1, 0, 0, 0, 0);
        g.fillBorder(1, 1);
        if (!maze)
            return;
        // Walls stand on even columns and odd ones stay open. The gap is at y = 1 for x = 2 and at
        // y = 2046 for x = 4, so the fill has to run the full height of a column to reach the
        // next.
        for (int32_t x = 2; x < kSide - 1; x += 2) {
            g.fillRect(x, 1, x, kSide - 2, 1);
            g.set(x, (x / 2) % 2 ? 1 : kSide - 2, 0);
        }
    };
    int64_t cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset();
        state.ResumeTiming();
        g.floodFill(7, 1, 1);
        state.PauseTiming();
        // Counted once, as reset rebuilds the same layout for each run. The value 7 differs from
        // both open cells (0) and walls (1), so it marks just what the fill reached.
        if (cells == 0) {
            for (int32_t y = 0; y < kSide; ++y)
                for (int32_t x = 0; x < kSide; ++x)
                    cells += g.get(x, y) == 7;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * cells);
}

// The fill covers 2046 * 2046 = 4,186,116 cells inside the border.
void BM_FloodFillOpen(benchmark::State& state)
{
    floodFillBench(state, false);
}
BENCHMARK(BM_FloodFillOpen)->Unit(benchmark::kMillisecond);

// 1023 open columns of 2046 cells plus 1023 gaps make 2,094,081 cells, about half the open case,
// so compare the two by items per second.
void BM_FloodFillMaze(benchmark::State& state)
{
    floodFillBench(state, true);
}
BENCHMARK(BM_FloodFillMaze)->Unit(benchmark::kMillisecond);

}  // namespace
