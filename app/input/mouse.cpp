// The mouse state machine: window messages to gestures and their handler slots.
#include "app/input/mouse.h"

#include "platform/window/windowsystem.h"
#include "platform/window/winmsg.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace zq {

// Turns the window's mouse messages into gestures and calls the handler in each gesture's slot.
// Messages enter through onMessage, which passes them to onMove, onDown and onUp; update adds the
// elapsed time, and only there can a hold fire. A press ends in endPress, whether by a release
// message or by releaseButtons. Movement is measured in raw client coordinates, while handlers get
// positions and deltas multiplied by the scale. The mapped position is shared through g_mouseX and
// g_mouseY.
int16_t g_mouseX = 0;
int16_t g_mouseY = 0;
CMouse g_mouse;

namespace {

using namespace platform;

// Indexes into Button::slots, in the argument order of makeButton. They are not MouseSlot numbers:
// slots[kDown] of the right button holds 9.
enum ButtonSlot { kDown, kUp, kClick, kHold, kDragStart, kDragEnd, kDblClick, kDrag };

int16_t scaled(int32_t value, float scale)
{
    // The cast cuts toward zero, so at scale 0.5 a movement of 3 becomes 1 and one of 1 becomes 0.
    return int16_t(float(value) * scale);
}

}  // namespace

CMouse::~CMouse() = default;

CMouse::Button CMouse::makeButton(int32_t down, int32_t up, int32_t click, int32_t hold, int32_t dragStart,
                                  int32_t dragEnd, int32_t dblClick, int32_t drag)
{
    Button button;
    button.slots = {down, up, click, hold, dragStart, dragEnd, dblClick, drag};
    return button;
}

void CMouse::call(int32_t slot, int32_t x, int32_t y)
{
    if (MouseHandler handler = m_handlers[size_t(slot)])
        handler(x, y);
}

void CMouse::setPositionFromMessage(int64_t lParam)
{
    g_mouseX = scaled(lowWord(lParam), m_scale);
    g_mouseY = scaled(highWord(lParam), m_scale);
}

int32_t CMouse::onMessage(uint32_t message, uint64_t wParam, int64_t lParam, WindowHandle window)
{
    switch (message) {
    case WM_MOUSEMOVE:
        onMove(lParam, window);
        return 1;
    case WM_LBUTTONDOWN:
    // The system's own double-click is taken as a plain press; onDown times double-clicks itself.
    case WM_LBUTTONDBLCLK:
        onDown(m_buttons[kLeft], lParam);
        return 1;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        onDown(m_buttons[kRight], lParam);
        return 1;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        onDown(m_buttons[kMiddle], lParam);
        return 1;
    case WM_LBUTTONUP:
        onUp(m_buttons[kLeft], true, lParam);
        return 1;
    case WM_RBUTTONUP:
        onUp(m_buttons[kRight], false, lParam);
        return 1;
    case WM_MBUTTONUP:
        onUp(m_buttons[kMiddle], false, lParam);
        return 1;
    case WM_MOUSEWHEEL:
        if (!m_suspended)
            call(MS_WHEEL, 0, highWord(int64_t(wParam)) / kWheelStep);
        return 1;
    default:
        return 0;
    }
}

void CMouse::onMove(int64_t lParam, WindowHandle window)
{
    if (m_suspended)
        return;
    const int16_t rawX = lowWord(lParam);
    const int16_t rawY = highWord(lParam);
    const int16_t dx = int16_t(rawX - m_lastRawX);
    const int16_t dy = int16_t(rawY - m_lastRawY);
    for (Button& button : m_buttons)
        button.holdFired = true;
    if (dx == 0 && dy == 0)
        return;
    // Raw steps add up from the last press, and going back does not undo them: 2 right and 1 down
    // make 3, the default drag threshold.
    m_moveDistance = int16_t(m_moveDistance + std::abs(dx) + std::abs(dy));
    m_sinceMoveMs = 0;
    // Puts the cursor back on the last raw point, which stays the reference for the next movement;
    // a move message reporting that point then has no delta.
    if (m_relative)
        setCursorPos(window, m_lastRawY, m_lastRawX);
    const int16_t sdx = scaled(dx, m_scale);
    const int16_t sdy = scaled(dy, m_scale);
    m_deltaX = int16_t(m_deltaX + sdx);
    m_deltaY = int16_t(m_deltaY + sdy);
    m_speedSumX += sdx;
    m_speedSumY += sdy;
    // Runs before the check for new drags, so the movement that starts a drag is not also sent as
    // a drag step.
    for (const Button& button : m_buttons) {
        if (button.dragging)
            call(button.slots[kDrag], sdx, sdy);
    }
    bool anyDown = false;
    for (Button& button : m_buttons) {
        anyDown = anyDown || button.down;
        if (button.down && !button.dragging && m_moveDistance >= m_dragThreshold) {
            button.dragging = true;
            // Still the position before this movement, because g_mouseX and g_mouseY are updated
            // at the end.
            call(button.slots[kDragStart], g_mouseX, g_mouseY);
        }
    }
    if (!anyDown)
        call(MS_FREE_MOVE, sdx, sdy);
    if (m_relative)
        return;
    g_mouseX = scaled(rawX, m_scale);
    g_mouseY = scaled(rawY, m_scale);
    m_lastRawX = rawX;
    m_lastRawY = rawY;
}

void CMouse::onDown(Button& button, int64_t lParam)
{
    button.raw = true;
    if (m_suspended)
        return;
    button.down = true;
    button.holdFired = false;
    setPositionFromMessage(lParam);
    // The previous press zeroed m_moveDistance, so any movement since then rules out a
    // double-click. The double-click slot replaces the down slot, but the up slot still follows on
    // release.
    if (button.sincePressMs <= kDoubleClickMs && m_moveDistance == 0) {
        call(button.slots[kDblClick], g_mouseX, g_mouseY);
        button.sincePressMs = kAfterDoubleClickMs;
    } else {
        call(button.slots[kDown], g_mouseX, g_mouseY);
        button.sincePressMs = 0;
    }
    call(MS_ANY_DOWN, g_mouseX, g_mouseY);
    button.pressMs = 0;
    m_moveDistance = 0;
}

void CMouse::onUp(Button& button, bool isLeft, int64_t lParam)
{
    button.raw = false;
    if (m_suspended)
        return;
    setPositionFromMessage(lParam);
    if (button.down)
        endPress(button, true, isLeft);
}

void CMouse::endPress(Button& button, bool realRelease, bool isLeft)
{
    // Cleared before the handlers run, so one that calls releaseButtons cannot end this press
    // twice.
    button.down = false;
    if (button.dragging) {
        button.dragging = false;
        call(button.slots[kDragEnd], g_mouseX, g_mouseY);
    }
    call(button.slots[kUp], g_mouseX, g_mouseY);
    if (realRelease)
        call(MS_ANY_UP, g_mouseX, g_mouseY);
    // The left click of a real release also needs a mouse that did not move while it was down.
    const bool rested = !realRelease || !isLeft || m_sinceMoveMs >= button.pressMs;
    // With a click time of 250, a left press of 200 ms clicks if the last move was at least 200 ms
    // ago, and not if it was 80 ms ago.
    if (button.pressMs <= m_clickTime && rested)
        call(button.slots[kClick], g_mouseX, g_mouseY);
}

void CMouse::update(int32_t realMs)
{
    for (Button& button : m_buttons)
        button.sincePressMs += realMs;
    m_speedTimerMs += realMs;
    if (m_speedTimerMs >= kSpeedPeriodMs) {
        const double sx = m_speedSumX;
        const double sy = m_speedSumY;
        m_speed = float(std::sqrt(2.0 * (sx * sx + sy * sy)));
        m_speedSumX = 0;
        m_speedSumY = 0;
        m_speedTimerMs = 0;
    }
    m_sinceMoveMs += realMs;
    m_resting = m_sinceMoveMs > kRestingMs;
    for (Button& button : m_buttons) {
        if (!button.down)
            continue;
        button.pressMs += realMs;
        // Strictly above the click time, where endPress accepts up to and including it: at 250, a
        // press of 250 ms is still a click and one of 251 can be a hold.
        if (!button.holdFired && m_clickTime < button.pressMs && m_clickTime < m_sinceMoveMs) {
            button.holdFired = true;
            call(button.slots[kHold], g_mouseX, g_mouseY);
        }
    }
}

void CMouse::clearHandlers()
{
    for (int32_t slot = 0; slot < MS_SLOT_COUNT; ++slot) {
        const bool kept = slot == MS_LEFT_DBLCLICK || slot == MS_RIGHT_DBLCLICK || slot == MS_MIDDLE_DBLCLICK ||
                          slot == MS_WHEEL || slot == MS_FREE_MOVE;
        if (!kept)
            m_handlers[size_t(slot)] = nullptr;
    }
}

void CMouse::releaseButtons(bool suspend)
{
    // Set before the presses end, so their handlers already see the new state; endPress itself
    // does not check the flag.
    m_suspended = suspend;
    for (int32_t index : {kLeft, kMiddle, kRight}) {
        Button& button = m_buttons[size_t(index)];
        if (button.down)
            endPress(button, false, index == kLeft);
    }
}

void CMouse::reset()
{
    // Presses are dropped without calling a handler, so a later release message finds no press to
    // end. Handlers, scale and the last raw position stay.
    m_moveDistance = 0;
    m_sinceMoveMs = 0;
    m_resting = false;
    for (Button& button : m_buttons) {
        button.pressMs = 0;
        button.down = false;
        button.dragging = false;
        button.holdFired = false;
        button.raw = false;
    }
    m_relative = false;
    m_suspended = false;
}

void CMouse::setCursorPos(WindowHandle window, int32_t y, int32_t x)
{
    if (WindowSystem* system = WindowSystem::current()) {
        int32_t left = 0;
        int32_t top = 0;
        if (system->getWindowPosition(window, left, top))
            system->setCursorPos(left + x, top + y);
    }
    // Stored even when there is no window system. Moving the reference point along keeps the jump
    // from counting as mouse movement.
    m_lastRawX = int16_t(x);
    m_lastRawY = int16_t(y);
    g_mouseX = scaled(x, m_scale);
    g_mouseY = scaled(y, m_scale);
}

void CMouse::takeDelta(int16_t& dx, int16_t& dy)
{
    dx = m_deltaX;
    dy = m_deltaY;
    m_deltaX = 0;
    m_deltaY = 0;
}

}  // namespace zq
