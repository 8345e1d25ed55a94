#pragma once
// The numbered debug variables that the console command "dbgsetvar" sets. Developer aids read
// them; nothing else depends on them. Every variable is 0 until set.

#include <cstdint>

namespace zq {

inline constexpr int32_t kDbgNoDamage = 519;
inline constexpr int32_t kDbgDamageText = 538;

int32_t dbgGetVar(int32_t number);
void dbgSetVar(int32_t number, int32_t value);
// Every variable back to 0.
void dbgResetVars();

}  // namespace zq
