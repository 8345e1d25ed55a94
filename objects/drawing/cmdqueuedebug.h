#pragma once
// The command-queue debug text of an object: its command list as text boxes, one per place where
// commands are given, each tied by a line to its place on the map; and the speed ramp step of the
// movement test.

#include "objects/orders/groupcmd.h"
#include "objects/records/object.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zq {

class CGfxEngine;

// Past this many characters the text ends with three rows of dots.
inline constexpr size_t kCmdQueueTextCut = 3800;
inline constexpr const char* kCmdQueueCutRows = "......;......;......;";

// The line of one command: its flag field, name, destination, object and valid parameters (no
// current-command marker, no ';').
std::string cmdQueueLine(const _GROUPCMD& cmd);

// A box of the text and where it goes: the text's top-left corner on the screen, and the line
// from the place of its commands (screen coordinates) when the box has one.
struct CmdQueueBox {
    std::string text;
    int32_t x = 0;
    int32_t y = 0;
    bool tied = false;
    int32_t fromX = 0;
    int32_t fromY = 0;
};
// Width and height of a box's text.
using CmdQueueMeasure = std::function<void(const std::string& text, int32_t& width, int32_t& height)>;

// The boxes of the object's list over the view at (viewX, viewY) on a screen of that height;
// "Commandqueue: empty" at (100, 100) without a list.
std::vector<CmdQueueBox> cmdQueueBoxes(_OBJECT* object, int32_t viewX, int32_t viewY, int32_t screenHeight,
                                       const CmdQueueMeasure& measure);

// Draws the boxes and the squad labels of the object's group on the game's view. Answers 0.
int32_t cmdQueueDebugText(_OBJECT* object);
int32_t cmdQueueDebugText(CGfxEngine& gfx, _OBJECT* object);

// One step of the speed ramp: the speed moves toward the target at the acceleration for ms
// milliseconds (reaching it and keeping it when it gets there inside the step), and (x, y) moves
// by the distance covered along the direction vector.
void rampSpeedStep(float& speed, float target, float acceleration, int32_t ms, float& x, float& y,
                   float directionX = 0.0f, float directionY = 1.0f);

}  // namespace zq
