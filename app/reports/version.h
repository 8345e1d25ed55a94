#pragma once
// The version text of the game: window title, reports and logs.

namespace zq {

inline constexpr const char* kGameVersionText = "Brimel v1.09.8";

}  // namespace zq
