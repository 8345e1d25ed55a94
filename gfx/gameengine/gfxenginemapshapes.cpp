// The shape-mesh command of the game's engine: a map shape's mesh textured from the sprite list
// "maps", its texture moved by the shape's scroll.
#include "gfx/gameengine/gfxenginebrimel.h"

#include "gfx/engine/gfxcache.h"
#include "gfx/gameengine/c3dshape.h"
#include "gfx/sprites/puregfxlist.h"

namespace zq {

namespace {

constexpr const char* kShapeTextureList = "maps";

// The vertex pool shapes are loaded into: 2, else 1, else the engine's pool 0.
int16_t shapePool(zqgapi& api)
{
    for (const int16_t pool : {int16_t(2), int16_t(1)}) {
        if (api.vcp_getPool(pool))
            return pool;
    }
    return 0;
}

}  // namespace

PUREGFX* CGfxEngineBrimel::shapeTexture(const C3DShape& shape)
{
    if (shape.sTexture <= 0)
        return nullptr;
    if (!m_mapsList)
        m_mapsList = std::make_unique<CResString>(kShapeTextureList);
    const auto* list = dynamic_cast<const CPureGfxList*>(m_mapsList->getGfx(true));
    return list ? list->getAt(size_t(shape.sTexture - 1)) : nullptr;
}

void CGfxEngineBrimel::drawShapeMesh(C3DShape* shape, int32_t x, int32_t y, int32_t layer)
{
    if (!shape)
        return;
    PUREGFX* texture = shapeTexture(*shape);
    CMesh& mesh = shape->drawnMesh();
    if (mesh.rclIndices.empty())
        return;
    if (isRecording()) {
        if (texture)
            cacheNow(texture);
        if (!mesh.isCached(*m_api))
            mesh.update(*m_api, false, shapePool(*m_api));
        CGfxPipeCmd* cmd = recordRect(GFXOP_DRAWSHAPEMESH, x, y, 0, 0);
        cmd->pParamB = CGfxPipeCmd::fromPtr(shape);
        cmd->lParamA = CGfxPipeCmd::fromInt(layer);
        return;
    }
    if (!mesh.isCached(*m_api))
        mesh.update(*m_api, false, shapePool(*m_api));
    bindTexture(texture && texture->lCacheTex ? texture->lCacheTex->pCacheTex : nullptr);
    zqgapi& api = *m_api;
    api.mtx_loadScaling(1, -1, 1);
    api.mtx_translate(float(x), float(y), 0);
    api.pipe_setWorldMatrix();
    // Shapes whose coordinates follow the view carry their scroll in the coordinates already.
    const bool scrolled = shape->sUVMode != 2;
    api.mtx_loadIdentity();
    if (scrolled)
        api.mtx_translate2D(shape->fScrollU, -shape->fScrollV);
    // Coordinates 0 to 1 span the texture's place in its cache texture. A texture that shares its
    // cache texture with others repeats within its own place.
    float rect[4] = {0, 0, 1, 1};
    if (texture && texture->pCache && texture->pCache->textureRect(texture, rect)) {
        api.mtx_scale(rect[2] - rect[0], rect[3] - rect[1], 1);
        api.mtx_translate2D(rect[0], rect[1]);
    }
    api.pipe_setTextureMatrix();
    const bool part = rect[0] > 0.0f || rect[1] > 0.0f || rect[2] < 1.0f || rect[3] < 1.0f;
    if (part)
        api.pipe_setTextureWrapRect(rect);
    for (size_t group = 0; group < mesh.cacheRefs.size(); ++group) {
        const bool strip = group < mesh.groupKinds.size() && mesh.groupKinds[group] == MESH_GROUP_STRIP;
        api.pipe_renderVC(&mesh.cacheRefs[group], strip ? GAPI_PRIM_TRIANGLESTRIP : GAPI_PRIM_TRIANGLELIST);
    }
    if (part)
        api.pipe_setTextureWrapRect(nullptr);
    api.mtx_loadIdentity();
    api.pipe_setTextureMatrix();
}

}  // namespace zq
