#pragma once
// The mouse state machine and its gesture slots. CMouse turns the window's mouse messages into
// gestures (down, up, click, double-click, hold, drag start, drag, drag end, wheel, free move) of
// the left, right and middle buttons and calls the handler installed in the gesture's slot. The
// frames call update once per frame with the real elapsed milliseconds (also while the game is
// paused), which drives holds, double-clicks and the speed. One mouse per process: g_mouse.
//
// Slots (handler arguments): 0 left down, 1 left up, 2 left click, 3 left hold, 4 left drag start,
// 5 left drag end, 6 left double-click (mapped x, y); 7 left drag (scaled dx, dy); 8 … 15 the same
// for the right button and 16 … 23 for the middle button, except that their down and up slots
// come in the order up, down; 24 wheel (0, notches); 25 any button down, 26 any button up (mapped
// x, y); 27 free move without a button (scaled dx, dy).

#include "platform/window/windowmessage.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zq {

// The mapped mouse position that the handlers receive: client coordinates times the scale.
extern int16_t g_mouseX;
extern int16_t g_mouseY;

using MouseHandler = void (*)(int32_t x, int32_t y);

enum MouseSlot : int32_t {
    MS_LEFT_DOWN = 0,
    MS_LEFT_UP = 1,
    MS_LEFT_CLICK = 2,
    MS_LEFT_HOLD = 3,
    MS_LEFT_DRAGSTART = 4,
    MS_LEFT_DRAGEND = 5,
    MS_LEFT_DBLCLICK = 6,
    MS_LEFT_DRAG = 7,
    MS_RIGHT_UP = 8,
    MS_RIGHT_DOWN = 9,
    MS_RIGHT_CLICK = 10,
    MS_RIGHT_HOLD = 11,
    MS_RIGHT_DRAGSTART = 12,
    MS_RIGHT_DRAGEND = 13,
    MS_RIGHT_DBLCLICK = 14,
    MS_RIGHT_DRAG = 15,
    MS_MIDDLE_UP = 16,
    MS_MIDDLE_DOWN = 17,
    MS_MIDDLE_CLICK = 18,
    MS_MIDDLE_HOLD = 19,
    MS_MIDDLE_DRAGSTART = 20,
    MS_MIDDLE_DRAGEND = 21,
    MS_MIDDLE_DBLCLICK = 22,
    MS_MIDDLE_DRAG = 23,
    MS_WHEEL = 24,
    MS_ANY_DOWN = 25,
    MS_ANY_UP = 26,
    MS_FREE_MOVE = 27,
    MS_SLOT_COUNT = 28
};

class CMouse {
public:
    static constexpr int16_t kDefaultDragThreshold = 3;
    static constexpr int16_t kDefaultClickTimeMs = 250;
    static constexpr int32_t kDoubleClickMs = 500;
    // Set after a double-click so that a third press is a new single press.
    static constexpr int32_t kAfterDoubleClickMs = 501;
    static constexpr int32_t kRestingMs = 250;
    static constexpr int32_t kSpeedPeriodMs = 500;
    static constexpr int32_t kWheelStep = 120;

    virtual ~CMouse();

    // 1 for a message of WM_MOUSEMOVE … WM_MOUSEWHEEL, else 0.
    int32_t onMessage(uint32_t message, uint64_t wParam, int64_t lParam, platform::WindowHandle window);
    void update(int32_t realMs);
    // Empties every slot but the double-click, wheel and free-move slots.
    void clearHandlers();
    // Ends every pressed button (left, middle, right) as a release would, without the any-up
    // slot, then stores the suspended flag.
    void releaseButtons(bool suspend);
    void reset();
    void setCursorPos(platform::WindowHandle window, int32_t y, int32_t x);
    // The scaled movement since the last call.
    void takeDelta(int16_t& dx, int16_t& dy);
    void setPositionFromMessage(int64_t lParam);

    void setHandler(int32_t slot, MouseHandler handler) { m_handlers[std::size_t(slot)] = handler; }
    MouseHandler handler(int32_t slot) const { return m_handlers[std::size_t(slot)]; }
    void setRelativeMode(bool on) { m_relative = on; }
    bool relativeMode() const { return m_relative; }
    void setDragThreshold(int16_t threshold) { m_dragThreshold = threshold; }
    int16_t dragThreshold() const { return m_dragThreshold; }
    void setClickTime(int16_t ms) { m_clickTime = ms; }
    void setScale(float scale) { m_scale = scale; }
    float getSpeed() const { return m_speed; }
    bool isResting() const { return m_resting; }
    bool isSuspended() const { return m_suspended; }
    bool isRawDown(int32_t button) const { return m_buttons[std::size_t(button)].raw; }
    // A button is held and has moved past the drag threshold (its drag has started).
    bool isDragging() const
    {
        for (const Button& button : m_buttons)
            if (button.dragging)
                return true;
        return false;
    }

private:
    struct Button {
        // Slots: down, up, click, hold, drag start, drag end, double-click, drag.
        std::array<int32_t, 8> slots{};
        bool down = false;
        bool dragging = false;
        bool holdFired = false;
        bool raw = false;
        int32_t pressMs = 0;
        // Starts high, so that the first press is no double-click.
        int32_t sincePressMs = kAfterDoubleClickMs;
    };
    enum { kLeft = 0, kRight = 1, kMiddle = 2 };

    void call(int32_t slot, int32_t x, int32_t y);
    void onMove(int64_t lParam, platform::WindowHandle window);
    void onDown(Button& button, int64_t lParam);
    void onUp(Button& button, bool isLeft, int64_t lParam);
    // Ends a press: drag end, up, any-up (a real release only) and the click of a short press.
    void endPress(Button& button, bool realRelease, bool isLeft);
    static Button makeButton(int32_t down, int32_t up, int32_t click, int32_t hold, int32_t dragStart,
                             int32_t dragEnd, int32_t dblClick, int32_t drag);

    std::array<MouseHandler, MS_SLOT_COUNT> m_handlers{};
    std::array<Button, 3> m_buttons{
        makeButton(MS_LEFT_DOWN, MS_LEFT_UP, MS_LEFT_CLICK, MS_LEFT_HOLD, MS_LEFT_DRAGSTART, MS_LEFT_DRAGEND,
                   MS_LEFT_DBLCLICK, MS_LEFT_DRAG),
        makeButton(MS_RIGHT_DOWN, MS_RIGHT_UP, MS_RIGHT_CLICK, MS_RIGHT_HOLD, MS_RIGHT_DRAGSTART, MS_RIGHT_DRAGEND,
                   MS_RIGHT_DBLCLICK, MS_RIGHT_DRAG),
        makeButton(MS_MIDDLE_DOWN, MS_MIDDLE_UP, MS_MIDDLE_CLICK, MS_MIDDLE_HOLD, MS_MIDDLE_DRAGSTART,
                   MS_MIDDLE_DRAGEND, MS_MIDDLE_DBLCLICK, MS_MIDDLE_DRAG)};
    int16_t m_lastRawX = 0;
    int16_t m_lastRawY = 0;
    float m_scale = 1.0f;
    int16_t m_moveDistance = 0;
    int32_t m_sinceMoveMs = 0;
    bool m_resting = false;
    int16_t m_deltaX = 0;
    int16_t m_deltaY = 0;
    int32_t m_speedSumX = 0;
    int32_t m_speedSumY = 0;
    int32_t m_speedTimerMs = 0;
    float m_speed = 0.0f;
    int16_t m_dragThreshold = kDefaultDragThreshold;
    int16_t m_clickTime = kDefaultClickTimeMs;
    bool m_relative = false;
    bool m_suspended = false;
};

extern CMouse g_mouse;

}  // namespace zq
