#pragma once
// A pool of 20 random numbers renewed every 160 ms of frame time, so that game code reading the
// same entry within a frame sees the same value.

#include <cstdint>

namespace zq {

// Count 20, allocates the entries, then refills.
void randomPoolInit();
// Starts the pool's ticker (160 ms, repeating) and fills every entry with zq::rand().
void randomPoolRefill();
// Advances the pool's ticker by the frame time; refills when one or more periods completed.
void randomPoolUpdate(int32_t frameMs);
// Entry i; 0 outside the pool (also before randomPoolInit and for negative indexes).
int16_t randomPoolGet(int32_t index);
// Frees the entries.
void randomPoolFree();

}  // namespace zq
