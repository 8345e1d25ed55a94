#pragma once
// The mod whose game script the next game loads (set by the scripts).

namespace zq {

inline constexpr int kModNameSize = 256;

// Empty: no mod.
extern char g_modToLoad[kModNameSize];

// Keeps the name when it is a valid mod name (letters, digits, '_' and '-'; it names a folder
// below "custom\mods"); an empty or null name clears it. False when the name is refused.
bool mods_setModToLoad(const char* name);

}  // namespace zq
