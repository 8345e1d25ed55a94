// The game's generator, installed or per thread, and the presentation generator.

#include "zqgen_lib/random/random.h"

#include <atomic>

namespace zq {

namespace {

std::atomic<CRandom*> g_installed{nullptr};

CRandom& threadRandom()
{
    // Without an installed generator, srand affects only the calling thread's sequence.
    thread_local CRandom generator(1);
    return generator;
}

}  // namespace

int32_t CRandom::next()
{
    // Unsigned arithmetic wraps at 32 bits, which the sequence relies on. From seed 1 the state
    // becomes 2745024 and the first result is 41.
    m_state = m_state * 214013u + 2531011u;
    return static_cast<int32_t>((m_state >> 16) & 0x7fffu);
}

void setRandom(CRandom* generator)
{
    g_installed.store(generator);
}

CRandom& currentRandom()
{
    CRandom* installed = g_installed.load();
    return installed ? *installed : threadRandom();
}

int32_t rand()
{
    return currentRandom().next();
}

void srand(uint32_t seed)
{
    currentRandom().seed(seed);
}

CRandom& visualRandom()
{
    // The fixed seed gives the same sequence in each run.
    static CRandom generator(0x5EED);
    return generator;
}

}  // namespace zq
