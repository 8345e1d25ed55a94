#pragma once
// The interface symbols that info texts show with icon codes 1000-1999 and 4000-4999: weapon
// kind, attack kind, armour, unit class, weapon mode, effects and miscellaneous signs, each a
// sprite of a named list resolved on first use.

#include <cstdint>

namespace zq {

struct PUREGFX;

// Where a symbol's sprite lies: the list's name and the index in it; a null name for none.
struct InterfaceSymbolSource {
    const char* list = nullptr;
    int32_t index = 0;
};
InterfaceSymbolSource InterfaceSymbolSourceOf(int32_t symbol);

// The sprite of a symbol number, or null.
PUREGFX* InterfaceSymbolSprite(int32_t symbol);
// Forgets the lists resolved so far.
void InterfaceSymbolsReset();

}  // namespace zq
