#pragma once
// The voice language as the game-control script functions set it: the shell binds the buffer it
// keeps the code in, and `game::setLanguageVoice` writes the first two characters there (not
// saved). The voice loaders read the same buffer.

#include <cstddef>

namespace zq::game {

void bindLanguageVoice(char* code, size_t size);
void setLanguageVoice(const char* language);

}  // namespace zq::game
