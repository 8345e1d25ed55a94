#pragma once
// The game's pseudo-random generator and the presentation generator beside it. The game's is the
// classic linear congruential generator of C run-time libraries (15-bit values), so that seeded
// sequences in stored games, replays and sessions stay the same.
//
//   state = state * 214013 + 2531011;  result = (state >> 16) & 0x7fff
//
// Game code draws through zq::rand(), which reads the generator installed with setRandom() or,
// when none is installed, the calling thread's own generator (seeded with 1, as the run-time
// library's was). Tests install their own generator or a fake derived from CRandom.

#include <cstdint>

namespace zq {

class CRandom {
public:
    static constexpr int32_t kMax = 0x7fff;

    explicit CRandom(uint32_t seed = 1) : m_state(seed) {}
    virtual ~CRandom() = default;

    void seed(uint32_t seed) { m_state = seed; }
    uint32_t state() const { return m_state; }

    // Next value in 0 … 0x7fff.
    virtual int32_t next();

private:
    uint32_t m_state;
};

// Installs `generator` for every thread (null restores the per-thread default generators).
// The caller keeps ownership and must keep it alive while installed.
void setRandom(CRandom* generator);

// The generator zq::rand() draws from on the calling thread.
CRandom& currentRandom();

// Next value in 0 … 0x7fff from the current generator.
int32_t rand();

// Seeds the current generator.
void srand(uint32_t seed);

// The generator of what only looks random (effect spread, jitter, sound variations): it never
// draws from the game's generator, whose sequence host and clients must share.
CRandom& visualRandom();

}  // namespace zq
