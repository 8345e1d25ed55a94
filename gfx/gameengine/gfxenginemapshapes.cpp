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
    // Coordinates 0 to 1 span the texture's place in its cache texture. Only a texture that fills a
    // whole cache texture (256 x 256) repeats across a shape.
    float rect[4] = {0, 0, 1, 1};
    if (texture && texture->pCache && texture->pCache->textureRect(texture, rect)) {
        api.mtx_scale(rect[2] - rect[0], rect[3] - rect[1], 1);
        api.mtx_translate2D(rect[0], rect[1]);
    }
    api.pipe_setTextureMatrix();
    for (size_t part = 0; part < mesh.cacheRefs.size(); ++part) {
        const bool strip = part < mesh.groupKinds.size() && mesh.groupKinds[part] == MESH_GROUP_STRIP;
        api.pipe_renderVC(&mesh.cacheRefs[part], strip ? GAPI_PRIM_TRIANGLESTRIP : GAPI_PRIM_TRIANGLELIST);
    }
    api.mtx_loadIdentity();
    api.pipe_setTextureMatrix();
}

}  // namespace zq
