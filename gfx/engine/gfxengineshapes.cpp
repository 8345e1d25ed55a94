// Rectangles, textured rectangles, frames and lines of CGfxEngine. Their vertex data are unit
// shapes, placed by the world matrix: a shared quad, frame and line, and small rings of
// coloured quads keyed by their colours. Each is built once and rebuilt when the device says
// its vertices were discarded.

#include "gfx/engine/gfxengine.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "gfx/sprites/puregfx.h"
#include "zqgen_lib/containers/fastmem.h"

namespace zq {

namespace {

enum { SHARED_QUAD = 0, SHARED_FRAME = 1, SHARED_LINE = 2 };
// Ring lengths, the number of coloured shapes kept per kind. A miss on a full ring overwrites the
// slot that was filled longest ago.
constexpr size_t kRing4Size = 5;
constexpr size_t kRingCenterSize = 64;
constexpr size_t kRingCircleSize = 10;
constexpr size_t kRingArcSize = 5;
constexpr double kTwoPi = 6.283185307179586;

// The rim points of n segments over the arc (radians) at a radius, in screen orientation.
void rimPoints(std::vector<float>& points, int32_t n, double arc, int32_t radius) {
  // Runs to n inclusive, giving n + 1 points, so a full circle ends on its starting point and
  // closes. Four segments at radius 10 give (10,0), (0,-10), (-10,0), (0,10), (10,0).
  for (int32_t k = 0; k <= n; ++k) {
    const double t = k * arc / n;
    points.push_back(static_cast<float>(static_cast<int32_t>(radius * std::cos(t))));
    // The sine is negated because screen y grows downwards; both coordinates are cut to whole
    // pixels towards zero.
    points.push_back(static_cast<float>(static_cast<int32_t>(-radius * std::sin(t))));
  }
}

// Writes positions, texture coordinates and colours as three passes over the same n vertices, with
// a reset between passes to return to the first vertex. points holds 2 * n floats and colors n
// values. If the lock fails, nothing is written and the result is false.
bool buildShape(zqgapi& api, VCRef& ref, const float* points, const uint32_t* colors, int32_t n) {
  api.vcp_initRef(&ref, 0, n);
  if (api.vcp_lock(&ref) != 0) return false;
  api.vc_addPoints2D(points, n);
  api.vc_reset();
  api.vc_addUVs(points, n);  // texture coordinates equal the positions
  api.vc_reset();
  api.vc_addColors(colors, n);
  api.vcp_unlock();
  return true;
}

}  // namespace

// Drops the references to built shapes, so the next draw builds them again. It also gives the
// rings their length: colorRect and circleShape index a ring and take the position modulo its
// size, so they need this call first. References they returned earlier dangle afterwards.
void CGfxEngine::forgetShapes() {
  for (VCRef& ref : m_shared) ref = VCRef();
  m_ring4.assign(kRing4Size, ColorSlot());
  m_ringCenter.assign(kRingCenterSize, ColorSlot());
  m_ring4Pos = 0;
  m_ringCenterPos = 0;
  m_ringCircle.assign(kRingCircleSize, ShapeSlot());
  m_ringArc.assign(kRingArcSize, ShapeSlot());
  m_ringCirclePos = 0;
  m_ringArcPos = 0;
}

const VCRef& CGfxEngine::sharedShape(int index) {
  VCRef& ref = m_shared[index];
  if (m_api->vcp_isRefValid(&ref)) return ref;
  // Corner order for a triangle strip: top left, top right, bottom left, bottom right, the same
  // order setColors4 stores its colours in.
  static const float kQuad[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  // Five points for four sides; the first is repeated so that the line strip closes.
  static const float kFrame[10] = {0, 0, 1, 0, 1, 1, 0, 1, 0, 0};
  static const float kLine[4] = {0, 0, 1, 1};
  // White vertices leave the colouring to the single colour that setColor gives the device, so one
  // shape serves every plain colour.
  const uint32_t white[5] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  if (index == SHARED_QUAD) buildShape(*m_api, ref, kQuad, white, 4);
  else if (index == SHARED_FRAME) buildShape(*m_api, ref, kFrame, white, 5);
  else buildShape(*m_api, ref, kLine, white, 2);
  return ref;
}

// Finds or builds the unit quad whose vertices carry the current gradient. The returned reference
// points into the ring, so it holds until that slot is reused or forgetShapes runs; callers render
// it straight away.
const VCRef& CGfxEngine::colorRect(bool centre) {
  std::vector<ColorSlot>& ring = centre ? m_ringCenter : m_ring4;
  int32_t& pos = centre ? m_ringCenterPos : m_ring4Pos;
  const int keys = centre ? 5 : 4;
  auto build = [&](ColorSlot& slot) {
    for (int i = 0; i < keys; ++i) slot.key[i] = m_colors[i];
    slot.used = true;
    if (centre) {
      static const float kFan[12] = {0.5f, 0.5f, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0};
      // The fan goes around the rim, top left, top right, bottom right, bottom left, while
      // m_colors keeps bottom left before bottom right. Hence 4 comes before 3, and 1 is repeated
      // to close the fan.
      const uint32_t colors[6] = {m_colors[0], m_colors[1], m_colors[2], m_colors[4], m_colors[3], m_colors[1]};
      buildShape(*m_api, slot.ref, kFan, colors, 6);
    } else {
      static const float kQuad[8] = {0, 0, 1, 0, 0, 1, 1, 1};
      buildShape(*m_api, slot.ref, kQuad, m_colors, 4);
    }
  };
  for (ColorSlot& slot : ring) {
    if (!slot.used) continue;
    bool same = true;
    for (int i = 0; i < keys && same; ++i) same = slot.key[i] == m_colors[i];
    if (!same) continue;
    // The colours match but the device discarded the vertices: the same slot is refilled and the
    // ring position stays.
    if (!m_api->vcp_isRefValid(&slot.ref)) build(slot);
    return slot.ref;
  }
  // No match: the slot at the ring position is taken over. A hit does not move the position, so
  // replacement follows build order and not use. With five slots, the sixth distinct set of four
  // colours replaces the first.
  ColorSlot& slot = ring[static_cast<size_t>(pos)];
  pos = (pos + 1) % static_cast<int32_t>(ring.size());
  build(slot);
  return slot.ref;
}

bool CGfxEngine::renderShape(const VCRef& data, int32_t kind, float sx, float sy, float x, float y) {
  zqgapi& api = *m_api;
  // Scaling comes before the translation, so the unit corner (1,1) lands on (x + sx, y + sy). In
  // the other order the position would be scaled too.
  api.mtx_loadScaling(sx, sy, 0);
  api.mtx_translate(x, y, 0);
  api.pipe_setWorldMatrix();
  return api.pipe_renderVC(&data, kind) == 0;
}

bool CGfxEngine::drawRect(const PUREGFX* sprite, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  checkPrimary("drawRect");
  const int32_t dx = sprite ? sprite->sOffX : 0;
  const int32_t dy = sprite ? sprite->sOffY : 0;
  if (!isRectVisible(x1 + dx, y1 + dy, x2 + dx, y2 + dy)) return false;
  if (isRecording()) {
    // The recorded rectangle is what initMinTileQueue later tests against the min-tiles, so it
    // includes the sprite's offset.
    recordDraw(GFXOP_DRAWRECT, x1 + dx, y1 + dy, x2 - x1 + 1, y2 - y1 + 1)->pParamB = CGfxPipeCmd::fromPtr(sprite);
    return true;
  }
  const bool centre = (m_flags & GFXF_CENTERCOLOR) != 0;
  const bool four = (m_flags & GFXF_COLORS4) != 0;
  // The centre colour is asked about first; the setters keep the two gradient flags exclusive.
  const VCRef& data = centre || four ? colorRect(centre) : sharedShape(SHARED_QUAD);
  const bool inflate = (m_flags & GFXF_INFLATE) != 0;
  const int32_t ix = inflate ? m_inflateX : 0;
  const int32_t iy = inflate ? m_inflateY : 0;
  const int32_t left = x1 - ix;
  const int32_t top = y1 - iy;
  // Both corners belong to the rectangle, hence the + 1. From 10 to 19 with an inflation of 2,
  // left is 8 and the width 19 + 2 - 8 + 1 = 14, two pixels more on either side.
  const int32_t width = x2 + ix - left + 1;
  const int32_t height = y2 + iy - top + 1;
  return renderShape(data, centre ? GAPI_PRIM_TRIANGLEFAN : GAPI_PRIM_TRIANGLESTRIP, static_cast<float>(width),
                     static_cast<float>(height), static_cast<float>(left), static_cast<float>(top));
}

bool CGfxEngine::drawRectTexture(const TextureRef* texture, int32_t x, int32_t y, int32_t w, int32_t h) {
  checkPrimary("drawRect");
  if (!isRectVisible(x, y, x + w, y + h)) return false;
  if (isRecording()) {
    recordDraw(GFXOP_DRAWRECTTEXTURE, x, y, w, h)->pParamB = CGfxPipeCmd::fromPtr(texture);
    return true;
  }
  m_api->pipe_setTexture(texture);
  // Keeps the remembered texture equal to the device's; otherwise bindTexture could skip a bind
  // that is needed.
  m_pBoundTexture = texture;
  return renderShape(sharedShape(SHARED_QUAD), GAPI_PRIM_TRIANGLESTRIP, static_cast<float>(w),
                     static_cast<float>(h), static_cast<float>(x), static_cast<float>(y));
}

bool CGfxEngine::drawFrame(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t parameter) {
  checkPrimary("drawFrame");
  if (isRecording()) {
    if (!isRectVisible(x1, y1, x2, y2)) return false;
    recordDraw(GFXOP_DRAWFRAME, x1, y1, x2 - x1 + 1, y2 - y1 + 1)->lParamA = CGfxPipeCmd::fromInt(parameter);
    return true;
  }
  // The corners may come in either order; the border arithmetic below needs x1 and y1 to be the
  // smaller ones.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int32_t lw = m_lineWidth;
  if (lw > 1) {
    // The two sides take the full height and the top and bottom fit between them, so a blended
    // frame has no corner drawn twice. From 0 to 9 with width 2, the sides cover 0-1 and 8-9, the
    // top 2-7.
    bool any = drawRect(x1, y1, x1 + lw - 1, y2);
    // drawRect stands before the || so that it runs even when an earlier side was already drawn.
    any = drawRect(x2 - lw + 1, y1, x2, y2) || any;
    any = drawRect(x1 + lw, y1, x2 - lw, y1 + lw - 1) || any;
    any = drawRect(x1 + lw, y2 - lw + 1, x2 - lw, y2) || any;
    return any;
  }
  if (!isRectVisible(x1, y1, x2, y2)) return false;
  // No + 1 here: the line's vertices sit on the corner pixels themselves, so the scale is the
  // distance between them.
  return renderShape(sharedShape(SHARED_FRAME), GAPI_PRIM_LINESTRIP, static_cast<float>(x2 - x1),
                     static_cast<float>(y2 - y1), static_cast<float>(x1), static_cast<float>(y1));
}

bool CGfxEngine::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t parameter) {
  checkPrimary("drawLine");
  if (m_debugSwitch & GFXDBG_NOLINES) return false;
  if (isRecording()) {
    if (!isRectVisible(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2))) return false;
    // The differences keep their sign, which preserves the line's direction: from x 10 to 4 the
    // recorded width is -6. The minimum and maximum above serve the visibility test alone.
    recordDraw(GFXOP_DRAWLINE, x1, y1, x2 - x1, y2 - y1)->lParamA = CGfxPipeCmd::fromInt(parameter);
    return true;
  }
  return renderShape(sharedShape(SHARED_LINE), GAPI_PRIM_LINESTRIP, static_cast<float>(x2 - x1),
                     static_cast<float>(y2 - y1), static_cast<float>(x1), static_cast<float>(y1));
}

// Finds or builds a circle or arc around the origin and tells the caller through kind which
// primitive its vertices form. The two must be rendered together, since fans, strips and lines
// share the ring. An arc of 0 means the full circle.
const VCRef& CGfxEngine::circleShape(int32_t inner, int32_t outer, int32_t detail, int32_t arc, int32_t& kind) {
  const bool isArc = arc != 0;
  std::vector<ShapeSlot>& ring = isArc ? m_ringArc : m_ringCircle;
  int32_t& pos = isArc ? m_ringArcPos : m_ringCirclePos;
  // The line width is not part of the key. It needs no place there, because drawCircleNow turns a
  // width of 2 or more into different radii.
  const uint32_t key[6] = {m_colors[0], m_colors[1], static_cast<uint32_t>(detail), static_cast<uint32_t>(inner),
                           static_cast<uint32_t>(outer), static_cast<uint32_t>(arc)};
  auto build = [&](ShapeSlot& slot) {
    std::copy(key, key + 6, slot.key);
    slot.used = true;
    // A circle gets a multiple of four segments: detail 3 gives 16, or 4 for an arc. Negative
    // detail counts as 0.
    const int32_t n = isArc ? std::max(detail, 0) + 1 : 4 * std::max(detail, 0) + 4;
    const double span = isArc ? arc / 360.0 * kTwoPi : kTwoPi;
    std::vector<float> points;
    std::vector<uint32_t> colors;
    // A disc: a fan from the first colour at the centre to the second on the rim, with n + 2
    // vertices. A thick outline whose inner radius comes to 0, such as radius 2 with width 4, also
    // ends up here.
    if (inner == 0) {
      points = {0, 0};
      rimPoints(points, n, span, outer);
      colors.assign(static_cast<size_t>(n) + 2, m_colors[1]);
      colors[0] = m_colors[0];
      slot.kind = GAPI_PRIM_TRIANGLEFAN;
    } else if (inner == outer && m_lineWidth <= 1) {
      rimPoints(points, n, span, outer);
      colors.assign(static_cast<size_t>(n) + 1, m_colors[0]);
      slot.kind = GAPI_PRIM_LINESTRIP;
    } else {
      std::vector<float> outside, inside;
      rimPoints(outside, n, span, outer);
      rimPoints(inside, n, span, inner);
      // Steps over x,y pairs and alternates outer and inner rim points, so the strip forms a band
      // with the first colour outside and the second inside.
      for (size_t k = 0; k < outside.size(); k += 2) {
        points.insert(points.end(), {outside[k], outside[k + 1], inside[k], inside[k + 1]});
        colors.insert(colors.end(), {m_colors[0], m_colors[1]});
      }
      slot.kind = GAPI_PRIM_TRIANGLESTRIP;
    }
    buildShape(*m_api, slot.ref, points.data(), colors.data(), static_cast<int32_t>(colors.size()));
  };
  for (ShapeSlot& slot : ring) {
    if (!slot.used || !std::equal(key, key + 6, slot.key)) continue;
    if (!m_api->vcp_isRefValid(&slot.ref)) build(slot);
    kind = slot.kind;
    return slot.ref;
  }
  ShapeSlot& slot = ring[static_cast<size_t>(pos)];
  pos = (pos + 1) % static_cast<int32_t>(ring.size());
  build(slot);
  kind = slot.kind;
  return slot.ref;
}

bool CGfxEngine::recordCircle(int16_t opcode, int32_t x, int32_t y, int32_t radius, int32_t angle, int32_t detail,
                              float yScale) {
  // Five values do not fit the command's own fields, so they go into an arena block that the
  // command points to. Replay has to read them in this order, with the angle last.
  auto* block = static_cast<int32_t*>(m_pArena->alloc(5 * static_cast<int32_t>(sizeof(int32_t))));
  block[0] = x;
  block[1] = y;
  block[2] = radius;
  block[3] = detail;
  block[4] = angle;
  // The bounding square includes the centre pixel: radius 10 gives 21 pixels.
  CGfxPipeCmd* cmd = recordRect(opcode, x - radius, y - radius, 2 * radius + 1, 2 * radius + 1);
  cmd->pParamB = CGfxPipeCmd::fromPtr(block);
  cmd->fX = yScale;
  return true;
}

bool CGfxEngine::drawCircleNow(int16_t opcode, int32_t x, int32_t y, int32_t radius, int32_t angle, int32_t detail,
                               float yScale) {
  int32_t inner = radius, outer = radius;
  if (opcode == GFXOP_DRAWCIRCLEFILLED) {
    inner = 0;
  } else if (m_lineWidth != 1) {
    // Half the width goes to either side of the radius, by integer division: radius 20 gives 18
    // and 22 for width 4 and also for width 5.
    inner = radius - m_lineWidth / 2;
    outer = radius + m_lineWidth / 2;
  }
  int32_t kind = 0;
  const VCRef& data = circleShape(inner, outer, detail, opcode == GFXOP_DRAWCIRCLEROTATED ? angle : 0, kind);
  zqgapi& api = *m_api;
  if (opcode == GFXOP_DRAWCIRCLEROTATED) {
    // The arc is turned first and squashed afterwards, so yScale acts along the screen's vertical.
    // Swapped, the squashed axis would turn with the arc. The angle argument is the length of the
    // arc; its start comes from m_angle1.
    api.mtx_loadRotationZ(m_angle1);
    api.mtx_scale(1, yScale, 1);
  } else {
    api.mtx_loadScaling(1, yScale, 1);
  }
  api.mtx_translate(static_cast<float>(x), static_cast<float>(y), 0);
  api.pipe_setWorldMatrix();
  api.pipe_renderVC(&data, kind);
  return true;
}

bool CGfxEngine::drawCircle(int32_t x, int32_t y, int32_t radius, int32_t detail, float yScale) {
  checkPrimary("drawCircle");
  if (isRecording()) return recordCircle(GFXOP_DRAWCIRCLE, x, y, radius, 0, detail, yScale);
  return drawCircleNow(GFXOP_DRAWCIRCLE, x, y, radius, 0, detail, yScale);
}

bool CGfxEngine::drawCircleFilled(int32_t x, int32_t y, int32_t radius, int32_t detail, float yScale) {
  checkPrimary("drawCircleFilled");
  if (isRecording()) return recordCircle(GFXOP_DRAWCIRCLEFILLED, x, y, radius, 0, detail, yScale);
  return drawCircleNow(GFXOP_DRAWCIRCLEFILLED, x, y, radius, 0, detail, yScale);
}

bool CGfxEngine::drawCircleRotated(int32_t x, int32_t y, int32_t radius, int32_t angle, int32_t detail,
                                   float yScale) {
  checkPrimary("drawCircleRotated");
  if (isRecording()) return recordCircle(GFXOP_DRAWCIRCLEROTATED, x, y, radius, angle, detail, yScale);
  return drawCircleNow(GFXOP_DRAWCIRCLEROTATED, x, y, radius, angle, detail, yScale);
}

}  // namespace zq
