#pragma once
// CMeshes: an animation of meshes (owned), one per frame, with its resource name and its render
// flags. Bit 0 of the flag word marks a permanent mesh list that a purge keeps.

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/mesh.h"
#include "zqgen_lib/resource.h"
#include "zqgen_lib/resstring.h"

namespace zq {

class CMeshes : public CResource {
public:
    ~CMeshes() override = default;

    // Multiplies every vertex coordinate of every mesh by the factor.
    void scale(float factor);

    std::vector<std::unique_ptr<CMesh>> meshes;
    CResString strName;
    int32_t lRenderFlags = 0;
};

}  // namespace zq
