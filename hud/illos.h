#pragma once
// The scripts' illustrations on the in-game screen: a 1280 x 960 reference screen whose central
// 1120 x 736 area is scaled to the screen height and centred, pictures drawn at their boxes with
// an optional border.

#include <cstdint>

namespace zq {

class CGfxEngine;

// The scale of the reference screen, (H - 200) / 760.
float IlloScale(int32_t screenHeight);
// The reference origin (ox, oy) for a screen: how far the reference frame's left and top edges
// lie outside it, in reference pixels.
void IlloOrigin(int32_t screenWidth, int32_t screenHeight, float& ox, float& oy);

// A box's position (px, py, reference pixels after the origin) and screen rectangle.
struct IlloBox {
    int16_t px = 0;
    int16_t py = 0;
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};
IlloBox IlloBoxOf(int32_t screenWidth, int32_t screenHeight, int16_t sX, int16_t sY, int16_t sW, int16_t sH);
// The border's outer limit M for a border width at a scale.
int32_t IlloBorderLimit(float scale, int32_t frameWidth);

// Draws and animates every visible illustration of the registry, in order. Nothing while the
// screen is too low for the reference frame (a scale of 0 or less).
void DrawIllos(CGfxEngine& gfx, int32_t screenWidth, int32_t screenHeight, int32_t frameMs);

}  // namespace zq
