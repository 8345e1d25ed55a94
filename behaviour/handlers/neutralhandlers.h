#pragma once
// What the neutral objects' handlers keep beside the records: the snares' shared start offset
// (put back to 0 by the level start) and the toxic area's effect period.

#include <cstdint>

namespace zq {

// The offset the next snare starts at (0, 250, ... 4750 ms, then 0 again).
void resetSnarePhase();
int32_t snarePhase();
// The period the toxic area's effect lists run at: 12500 / strength in percent; a strength of 0
// (or less) counts as 1.
int32_t toxicAreaPeriod(int16_t strength);

}  // namespace zq
