#pragma once
// The interface symbols that info texts show with icon codes 1000-1999 and 4000-4999. Until the
// info panels bring the symbol sprite lists, no number has a symbol (such icons measure only
// their growth).

#include <cstdint>

namespace zq {

struct PUREGFX;

// The sprite of a symbol number, or null.
PUREGFX* InterfaceSymbolSprite(int32_t symbol);

}  // namespace zq
