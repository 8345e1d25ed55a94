// Meshes of CGfxEngine: a mesh's uploaded index groups placed at a screen point, turned by the
// engine's angles, optionally tilted to half height, textured by its own graphic or the mesh
// texture set on the engine.

#include "gfx/engine/gfxengine.h"

#include "gfx/engine/gfxcache.h"
#include "gfx/meshes/mesh.h"
#include "gfx/sprites/puregfxlist.h"

namespace zq {

namespace {

// Mesh coordinates are divided by this before they enter the matrices, so 50 mesh units become 5.
constexpr float kUnits = 10.0f;
// Half the side of the square around the screen point that the optional visibility test uses,
// giving 200 x 200.
constexpr int32_t kVisibleBox = 100;
// Degrees about the X axis; since cos 60° is 0.5, the tilt halves the height.
constexpr float kHalfHeightTilt = 60.0f;

}  // namespace

// The texture set on the engine takes precedence over the mesh's own graphic. Null is returned
// when that graphic is missing or is not a CPureGfxList, and drawMeshAt then binds no texture.
PUREGFX* CGfxEngine::meshTextureSprite(CMesh& mesh) {
  if (m_pMeshTexture) return const_cast<PUREGFX*>(m_pMeshTexture);
  const auto* list = dynamic_cast<const CPureGfxList*>(mesh.strTexture.getGfx(true));
  return list ? list->getAt(0) : nullptr;
}

// Runs in two passes. While recording it caches the texture, uploads the mesh and stores a
// command; on execution it binds, places and renders. The flags half and rotate travel in bits 0
// and 1 of pParamB.
bool CGfxEngine::drawMeshAt(CMesh* mesh, int32_t x, int32_t y, bool half, bool rotate, bool test) {
  checkPrimary("drawMeshAt");
  if (!mesh) return false;
  if (test && !isRectVisible(x - kVisibleBox, y - kVisibleBox, x + kVisibleBox, y + kVisibleBox)) return false;
  PUREGFX* texture = meshTextureSprite(*mesh);
  if (isRecording()) {
    const GfxCacheSlot* slot = texture ? cacheNow(texture) : nullptr;
    const TextureRef* slotTexture = slot ? slot->pCacheTex : nullptr;
    // An upload is tied to the texture it was made for, so it is repeated when the sprite now sits
    // in a different one. With an engine texture this is not needed, as the texture matrix does
    // the mapping.
    if (!mesh->isCached(*m_api) || (mesh->pUploadedTexture != slotTexture && !m_pMeshTexture))
      mesh->update(*m_api, true, 0);
    // Size of the recorded rectangle, centred on the point: radius 50 at scale 1 gives 50 / 10 * 2
    // + 1 = 11, and 5 for the height when tilted.
    const auto w = static_cast<int32_t>(mesh->fRadius / kUnits * m_meshScale * 2 + 1);
    const int32_t h = half ? w / 2 : w;
    CGfxPipeCmd* cmd = recordDraw(GFXOP_DRAWMESHAT, x - w / 2, y - h / 2, w, h);
    cmd->lParamA = CGfxPipeCmd::fromPtr(mesh);
    cmd->pParamB = (half ? 1u : 0u) | (rotate ? 2u : 0u);
    cmd->fX = static_cast<float>(x);
    cmd->fY = static_cast<float>(y);
    return true;
  }
  // Uploaded while the frame was recorded; the vertex pool may have been discarded since.
  if (!mesh->isCached(*m_api)) mesh->update(*m_api, true, 0);
  if (texture && texture->lCacheTex) bindTexture(texture->lCacheTex->pCacheTex);
  placeMesh(*mesh, x, y, half, rotate);
  const bool mapped = m_pMeshTexture && texture && texture->pCache;
  float rect[4] = {0, 0, 1, 1};
  zqgapi& api = *m_api;
  // Maps coordinates from 0 to 1 onto the sprite's part of its cache texture. With a rect from
  // 0.25 to 0.75, a coordinate of 0.5 becomes 0.5 * 0.5 + 0.25 = 0.5, and 1 becomes 0.75.
  if (mapped && texture->pCache->textureRect(texture, rect)) {
    api.mtx_loadScaling(rect[2] - rect[0], rect[3] - rect[1], 0);
    api.mtx_translate2D(rect[0], rect[1]);
    api.pipe_setTextureMatrix();
  }
  for (size_t part = 0; part < mesh->cacheRefs.size(); ++part) {
    const bool strip = part < mesh->groupKinds.size() && mesh->groupKinds[part] == MESH_GROUP_STRIP;
    api.pipe_renderVC(&mesh->cacheRefs[part], strip ? GAPI_PRIM_TRIANGLESTRIP : GAPI_PRIM_TRIANGLELIST);
  }
  // The texture matrix outlives this call, so it is reset to keep later draws from being mapped
  // into the same rectangle.
  if (mapped) {
    api.mtx_loadIdentity();
    api.pipe_setTextureMatrix();
  }
  return true;
}

// Builds the world matrix step by step, each call acting after the previous ones, so the order
// matters: scale, move to the pivot, turn, move back, tilt, flip, then shift to the screen point.
void CGfxEngine::placeMesh(const CMesh& mesh, int32_t x, int32_t y, bool half, bool rotate) {
  zqgapi& api = *m_api;
  if (m_meshScale == 1.0f) api.mtx_loadIdentity();
  else api.mtx_loadScaling(m_meshScale, m_meshScale, m_meshScale);
  const auto* offset = static_cast<const MeshPoint3D*>(m_pMeshOffset);
  // Brings the engine's offset point to the origin so that the rotation turns about it; the
  // opposite translation after the turn restores it.
  if (offset) api.mtx_translate(-offset->x / kUnits, -offset->y / kUnits, offset->z / kUnits);
  const MeshPoint3D centre{mesh.fCenterX, mesh.fCenterY, mesh.fCenterZ};
  if (!mesh.bCentered) api.mtx_translate(centre.x / kUnits, centre.y / kUnits, -centre.z / kUnits);
  const auto a1 = static_cast<int32_t>(m_angle1), a2 = static_cast<int32_t>(m_angle2);
  if (rotate) {
    if (a2 != 0) api.mtx_rotateX(static_cast<float>(360 - a2));
    if (a1 != 0) api.mtx_rotateZ(static_cast<float>(a1));
  } else {
    // Without rotate the mesh keeps its orientation: only its centre is turned by the angles, and
    // the mesh is moved by the difference between the turned and the original centre.
    MeshPoint3D turned = centre;
    rotatePointYZ(a2, turned);
    rotatePoint2D(a1, nullptr, turned);
    api.mtx_translate((turned.x - centre.x) / kUnits, (turned.y - centre.y) / kUnits, (turned.z - centre.z) / kUnits);
  }
  if (offset) api.mtx_translate(offset->x / kUnits, offset->y / kUnits, -offset->z / kUnits);
  if (half) api.mtx_rotateX(kHalfHeightTilt);
  // Flips Y between mesh and screen. It has to come before the final translation, or the screen y
  // would be negated too.
  api.mtx_scale(1, -1, 1);
  api.mtx_translate(static_cast<float>(x), static_cast<float>(y), 0);
  api.pipe_setWorldMatrix();
}

}  // namespace zq
