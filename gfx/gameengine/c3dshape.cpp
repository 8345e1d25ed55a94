// C3DShape and C3DShapePatch: map shapes from control vertices, their texture coordinates,
// scrolling and wave, bounds, hit test and covered min-tiles.
#include "gfx/gameengine/c3dshape.h"

#include <algorithm>
#include <cmath>

#include "gfx/gameengine/gfxenginebrimel.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/time/transfunc.h"

namespace zq {

namespace {

// Keeps a map shape drawable from its control vertices: the patch lays them out as a grid and
// turns them into a strip mesh, and the base derives bounds, covered tiles, hits and texture
// coordinates. Bits in sDirty link the steps: editing and mesh building raise them, and refresh
// works them off, with computeUV before applyUV because the first raises the bit the second waits
// for. Mesh positions are ten units per map unit with y reversed, so they are converted back
// before being compared with map points.
constexpr float kModelUnits = 10.0f;
constexpr int32_t kTile = 32;
constexpr int16_t kEffectDebug = 111;
constexpr uint32_t kDebugColour = 0xFF400000;

struct MapPoint {
    float x, y;
};

// The sign tells on which side of the line from a to b the point lies; zero means on the line.
float cross(const MapPoint& a, const MapPoint& b, const MapPoint& p)
{
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Only mixed signs put the point outside, so either winding works and a point on an edge counts as
// inside.
bool insideTriangle(const MapPoint t[3], const MapPoint& p)
{
    const float d0 = cross(t[0], t[1], p), d1 = cross(t[1], t[2], p), d2 = cross(t[2], t[0], p);
    const bool negative = d0 < 0 || d1 < 0 || d2 < 0;
    const bool positive = d0 > 0 || d1 > 0 || d2 > 0;
    return !(negative && positive);
}

// Drops the fraction before wrapping into 0 to 359: -10.7 becomes -10, then 350.
int32_t wholeDegrees(float angle)
{
    const auto a = int32_t(angle) % 360;
    return a < 0 ? a + 360 : a;
}

// The value of a scroll curve at a time; an unknown type gives 0.
float scrollCurve(float type, float end, float period, int32_t time)
{
    // The time is divided by the period below, so a period of zero has to leave here.
    if (type == 0 || period == 0)
        return 0;
    return CTransFunc::calc(int16_t(type), 0, end, float(time) / period);
}

// Leaves the cacheRefs of the target alone; a caller that refills a mesh already drawn has to
// clear them itself.
void copyGeometry(const CMesh& from, CMesh& to)
{
    to.vertices = from.vertices;
    to.rclIndices = from.rclIndices;
    to.fCenterX = from.fCenterX;
    to.fCenterY = from.fCenterY;
    to.fCenterZ = from.fCenterZ;
    to.bCentered = from.bCentered;
    to.fRadius = from.fRadius;
    to.bUseVertexValues = from.bUseVertexValues;
}

}  // namespace

// Blend modes 0 to 9 become effects 20 to 29, with 51 or 52 for some untextured ones, and the flat
// option folds the textured range into 50 to 53. Mode 4 with texture 7 gives 24, or 51 when flat;
// with texture 0 it is 51 either way.
int16_t shapeBlendEffect(int16_t blendMode, int16_t texture, uint32_t options)
{
    int16_t effect = int16_t(20 + std::clamp<int16_t>(blendMode, 0, 9));
    if (texture == 0 && (blendMode == 1 || blendMode == 4))
        effect = 51;
    if (texture == 0 && (blendMode == 2 || blendMode == 5))
        effect = 52;
    if (!(options & SHAPEOPT_FLAT) || effect < 20 || effect > 29)
        return effect;
    switch (effect) {
        case 21: case 24: return 51;
        case 22: case 25: return 52;
        case 23: case 26: return 53;
        default: return 50;
    }
}

// The members are listed by hand, so a field added to the class must be added here too or copies
// will not carry it over. The wave mesh is left out: a copy gets its own when animate first
// deforms it.
C3DShape::C3DShape(const C3DShape& other)
    : vecCV(other.vecCV), sExtra(other.sExtra), fTexWidth(other.fTexWidth), fTexHeight(other.fTexHeight),
      fScrollU(other.fScrollU), fScrollV(other.fScrollV), fScroll1U(other.fScroll1U), fScroll1V(other.fScroll1V),
      fScroll1Period(other.fScroll1Period), fScroll1Type(other.fScroll1Type), fScroll2U(other.fScroll2U),
      fScroll2V(other.fScroll2V), fScroll2Period(other.fScroll2Period), fScroll2Type(other.fScroll2Type),
      lTime(other.lTime), sBlendMode(other.sBlendMode), sTexture(other.sTexture), sUVMode(other.sUVMode),
      sDirty(other.sDirty), fWaveX(other.fWaveX), fWaveY(other.fWaveY), fWaveT(other.fWaveT),
      fWaveAmpX(other.fWaveAmpX), fWaveAmpY(other.fWaveAmpY), sWaveMode(other.sWaveMode), sX(other.sX),
      sY(other.sY), tiles(other.tiles), rcBounds(other.rcBounds)
{
    copyGeometry(other.mesh, mesh);
}

C3DShape::~C3DShape() = default;

// Mode 1 ties the texture to the map, so neighbouring shapes continue the same picture: a vertex
// at 64 in a shape at 32 with a texture width of 128 gets u = 0.75. For other modes the base keeps
// the stored coordinates but still passes them on to applyUV.
void C3DShape::computeUV(int32_t viewX, int32_t viewY)
{
    if (!(sDirty & DIRTY_COMPUTEUV))
        return;
    for (C3DShapeCV& cv : vecCV) {
        if (sUVMode == 1) {
            cv.fU = (cv.fX + float(sX)) / fTexWidth;
            cv.fV = (cv.fY + float(sY)) / fTexHeight;
        } else if (sUVMode == 2) {
            // Taking off half the view position makes the texture slide across the screen at half
            // the speed of the map: a view moved by 100 shifts it by 50.
            cv.fU = (cv.fX + float(sX) - float(viewX) / 2) / fTexWidth;
            cv.fV = (cv.fY + float(sY) - float(viewY) / 2) / fTexHeight;
        }
    }
    sDirty = int16_t((sDirty & ~DIRTY_COMPUTEUV) | DIRTY_APPLYUV);
}

void C3DShape::applyUV()
{
    if (!(sDirty & DIRTY_APPLYUV))
        return;
    const float du = sUVMode == 2 ? fScrollU : 0, dv = sUVMode == 2 ? fScrollV : 0;
    // The mesh may not have been rebuilt since the grid changed, so only the vertices both lists
    // have are touched.
    const size_t n = std::min(vecCV.size(), mesh.vertices.size());
    for (size_t i = 0; i < n; ++i) {
        mesh.vertices[i].u = vecCV[i].fU + du;
        mesh.vertices[i].v = vecCV[i].fV + dv;
    }
    mesh.cacheRefs.clear();  // the vertices go up again
    sDirty = int16_t(sDirty & ~DIRTY_APPLYUV);
}

void C3DShape::refresh(int32_t viewX, int32_t viewY)
{
    // Mode 2 depends on the view and on the scroll offsets, which change without raising a bit, so
    // its coordinates are worked out again on every refresh.
    if (sUVMode == 2)
        sDirty = int16_t(sDirty | DIRTY_COMPUTEUV);
    refreshTiles();
    computeUV(viewX, viewY);
    applyUV();
}

void C3DShape::draw(CGfxEngineBrimel& engine, int32_t viewX, int32_t viewY)
{
    if (vecCV.empty() || mesh.vertices.empty())
        return;
    refresh(viewX, viewY);
    const uint32_t options = engine.options();
    const int16_t effect = shapeBlendEffect(sBlendMode, sTexture, options);
    // Tested after the flat option has been applied, so with that option modes 1, 2, 4 and 5 are
    // skipped even when textured; without it their effects 21, 22, 24 and 25 are still drawn.
    if ((options & SHAPEOPT_NOBLENDED) && (effect == 51 || effect == 52))
        return;
    if (options & SHAPEOPT_DEBUGRED) {
        engine.setBlendFx(kEffectDebug);
        engine.setColor(kDebugColour);
    } else {
        engine.setBlendFx(effect);
    }
    engine.setAngles(0, 0);
    engine.setMeshScale(1);
    engine.drawShapeMesh(this, sX - viewX, sY - viewY, engine.layer());
}

// Scrolling adds only the change of both curves between the old and new time, so an offset already
// in fScrollU or fScrollV is kept. The wave goes into a separate mesh, leaving the one used for
// bounds and hits still.
void C3DShape::animate(int32_t step, bool deform)
{
    if (fScroll1Type != 0 || fScroll2Type != 0) {
        const int32_t from = lTime, to = lTime + step;
        auto change = [&](float end1, float end2) {
            return scrollCurve(fScroll1Type, end1, fScroll1Period, to) - scrollCurve(fScroll1Type, end1, fScroll1Period, from) +
                   scrollCurve(fScroll2Type, end2, fScroll2Period, to) - scrollCurve(fScroll2Type, end2, fScroll2Period, from);
        };
        fScrollU += change(fScroll1U, fScroll2U) / fTexWidth;
        fScrollV += change(fScroll1V, fScroll2V) / fTexHeight;
    }
    // Has to follow the scroll step, which needs the old time, and also runs without scroll curves
    // because the wave reads it.
    lTime += step;
    if (sWaveMode == 0 || !deform)
        return;
    if (!pWaveMesh)
        pWaveMesh = std::make_unique<CMesh>();
    // Starts again from the still mesh each time; otherwise the displacements would add up from
    // step to step.
    copyGeometry(mesh, *pWaveMesh);
    pWaveMesh->cacheRefs.clear();
    for (MeshVertex& v : pWaveMesh->vertices) {
        // The phase depends on place and time, in whole degrees: 50 from the position and 330 from
        // the time make 380, which wraps to 20.
        const int32_t angle = wholeDegrees(v.x * fWaveX + v.y * fWaveY + float(lTime) * fWaveT);
        // Mode 1 moves both axes, mode 2 only x and mode 3 only y. The amplitudes are in map
        // units, hence the factor of ten.
        if (sWaveMode == 1 || sWaveMode == 2)
            v.x += wholeDegreeSin(angle) * fWaveAmpX * kModelUnits;
        if (sWaveMode == 1 || sWaveMode == 3)
            v.y += wholeDegreeCos(angle) * fWaveAmpY * kModelUnits;
    }
}

// Hands over the triangles in map coordinates, from the last group and triangle back to the first,
// until the visitor returns true. A triangle with an index outside the vertices is passed over.
template <class Visit>
void C3DShape::forEachTriangle(Visit visit) const
{
    const rcl& list = mesh.rclIndices;
    for (int32_t g = rclGroupCount(list) - 1; g >= 0; --g) {
        for (int32_t t = rclTriangleCount(list, g) - 1; t >= 0; --t) {
            int16_t index[3];
            rclGetTriangle(g, list, index, t);
            MapPoint p[3];
            bool valid = true;
            for (int k = 0; k < 3; ++k) {
                if (index[k] < 0 || size_t(index[k]) >= mesh.vertices.size()) {
                    valid = false;
                    break;
                }
                const MeshVertex& v = mesh.vertices[size_t(index[k])];
                // With sX and sY at 50, a vertex at (320, -320) lies at map point (82, 82).
                p[k] = MapPoint{float(sX) + v.x / kModelUnits, float(sY) - v.y / kModelUnits};
            }
            if (valid && visit(p))
                return;
        }
    }
}

// The result is cached until the bounds bit is raised, so code that moves the shape must raise it,
// as editDone does. An empty mesh gives a rectangle with left beyond right, which refreshTiles
// takes as nothing to cover.
ShapeRect C3DShape::getBounds()
{
    if (!(sDirty & DIRTY_BOUNDS))
        return rcBounds;
    ShapeRect r{kEmptyBound, kEmptyBound, -kEmptyBound, -kEmptyBound};
    for (const MeshVertex& v : mesh.vertices) {
        const auto x = int32_t(float(sX) + v.x / kModelUnits), y = int32_t(float(sY) - v.y / kModelUnits);
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        r.right = std::max(r.right, x);
        r.bottom = std::max(r.bottom, y);
    }
    rcBounds = r;
    sDirty = int16_t(sDirty & ~DIRTY_BOUNDS);
    return rcBounds;
}

bool C3DShape::hitTest(int32_t x, int32_t y) const
{
    bool hit = false;
    const MapPoint p{float(x), float(y)};
    // The assignment both records the hit and ends the walk at the first triangle containing the
    // point.
    forEachTriangle([&](const MapPoint t[3]) { return hit = insideTriangle(t, p); });
    return hit;
}

void C3DShape::refreshTiles()
{
    if (!(sDirty & DIRTY_TILES))
        return;
    tiles.clear();
    sDirty = int16_t(sDirty & ~DIRTY_TILES);
    const ShapeRect bounds = getBounds();
    if (bounds.left > bounds.right || bounds.top > bounds.bottom)
        return;
    const int32_t left = bounds.left / kTile, top = bounds.top / kTile;
    // Bounds from 40 to 100 start at tile 1 and give a width of 3 + 2 - 1 = 4, one column more
    // than the tiles 1 to 3 need.
    const int32_t width = bounds.right / kTile + 2 - left, height = bounds.bottom / kTile + 2 - top;
    std::vector<bool> present(size_t(width) * size_t(height), false);
    forEachTriangle([&](const MapPoint t[3]) {
        const float minX = std::min({t[0].x, t[1].x, t[2].x}), maxX = std::max({t[0].x, t[1].x, t[2].x});
        const float minY = std::min({t[0].y, t[1].y, t[2].y}), maxY = std::max({t[0].y, t[1].y, t[2].y});
        for (auto ty = int32_t(std::floor(minY / kTile)); ty <= int32_t(std::floor(maxY / kTile)); ++ty) {
            for (auto tx = int32_t(std::floor(minX / kTile)); tx <= int32_t(std::floor(maxX / kTile)); ++tx) {
                const float x = float(tx * kTile), y = float(ty * kTile), e = kTile - 1;
                // A tile counts as covered when at least one of its four corner points, at offsets
                // 0 and 31, lies in the triangle.
                const MapPoint corners[4] = {{x, y}, {x + e, y + e}, {x + e, y}, {x, y + e}};
                if (std::none_of(corners, corners + 4, [&](const MapPoint& c) { return insideTriangle(t, c); }))
                    continue;
                const int32_t i = tx - left, j = ty - top;
                // Neighbouring triangles often cover the same tile; the table keeps it from being
                // listed twice.
                if (i < 0 || j < 0 || i >= width || j >= height || present[size_t(j) * size_t(width) + size_t(i)])
                    continue;
                present[size_t(j) * size_t(width) + size_t(i)] = true;
                tiles.push_back(ShapeTile{int16_t(tx), int16_t(ty)});
            }
        }
        // False keeps the walk going, as every triangle may add tiles.
        return false;
    });
}

// Marks what moved control vertices put out of date, without rebuilding the mesh; buildMesh does
// that and raises all three bits itself. Mode 0 coordinates of a patch come from the grid index,
// not the position, so they stay valid here.
void C3DShape::editDone()
{
    const bool mapped = sUVMode >= 1 && sUVMode <= 3;
    sDirty = int16_t(sDirty | DIRTY_BOUNDS | (mapped ? DIRTY_COMPUTEUV | DIRTY_TILES : 0));
}

// ---------------------------------------------------------------------------------------------
// C3DShapePatch

std::unique_ptr<C3DShape> C3DShapePatch::clone() const
{
    return std::make_unique<C3DShapePatch>(*this);
}

// Replaces all control vertices, colours included, with an even grid of one more point than cells
// each way; at least one column and row are kept so the divisions below hold. Four columns over a
// width of 100 put points at 0, 25, 50, 75 and 100. The mesh still has to be built afterwards.
void C3DShapePatch::buildGrid(int16_t columns, int16_t rows, int16_t width, int16_t height)
{
    sCols = std::max<int16_t>(columns, 1);
    sRows = std::max<int16_t>(rows, 1);
    sPatchWidth = width;
    sPatchHeight = height;
    vecCV.assign(size_t(sCols + 1) * size_t(sRows + 1), C3DShapeCV{});
    for (int32_t i = 0; i <= sRows; ++i) {
        for (int32_t j = 0; j <= sCols; ++j) {
            C3DShapeCV& cv = vecCV[size_t(i) * size_t(sCols + 1) + size_t(j)];
            cv.fX = float(j * width) / float(sCols);
            cv.fY = float(i * height) / float(sRows);
        }
    }
    editDone();
}

bool C3DShapePatch::buildMesh(uint32_t options)
{
    mesh.clear();
    const int16_t effect = shapeBlendEffect(sBlendMode, sTexture, options);
    for (const C3DShapeCV& cv : vecCV) {
        MeshVertex v;
        v.x = cv.fX * kModelUnits;
        v.y = -cv.fY * kModelUnits;
        auto colour = uint32_t(cv.lColor);
        const uint32_t alpha = colour >> 24;
        if ((effect == 21 || effect == 24 || effect == 51) && alpha != 255) {
            // Scales each channel by the alpha and then makes the colour opaque: 0x80FF8000
            // becomes 0xFF804000, as 255 * 128 / 255 is 128 and 128 * 128 / 255 is 64.
            auto channel = [&](int shift) { return ((colour >> shift) & 0xFF) * alpha / 255 << shift; };
            colour = 0xFF000000u | channel(16) | channel(8) | channel(0);
        } else if (effect == 22 || effect == 25 || effect == 52) {
            colour |= 0xFF000000u;
        }
        v.color = colour;
        mesh.vertices.push_back(v);
    }
    mesh.bCentered = 0;
    mesh.fCenterX = mesh.fCenterY = mesh.fCenterZ = 0;
    mesh.bUseVertexValues = 1;  // the CVs' colours go up with the vertices
    const int32_t stride = sCols + 1;
    // Each column of cells becomes one strip running down the rows, closed by a marker. Two
    // columns and one row, with a stride of 3, give 0, 1, 3, 4 and then 1, 2, 4, 5.
    for (int32_t c = 0; c < sCols; ++c) {
        for (int32_t r = 0; r <= sRows; ++r) {
            mesh.rclIndices.push_back(int16_t(c + r * stride));
            mesh.rclIndices.push_back(int16_t(c + r * stride + 1));
        }
        mesh.rclIndices.push_back(kRclStrip);
    }
    // Negative entries are strip markers and pass; any other index must name a vertex, which fails
    // when sCols and sRows do not match the number of control vertices.
    const bool complete = std::all_of(mesh.rclIndices.begin(), mesh.rclIndices.end(), [&](int16_t index) {
        return index < 0 || size_t(index) < mesh.vertices.size();
    });
    if (!complete) {
        dbgLog("C3DShapePatch: %d x %d grid with %d CVs refused\n", int(sCols), int(sRows), int(vecCV.size()));
        // An empty mesh makes draw skip the shape instead of using half-valid strips.
        mesh.clear();
        return false;
    }
    sDirty = int16_t(sDirty | DIRTY_COMPUTEUV | DIRTY_TILES | DIRTY_BOUNDS);
    return true;
}

void C3DShapePatch::computeUV(int32_t viewX, int32_t viewY)
{
    if (!(sDirty & DIRTY_COMPUTEUV))
        return;
    if (sUVMode == 1 || sUVMode == 2) {
        C3DShape::computeUV(viewX, viewY);
        return;
    }
    const int32_t stride = sCols + 1;
    if (sUVMode == 0) {
        for (size_t k = 0; k < vecCV.size(); ++k) {
            // Even steps per cell, whatever the vertex positions: width 100, 4 columns and texture
            // width 50 give 0.5 a column. Index 6 with a stride of 5 is column 1 of row 1.
            vecCV[k].fU = float(sPatchWidth) / float(sCols) / fTexWidth * float(int32_t(k) % stride);
            vecCV[k].fV = float(sPatchHeight) / float(sRows) / fTexHeight * float(int32_t(k) / stride);
        }
    } else if (sUVMode == 3) {
        computeRowUV();
    }
    sDirty = int16_t((sDirty & ~DIRTY_COMPUTEUV) | DIRTY_APPLYUV);
}

// Lays the texture along the patch like a ribbon, so it follows bends: v grows by the distance
// between the middle vertices of successive rows, and u is the distance along the row from the
// middle, negative to the left.
void C3DShapePatch::computeRowUV()
{
    const int32_t stride = sCols + 1;
    // Counted from the vertices present rather than from sRows, so the walk stays inside the list.
    const int32_t rows = int32_t(vecCV.size()) / stride;
    const int32_t middle = sCols / 2;
    float v = 0;
    for (int32_t r = 0; r < rows; ++r) {
        C3DShapeCV* row = &vecCV[size_t(r) * size_t(stride)];
        if (r > 0) {
            const C3DShapeCV& above = vecCV[size_t(r - 1) * size_t(stride) + size_t(middle)];
            v += std::hypot(row[middle].fX - above.fX, row[middle].fY - above.fY) / fTexHeight;
        }
        for (int32_t c = 0; c < stride; ++c)
            row[c].fV = v;
        // An even number of vertices has no middle one, so these rows get v only and keep their u.
        if (stride % 2 == 0)
            continue;
        row[middle].fU = 0;
        // With vertices 25 apart and a texture width of 100, a row of five gets -0.5, -0.25, 0,
        // 0.25 and 0.5.
        for (int32_t c = middle + 1; c < stride; ++c)
            row[c].fU = row[c - 1].fU + std::hypot(row[c].fX - row[c - 1].fX, row[c].fY - row[c - 1].fY) / fTexWidth;
        for (int32_t c = middle - 1; c >= 0; --c)
            row[c].fU = row[c + 1].fU - std::hypot(row[c].fX - row[c + 1].fX, row[c].fY - row[c + 1].fY) / fTexWidth;
    }
}

}  // namespace zq
