// The random pool: filling, renewing with the frame time and reading its entries.

#include "zqgen_lib/random/randompool.h"

#include <cstddef>
#include <vector>

#include "zqgen_lib/random/random.h"
#include "zqgen_lib/time/ticker.h"

namespace zq {

namespace {

constexpr int16_t kPoolCount = 20;
constexpr int32_t kPoolPeriodMs = 160;

struct RandomPool {
    _ticker ticker;
    std::vector<int16_t> entries;
};

RandomPool& pool()
{
    static RandomPool instance;
    return instance;
}

void fill(RandomPool& p)
{
    // Each fill draws one value per entry from the game's generator, so a refill moves that
    // sequence on by 20.
    for (auto& entry : p.entries)
        entry = static_cast<int16_t>(rand());
}

}  // namespace

void randomPoolInit()
{
    // The entries must exist before the refill, which only overwrites those present and would draw
    // nothing for an empty pool.
    pool().entries.assign(kPoolCount, 0);
    randomPoolRefill();
}

void randomPoolRefill()
{
    RandomPool& p = pool();
    p.ticker.start(kPoolPeriodMs, true);
    fill(p);
}

void randomPoolUpdate(int32_t frameMs)
{
    RandomPool& p = pool();
    // One call fills at most once, however large the ticker's answer is.
    if (p.ticker.advance(frameMs) > 0)
        fill(p);
}

int16_t randomPoolGet(int32_t index)
{
    const RandomPool& p = pool();
    // Before randomPoolInit and after randomPoolFree the pool is empty, so every index answers 0.
    if (index < 0 || static_cast<std::size_t>(index) >= p.entries.size())
        return 0;
    return p.entries[static_cast<std::size_t>(index)];
}

void randomPoolFree()
{
    RandomPool& p = pool();
    p.entries.clear();
    p.entries.shrink_to_fit();
    p.ticker.reset();
}

}  // namespace zq
