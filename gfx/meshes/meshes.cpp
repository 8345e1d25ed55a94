// Mesh animations: scaling and clearing every frame's mesh.
#include "gfx/meshes/meshes.h"

namespace zq {

CMeshes::~CMeshes()
{
    clear();
}

void CMeshes::scale(float factor)
{
    for (const auto& mesh : meshes)
        mesh->scale(factor);
}

void CMeshes::clear()
{
    meshes.clear();
    lRenderFlags = 0;
}

}  // namespace zq
