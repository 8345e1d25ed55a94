#pragma once
// Checks of names that come from outside (the command line, settings, scripts, the network) before
// they become parts of paths: mod, level and language names.

namespace zq {

// True when name is not empty, shorter than maxLength and holds only letters, digits, '_' and '-',
// and with allowSubfolders also '\' between (never at the start or end of, nor doubled in) parts.
bool isSafeGameName(const char* name, bool allowSubfolders, int maxLength = 256);

}  // namespace zq
