#pragma once
// contentIconLookup: the sprite, blend mode and colour of an inline icon number of the rich text.
// 0-999 map sprites, 1000-1999 interface symbols in a party's colour, 2000-2999 tutorial
// pictures, 3000-3999 misc signs, 4000-4999 grey interface symbols, above that none.

#include <cstdint>

namespace zq {

struct PUREGFX;

struct ContentIcon {
    PUREGFX* sprite = nullptr;
    int16_t blend = 0;
    uint32_t color = 0;
};

// The interface symbol of a number, or null; installed by the in-game interface.
using InterfaceSymbolLookup = PUREGFX* (*)(int32_t symbol);
void setInterfaceSymbolLookup(InterfaceSymbolLookup lookup);

ContentIcon contentIconLookup(int32_t icon);
// Forgets the sprite lists resolved so far (the next lookup searches again).
void contentIconsReset();

}  // namespace zq
