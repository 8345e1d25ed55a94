// The map pick queries and their list: mouse handling, grid snapping and drawing.
#include "scriptif/support/pickobjects.h"

#include "behaviour/drawing/colorscale.h"
#include "gfx/engine/gfxengine.h"
#include "objects/placed/opstable.h"
#include "objects/queries/objectpicking.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace zq {

namespace {

// The blending of the queries' shapes, and the one of a line's shaded strokes.
constexpr int16_t kPickFx = 110;
// Separate from kPickFx, so CPickObjectLine::display switches to it after its point circle is
// drawn.
constexpr int16_t kPickLineFx = 111;
constexpr int32_t kCircleDetail = 8;
constexpr int32_t kPointRadius = 5;
constexpr int32_t kCentreRadius = 10;
constexpr int32_t kGridDrawnAbove = 4;

}  // namespace

// Hands out a reference, so an assignment through it changes the colour of queries built
// afterwards; existing queries keep the copy their constructor took.
uint32_t& pickColor()
{
    static uint32_t color = kDefaultPickColor;
    return color;
}

CPickObject::CPickObject() : color(pickColor()) {}

void CPickObject::prepare(CGfxEngine& engine) const
{
    engine.setBlendFx(kPickFx);
    engine.setColor(color);
    engine.setLineWidth(1);
}

void CPickObjectPos::display(CGfxEngine& engine, const PickView& view)
{
    prepare(engine);
    if (state == 0)
        engine.drawCircle(sx(view), sy(view), kPointRadius, kCircleDetail, 1.0f);
}

// The click's own coordinates are ignored: it confirms the point the last onMove stored. Without a
// move before it, the confirmed point is (0, 0).
void CPickObjectPos::onClick(int32_t, int32_t)
{
    if (state == 0)
        ++state;
}

void CPickObjectPos::onMove(int32_t px, int32_t py)
{
    if (state == 0) {
        x = int16_t(px);
        y = int16_t(py);
    }
}

void CPickObjectLine::display(CGfxEngine& engine, const PickView& view)
{
    prepare(engine);
    engine.drawCircle(sx(view), sy(view), kPointRadius, kCircleDetail, 1.0f);
    if (state < 1)
        return;
    engine.setBlendFx(kPickLineFx);
    engine.setColor(colorScaleRGB(color, 0.33f));
    // All four strokes run along the same segment, so its middle is covered four times and its
    // edges only by the width 5 stroke.
    for (const int32_t width : {1, 1, 3, 5}) {
        engine.setLineWidth(width);
        engine.drawLine(sx(view), sy(view), x2 - view.scrollX, y2 - view.scrollY, 0);
    }
    // Puts back the width prepare set, so that what is drawn next does not inherit 5.
    engine.setLineWidth(1);
}

void CPickObjectLine::onClick(int32_t, int32_t)
{
    // Stops at 2 because isFinished tests for exactly that value; a third click must not count
    // past it.
    if (state < 2)
        ++state;
}

void CPickObjectLine::onMove(int32_t px, int32_t py)
{
    if (state == 0) {
        x = int16_t(px);
        y = int16_t(py);
    } else if (state == 1) {
        x2 = int16_t(px);
        y2 = int16_t(py);
    }
}

// Clicks and moves come from CPickObjectLine, so the two corners can lie in any order: x2 may be
// left of x, and y2 above y.
void CPickObjectRect::display(CGfxEngine& engine, const PickView& view)
{
    prepare(engine);
    if (state == 0) {
        engine.drawCircle(sx(view), sy(view), kPointRadius, kCircleDetail, 1.0f);
        return;
    }
    engine.drawRect(sx(view), sy(view), x2 - view.scrollX, y2 - view.scrollY);
    engine.drawFrame(sx(view), sy(view), x2 - view.scrollX, y2 - view.scrollY, 0);
}

void CPickObjectRange::display(CGfxEngine& engine, const PickView& view)
{
    prepare(engine);
    engine.drawCircleFilled(sx(view), sy(view), kCentreRadius, kCircleDetail, 1.0f);
    if (state == 0)
        return;
    engine.drawCircle(sx(view), sy(view), radius, kCircleDetail, 1.0f);
    engine.drawCircleFilled(sx(view), sy(view), radius, kCircleDetail, 1.0f);
}

// State 0 moves the centre and state 1 changes only the radius; the inherited onClick then reaches
// state 2, where neither branch applies and both stay fixed.
void CPickObjectRange::onMove(int32_t px, int32_t py)
{
    if (state == 0) {
        x = int16_t(px);
        y = int16_t(py);
    } else if (state == 1) {
        const float dx = float(px - x);
        const float dy = float(py - y);
        // The cast drops the fraction: offsets 3 and 4 give 5, while 10 and 10 give 14.14 and so
        // 14.
        radius = int16_t(std::sqrt(dx * dx + dy * dy));
    }
}

// Frames all used objects that share the opsid, not just the clicked one. The bounds are gathered
// again on each call, so the frame follows objects that move.
void CPickObjectOpsId::display(CGfxEngine& engine, const PickView& view)
{
    if (state > 1 || opsId == -1)
        return;
    // The bounds start inverted, so the first match sets all four. With no match left stays above
    // right, which the test below uses to draw nothing; a single object gives left equal to right
    // and is still drawn.
    int32_t left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    forEachObjectPtr(&objectWorld().mainUsed, [&](_OBJECT* object) {
        if (object->sOpsId == opsId) {
            const int32_t ox = int32_t(objectMapX(*object));
            const int32_t oy = int32_t(objectMapY(*object));
            left = std::min(left, ox);
            top = std::min(top, oy);
            right = std::max(right, ox);
            bottom = std::max(bottom, oy);
        }
        return 0;
    });
    if (left > right)
        return;
    prepare(engine);
    engine.drawRect(left - view.scrollX, top - view.scrollY, right - view.scrollX, bottom - view.scrollY);
    engine.drawFrame(left - view.scrollX, top - view.scrollY, right - view.scrollX, bottom - view.scrollY, 0);
}

// Unlike the other queries this one uses the click's coordinates, already snapped by
// CPickObjects::onClick. A click that hits nothing still finishes the query, with opsId -1 and an
// empty getString.
void CPickObjectOpsId::onClick(int32_t px, int32_t py)
{
    if (state > 0)
        return;
    const _OBJECT* object = pickObjectAt(px, py, 2);
    opsId = object ? object->sOpsId : -1;
    ++state;
}

void CPickObjectOpsId::onMove(int32_t px, int32_t py)
{
    if (state == 0) {
        x = int16_t(px);
        y = int16_t(py);
    }
}

std::string CPickObjectOpsId::getString() const
{
    if (opsId == -1)
        return {};
    const int32_t index = opsTable().findIndex(opsId);
    // The index is tested before at() is called, so an unknown opsid, a null name and an empty
    // name all end as the bare number.
    const std::string name = index >= 0 && opsTable().at(index).name ? *opsTable().at(index).name : std::string();
    if (name.empty())
        return std::to_string(opsId);
    return "/*" + name + "*/" + std::to_string(opsId);
}

void CPickObjects::add(std::unique_ptr<CPickObject> query)
{
    if (query)
        m_queries.push_back(std::move(query));
}

void CPickObjects::clear()
{
    m_queries.clear();
}

// The list keeps ownership; the pointer is valid only until the query is removed or the list is
// cleared.
CPickObject* CPickObjects::at(int32_t index) const
{
    return index >= 0 && index < count() ? m_queries[size_t(index)].get() : nullptr;
}

// Compares addresses only and never reads through the pointer. After true is returned the query is
// gone and the caller's pointer must not be used.
bool CPickObjects::remove(const CPickObject* query)
{
    const auto found = std::find_if(m_queries.begin(), m_queries.end(),
                                    [query](const std::unique_ptr<CPickObject>& q) { return q.get() == query; });
    if (found == m_queries.end())
        return false;
    m_queries.erase(found);
    return true;
}

// Adds half a grid step, then cuts down to a multiple. With size 8, 11 becomes 15 and gives 8,
// while 12 becomes 16 and stays 16.
int16_t CPickObjects::snap(int32_t value) const
{
    const int16_t g = gridSize;
    if (g < 1)
        return int16_t(value);
    const int16_t shifted = int16_t(value + g / 2);
    return int16_t(shifted - shifted % g);
}

void CPickObjects::onMove(int32_t x, int32_t y)
{
    const int16_t px = snap(x);
    const int16_t py = snap(y);
    for (const std::unique_ptr<CPickObject>& query : m_queries)
        query->onMove(px, py);
}

void CPickObjects::onClick(int32_t x, int32_t y)
{
    const int16_t px = snap(x);
    const int16_t py = snap(y);
    for (const std::unique_ptr<CPickObject>& query : m_queries)
        query->onClick(px, py);
}

void CPickObjects::display(CGfxEngine& engine, const PickView& view)
{
    const int32_t g = gridSize;
    // Besides hiding a grid that is too dense, this test keeps g above zero for the divisions and
    // remainders below.
    if (gridShown && g > kGridDrawnAbove) {
        engine.setLineWidth(1);
        for (int32_t i = 0; i < view.width / g; ++i) {
            // Shifts the lines so that they stay on map multiples of g: with g 32 and scrollX 40
            // the first line is at -8 and the second at 24, which is map column 64.
            const int32_t sx = i * g - view.scrollX % g;
            engine.drawLine(sx, 0, sx, view.height - 1, 0);
        }
        for (int32_t i = 0; i < view.height / g; ++i) {
            const int32_t sy = i * g - view.scrollY % g;
            engine.drawLine(0, sy, view.width - 1, sy, 0);
        }
    }
    for (const std::unique_ptr<CPickObject>& query : m_queries)
        query->display(engine, view);
}

CPickObjects& pickObjects()
{
    static CPickObjects list;
    return list;
}

}  // namespace zq
