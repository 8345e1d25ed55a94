// 16-bit pixel figures: compareBlocks32x32 on equal blocks and on blocks that differ within the
// tolerance everywhere (the whole block is examined in both), against memcmp of the same 2 KiB;
// blitRect16 of a 256 x 256 rectangle between 512 x 512 buffers against memcpy of the same rows.
// Counters: nanoseconds per block and bytes per second.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gfx/draw/pixel16.h"

namespace {

using namespace zq;

constexpr int32_t kBlockPixels = 32 * 32;
constexpr int32_t kBuffer = 512;
constexpr int32_t kRect = 256;

std::vector<uint16_t> block(uint16_t seed)
{
    std::vector<uint16_t> pixels(kBlockPixels);
    for (int32_t i = 0; i < kBlockPixels; ++i)
        pixels[size_t(i)] = uint16_t((i * 37 + seed) & 0x7BDE);  // every channel's lowest bit clear
    return pixels;
}

void blockCounters(benchmark::State& state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockPixels * 2 * 2);
    state.counters["ns_per_block"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CompareBlocks32x32Equal(benchmark::State& state)
{
    setBlockCompareForLayout();
    const std::vector<uint16_t> a = block(1), b = a;
    for (auto _ : state)
        benchmark::DoNotOptimize(compareBlocks32x32(a.data(), b.data()));
    blockCounters(state);
}

void BM_CompareBlocks32x32WithinTolerance(benchmark::State& state)
{
    setBlockCompareForLayout();
    const std::vector<uint16_t> a = block(1);
    std::vector<uint16_t> b = a;
    for (uint16_t& p : b)
        p = uint16_t(p + 0x0421);  // one step in every channel
    for (auto _ : state)
        benchmark::DoNotOptimize(compareBlocks32x32(a.data(), b.data()));
    blockCounters(state);
}

void BM_MemcmpBlock(benchmark::State& state)
{
    const std::vector<uint16_t> a = block(1), b = a;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::memcmp(a.data(), b.data(), kBlockPixels * 2));
        benchmark::ClobberMemory();
    }
    blockCounters(state);
}

void rectCounters(benchmark::State& state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * kRect * kRect * 2);
}

void BM_BlitRect16(benchmark::State& state)
{
    std::vector<uint16_t> from(kBuffer * kBuffer, 0x1234), to(kBuffer * kBuffer);
    for (auto _ : state) {
        blitRect16({to.data(), kBuffer, kBuffer}, 100, 100, {from.data(), kBuffer, kBuffer}, 50, 50, kRect, kRect);
        benchmark::ClobberMemory();
    }
    rectCounters(state);
}

void BM_BlitRect16Pairs(benchmark::State& state)
{
    std::vector<uint16_t> from(kBuffer * kBuffer, 0x1234), to(kBuffer * kBuffer);
    for (auto _ : state) {
        blitRect16Pairs({to.data(), kBuffer, kBuffer}, 100, 100, {from.data(), kBuffer, kBuffer}, 50, 50, kRect, kRect);
        benchmark::ClobberMemory();
    }
    rectCounters(state);
}

void BM_MemcpyRows(benchmark::State& state)
{
    std::vector<uint16_t> from(kBuffer * kBuffer, 0x1234), to(kBuffer * kBuffer);
    for (auto _ : state) {
        for (int32_t row = 0; row < kRect; ++row)
            std::memcpy(to.data() + (100 + row) * kBuffer + 100, from.data() + (50 + row) * kBuffer + 50, kRect * 2);
        benchmark::ClobberMemory();
    }
    rectCounters(state);
}

}  // namespace

BENCHMARK(BM_CompareBlocks32x32Equal);
BENCHMARK(BM_CompareBlocks32x32WithinTolerance);
BENCHMARK(BM_MemcmpBlock);
BENCHMARK(BM_BlitRect16);
BENCHMARK(BM_BlitRect16Pairs);
BENCHMARK(BM_MemcpyRows);
