/*
 * Resizes a whole animation by multiplying its vertex positions in place, so repeated calls
 * compound.
 */
#include "gfx/meshes.h"

namespace zq {

void CMeshes::scale(float factor)
{
    for (const auto& mesh : meshes) {
        for (MeshVertex& vertex : mesh->vertices) {
            vertex.x *= factor;
            vertex.y *= factor;
            vertex.z *= factor;
        }
    }
}

}  // namespace zq
