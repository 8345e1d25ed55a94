#pragma once
// The camera: it moves the player's view smoothly to a point or keeps it on the objects of an
// opsid, for scripted scenes and the host's camera orders, and frames highlighted objects. Its
// motion runs on game time, so a pause stops it and the speed factor scales it.

#include <cstdint>

namespace zq {

inline constexpr float kCameraMaxSpeed = 1200.0f;
inline constexpr float kCameraMinSpeed = 100.0f;
// Units per second gained (or lost) per second of game time.
inline constexpr float kCameraAcceleration = 1500.0f;
// Below this distance the camera brakes.
inline constexpr float kCameraBrakeDistance = 100.0f;
// A move ends once both coordinates are this close to the target.
inline constexpr float kCameraArrival = 2.0f;
inline constexpr int32_t kCameraHighlightMargin = 50;

struct CameraState {
    float x = 0.0f;
    float y = 0.0f;
    float targetX = 0.0f;
    float targetY = 0.0f;
    float speed = 0.0f;
    float maxSpeed = kCameraMaxSpeed;
    float unused = 0.0f;
    float centreX = 0.5f;
    float centreY = 0.5f;
    int32_t followOpsId = -1;
    int32_t highlightOpsId = -1;
};
extern CameraState g_camera;

void ResetCamera();
// Sets position and target; ends a follow and the speed.
void CameraScrollTo(float x, float y, float targetX, float targetY);
// Whether the camera is on its way (its target differs on either axis) or follows an object.
bool IsCameraMoving(const CameraState& camera);

// Per frame: while the camera moves, the view shows its position of the previous frame; then the
// motion step.
void UpdateCameraView();
// The motion step with g_frameMs.
void UpdateCamera(CameraState& camera);
// The box around the objects of the highlight opsid.
void DrawCameraHighlight();

}  // namespace zq
