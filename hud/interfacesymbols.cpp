// The interface symbols: none yet.

#include "hud/interfacesymbols.h"

namespace zq {

PUREGFX* InterfaceSymbolSprite(int32_t)
{
    return nullptr;
}

}  // namespace zq
