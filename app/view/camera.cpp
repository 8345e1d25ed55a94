// The camera's motion, its view and its highlight box.
#include "app/view/camera.h"

#include "app/frame/gametick.h"
#include "app/view/viewposition.h"
#include "behaviour/drawing/screengeometry.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "map/level/levelcalls.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"

#include <algorithm>
#include <cmath>

namespace zq {

// Moves a camera point towards its target and derives the view's corner from it. The target is
// either fixed by CameraScrollTo or, during a follow, recomputed in each motion step as the mean
// position of the objects with the followed opsid. Following and highlighting both gather their
// objects in a reserved list, which whoever collected it must release.
CameraState g_camera;

namespace {

constexpr uint32_t kHighlightFrameColor = 0xffa0a0a0;
constexpr int16_t kHighlightBlend = 0x6F;
constexpr float kHighlightShade = 0.33f;

// The objects of the party list with the opsid, in a reserved short-lived list (null: none).
_OBJECTPTRS* collectOpsId(int32_t opsId)
{
    _OBJECTPTRS* list = GetNextFreeObjectPtrs();
    if (!list)
        return nullptr;
    LockAndClearObjectPtrs(list);
    forEachObjectPtr(&objectWorld().partyList, [list, opsId](_OBJECT* object) {
        if (object->sOpsId == opsId)
            addToObjectPtrs(object, list);
        return 0;
    });
    return list;
}

// The colour's red, green and blue scaled; alpha kept.
uint32_t scaleRgb(uint32_t argb, float factor)
{
    // Channels are truncated: 0xff at 0.33 gives 84.15, stored as 84. The factor must stay between
    // 0 and 1, since a larger one could carry a channel into its neighbour.
    uint32_t out = argb & 0xff000000u;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= uint32_t(float((argb >> shift) & 0xffu) * factor) << shift;
    return out;
}

void release(_OBJECTPTRS* list)
{
    clearObjectPtrs(list);
    releaseObjectPtrs(list);
}

void followTarget(CameraState& camera)
{
    _OBJECTPTRS* list = collectOpsId(camera.followOpsId);
    // With nobody left to follow, the target is set to the current position, so that
    // IsCameraMoving turns false and the camera stops where it is.
    if (!list || list->lObjectCnt == 0) {
        camera.followOpsId = -1;
        camera.speed = 0.0f;
        camera.targetX = camera.x;
        camera.targetY = camera.y;
        if (list)
            release(list);
        return;
    }
    double sumX = 0.0;
    double sumY = 0.0;
    forEachObjectPtr(list, [&](_OBJECT* object) {
        sumX += object->fSubX;
        sumY += object->fSubY;
        return 0;
    });
    // The early return above ensures a count of at least one. Two objects at x 100 and 300 give a
    // target of 200.
    camera.targetX = float(sumX / list->lObjectCnt);
    camera.targetY = float(sumY / list->lObjectCnt);
    release(list);
}

}  // namespace

void ResetCamera()
{
    g_camera = CameraState{};
}

void CameraScrollTo(float x, float y, float targetX, float targetY)
{
    g_camera.x = x;
    g_camera.y = y;
    g_camera.targetX = targetX;
    g_camera.targetY = targetY;
    g_camera.followOpsId = -1;
    g_camera.speed = 0.0f;
}

bool IsCameraMoving(const CameraState& camera)
{
    return camera.followOpsId != -1 || camera.x != camera.targetX || camera.y != camera.targetY;
}

void UpdateCameraView()
{
    if (IsCameraMoving(g_camera)) {
        // The camera point lies at the centre fractions of the screen: at x 1000, a width of 800
        // and centreX 0.5 put the left edge at 600. At rest the view is not written, so a camera
        // standing still does not hold it in place.
        g_viewX = int32_t(g_camera.x - float(g_screenWidth) * g_camera.centreX);
        g_viewY = int32_t(g_camera.y - float(g_screenHeight) * g_camera.centreY);
        ClampViewPos(g_mapPixelSize.width, g_mapPixelSize.height);
    }
    UpdateCamera(g_camera);
}

void UpdateCamera(CameraState& camera)
{
    if (!IsCameraMoving(camera))
        return;
    const bool following = camera.followOpsId != -1;
    if (following)
        followTarget(camera);
    const float dx = camera.targetX - camera.x;
    const float dy = camera.targetY - camera.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // Guards the divisions by distance below; written as a negation, it also returns when the
    // distance is not a number.
    if (!(distance > 0.0f))
        return;
    const float ms = float(g_frameMs);
    const float step = ms / 1000.0f * kCameraAcceleration;
    // Starting at speed 0 with 500 units to go, a 20 ms frame adds 30. The lower limit lifts that
    // to 100, and the camera moves 2 units.
    camera.speed += distance > kCameraBrakeDistance ? step : -step;
    camera.speed = std::min(std::max(camera.speed, kCameraMinSpeed), camera.maxSpeed);
    // Capped at the distance left, so a long frame cannot carry the camera past the target.
    const float move = std::min(ms * camera.speed / 1000.0f, distance);
    camera.x += move * dx / distance;
    camera.y += move * dy / distance;
    // The target is pulled to the camera, not the reverse, which ends the move without a visible
    // jump. A follow is exempt because its target may move away again.
    if (!following && std::fabs(camera.x - camera.targetX) <= kCameraArrival &&
        std::fabs(camera.y - camera.targetY) <= kCameraArrival) {
        camera.speed = 0.0f;
        camera.targetX = camera.x;
        camera.targetY = camera.y;
    }
}

void DrawCameraHighlight()
{
    if (g_camera.highlightOpsId == -1)
        return;
    _OBJECTPTRS* list = collectOpsId(g_camera.highlightOpsId);
    if (!list)
        return;
    if (list->lObjectCnt > 0) {
        ScreenRect box;
        bool first = true;
        forEachObjectPtr(list, [&](_OBJECT* object) {
            ScreenRect rect;
            do_obj_getScreenRect(object, rect);
            // The first rectangle seeds the box; starting from zeros would stretch it to the
            // origin.
            if (first) {
                box = rect;
                first = false;
            } else {
                box = {std::min(box.left, rect.left), std::min(box.top, rect.top), std::max(box.right, rect.right),
                       std::max(box.bottom, rect.bottom)};
            }
            return 0;
        });
        // Subtracting the view position gives drawing coordinates: left 300 with margin 50 and
        // view 200 gives 50.
        const int32_t x1 = box.left - kCameraHighlightMargin - g_viewX;
        const int32_t y1 = box.top - kCameraHighlightMargin - g_viewY;
        const int32_t x2 = box.right + kCameraHighlightMargin - g_viewX;
        const int32_t y2 = box.bottom + kCameraHighlightMargin - g_viewY;
        CGfxEngineBrimel& gfx = g_gfxEngine;
        gfx.setBlendFx(kHighlightBlend);
        gfx.setColor(scaleRgb(uint32_t(getFirstObjectPtr(list)->lColor), kHighlightShade));
        gfx.drawRect(x1, y1, x2, y2);
        gfx.setColor(kHighlightFrameColor);
        gfx.setLineWidth(1);
        gfx.drawFrame(x1, y1, x2, y2, 1);
    }
    // Reached for an empty list too, which also has to go back.
    release(list);
}

}  // namespace zq
