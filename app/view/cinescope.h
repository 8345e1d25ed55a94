#pragma once
// The cinema-scope: the letterbox bars of scripted scenes. They slide in or out over 500 ms of game
// time; the instant flag shows the bottom bar at full height at once.

#include <cstdint>
#include <vector>

namespace zq {

inline constexpr int32_t kCineScopeSlideMs = 500;
inline constexpr int16_t kCineScopeBarHeight = 100;

class CCineScope {
public:
    virtual ~CCineScope() = default;
};

struct CineScopeState {
    float fraction = 0.0f;  // 0: no bars, 1: fully shown
    int16_t direction = 0;  // +1 moving in, -1 moving out, 0 still
    int16_t barHeight = kCineScopeBarHeight;
    uint8_t instant = 0;
};
extern CineScopeState g_cineScope;

void ResetCineScope();
void CineScopeShow(bool show);
bool IsCineScopeVisible();
// Slides the bars by g_frameMs.
void CineScopeUpdate();

// One shape of the bars: a filled rectangle or a one-pixel line.
struct CineScopeShape {
    bool line = false;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint32_t color = 0;
    int16_t blend = 0;
    bool operator==(const CineScopeShape&) const = default;
};
// The shapes of the bars on a screen of that size, top bar first.
std::vector<CineScopeShape> CineScopeShapes(int32_t screenWidth, int32_t screenHeight);
void DrawCineScope();

}  // namespace zq
