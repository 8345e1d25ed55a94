/*
 * Grows the sprite list with null gaps and takes over stored sprites.
 */
#include "gfx/puregfxlist.h"

namespace zq {

void CPureGfxList::setAt(size_t index, PUREGFX* sprite)
{
    if (index >= m_sprites.size())
        m_sprites.resize(index + 1);
    m_sprites[index].reset(sprite);
}

}  // namespace zq
