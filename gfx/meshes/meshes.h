#pragma once
// CMeshes: an animation of meshes (owned), one per frame, with its resource name and its render
// flags. Bit 0 of the flag word marks a permanent mesh list that a purge keeps.

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/meshes/mesh.h"
#include "zqgen_lib/resources/resource.h"
#include "zqgen_lib/resources/resstring.h"

namespace zq {

class CMeshes : public CResource {
public:
    CMeshes() = default;
    ~CMeshes() override;

    // Scales every mesh (vertices and centre) by the factor.
    void scale(float factor);
    // Destroys every mesh and sets the render flags to 0.
    void clear();

    std::vector<std::unique_ptr<CMesh>> meshes;
    CResString strName;
    int32_t lRenderFlags = 0;
};

}  // namespace zq
