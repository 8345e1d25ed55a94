#pragma once
// The window library's core: a window is a model (CWindow: geometry, scroll state, parent, flags)
// with a view that draws it and a controller that takes its input. Windows draw only through the
// program's window presentation and take Windows key messages handed on by the application.

#include <cstdint>

namespace zq {

class CWindow;

// The messages the controllers take.
enum : uint32_t {
    WND_KEYDOWN = 256,
    WND_KEYUP = 257,
    WND_CHAR = 258,
    WND_SYSKEYDOWN = 260,
};

// Window flags.
enum : uint16_t {
    WF_OWNS_CTRL = 0x1,
    WF_OWNS_VIEW = 0x2,
    WF_ACTIVE = 0x4,
    WF_PARENT = 0x8,
};

// The base of every window part.
class zqWindow {
public:
    virtual ~zqWindow() = default;
};

// The scroll state: the visible rectangle (inclusive, in content coordinates) and the largest
// content coordinates. Every change keeps the rectangle inside the content without resizing it.
class CViewRect : public zqWindow {
public:
    ~CViewRect() override = default;

    void scrollX(int32_t dx);
    void scrollY(int32_t dy);
    void scrollPagesY(int32_t pages);
    void scrollTo(int32_t left, int32_t top);
    void setContentWidth(int32_t width);
    void setContentHeight(int32_t height);
    void setVisibleWidth(int32_t width) { m_visRight = m_visLeft + width - 1; }
    void setVisibleHeight(int32_t height) { m_visBottom = m_visTop + height - 1; }
    // The visible part of an axis as fractions of the maximum, each at most 1.
    void fractionsX(float& from, float& to) const;
    void fractionsY(float& from, float& to) const;

    int32_t visibleLeft() const { return m_visLeft; }
    int32_t visibleTop() const { return m_visTop; }
    int32_t visibleRight() const { return m_visRight; }
    int32_t visibleBottom() const { return m_visBottom; }
    int32_t visibleWidth() const { return m_visRight - m_visLeft + 1; }
    int32_t visibleHeight() const { return m_visBottom - m_visTop + 1; }
    int32_t contentWidth() const { return m_maxX + 1; }
    int32_t contentHeight() const { return m_maxY + 1; }

protected:
    void clamp();

    int32_t m_visLeft = 0;
    int32_t m_visTop = 0;
    int32_t m_visRight = 1;
    int32_t m_visBottom = 1;
    int32_t m_maxX = 100;
    int32_t m_maxY = 100;
};

// The drawing half of a window.
class CWindowView : public zqWindow {
public:
    ~CWindowView() override = default;
    // Background, frame, then the contents clipped to the client area.
    virtual bool draw();
    // The scroll-bar thumbs (nothing without scroll bars).
    virtual bool drawFrame();
    virtual bool drawContents() { return false; }
    // Style 0 over the outer rectangle.
    virtual bool drawBackground();

    CWindow* window() const { return m_window; }
    void setWindow(CWindow* window) { m_window = window; }

protected:
    CWindow* m_window = nullptr;
};

// The input half of a window.
class CWindowCtrl : public zqWindow {
public:
    ~CWindowCtrl() override = default;
    // Whether the message was used; the base uses nothing.
    virtual bool onInput(uint32_t windowHandle, uint32_t message, uint64_t wParam, int64_t lParam);
    // A command passed up from a child: goes to the nearest ancestor with a controller.
    virtual bool onChildCommand(const char* text);

    CWindow* window() const { return m_window; }
    void setWindow(CWindow* window) { m_window = window; }

protected:
    CWindow* m_window = nullptr;
};

class CWindow : public CViewRect {
public:
    // Border 0 and no scroll bars.
    CWindow() : CWindow(0, 0) {}
    CWindow(int16_t border, int16_t scrollBar);
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;
    // Deletes the owned view and controller.
    ~CWindow() override;

    virtual void setHeight(int32_t height);
    virtual void setWidth(int32_t width);
    // Move the outer rectangle keeping its size; the distance moved.
    virtual int32_t setX(int32_t x);
    virtual int32_t setY(int32_t y);
    virtual void setFlags(uint16_t bits);
    virtual void clearFlags(uint16_t bits);
    virtual uint16_t getFlags() const { return m_flags; }
    virtual bool hitTest(int32_t x, int32_t y) const;

    // Deletes an owned predecessor, points the new one back at the window and owns it.
    void setView(CWindowView* view);
    void setCtrl(CWindowCtrl* ctrl);
    // The same for a view or controller the window must not delete.
    void setViewNotOwned(CWindowView* view);
    void setCtrlNotOwned(CWindowCtrl* ctrl);

    bool isActive() const { return (getFlags() & WF_ACTIVE) != 0; }
    int32_t outerLeft() const { return m_left; }
    int32_t outerTop() const { return m_top; }
    int32_t outerRight() const { return m_right; }
    int32_t outerBottom() const { return m_bottom; }
    int32_t outerWidth() const { return m_right - m_left + 1; }
    int32_t outerHeight() const { return m_bottom - m_top + 1; }
    int32_t clientX() const { return m_left + m_border; }
    int32_t clientY() const { return m_top + m_border; }
    int16_t border() const { return m_border; }
    int16_t scrollBarWidth() const { return m_scrollBar; }
    CWindow* parent() const { return m_parent; }
    void setParent(CWindow* parent) { m_parent = parent; }
    CWindowView* view() const { return m_view; }
    CWindowCtrl* ctrl() const { return m_ctrl; }

protected:
    int16_t m_scrollBar = 0;
    int16_t m_border = 0;
    uint16_t m_flags = 0;
    CWindowCtrl* m_ctrl = nullptr;
    CWindowView* m_view = nullptr;
    CWindow* m_parent = nullptr;
    int32_t m_left = 0;
    int32_t m_top = 0;
    int32_t m_right = 99;
    int32_t m_bottom = 99;
};

}  // namespace zq
