#pragma once
// CParentWindow: a window made of child windows laid out side by side or stacked, each child with
// a fixed size in pixels or a weight of the free space; its view draws the children and its
// controller hands input to them.

#include <cstdint>
#include <vector>

#include "gui/windows/window.h"

namespace zq {

class CParentWindow : public CWindow {
public:
    // Orientation bit 0: children stacked top to bottom (clear: left to right).
    static constexpr uint16_t kStacked = 0x1;

    struct Child {
        CWindow* window = nullptr;
        int32_t size = 0;
        uint8_t fixed = 0;
        uint8_t owned = 0;
    };

    CParentWindow(uint16_t orientation, int16_t gap);
    // Deletes the owned children.
    ~CParentWindow() override;

    void setHeight(int32_t height) override;
    void setWidth(int32_t width) override;
    int32_t setX(int32_t x) override;
    int32_t setY(int32_t y) override;
    // Bit 3 is always set; activating or deactivating (bit 4) reaches every child.
    void setFlags(uint16_t bits) override;
    void clearFlags(uint16_t bits) override;
    virtual void addChild(CWindow* child, int32_t size, bool fixed, bool owned);
    // Changes one child's size; an index with bit 15 set or out of range is ignored.
    virtual void setChildSize(int32_t index, int32_t size, bool fixed);

    const std::vector<Child>& children() const { return m_children; }
    // Lays the children out over the parent's outer rectangle.
    void layoutChildren();

protected:
    std::vector<Child> m_children;
    uint16_t m_orientation;
    int16_t m_gap;
};

class CParentWindowView : public CWindowView {
public:
    // Draws each child's view in child order; nothing of its own.
    bool draw() override;
};

class CParentWindowCtrl : public CWindowCtrl {
public:
    // Only while active: every child's controller gets the message; key-down and key-up count as
    // used, other messages as used by any child.
    bool onInput(uint32_t windowHandle, uint32_t message, uint64_t wParam, int64_t lParam) override;
};

}  // namespace zq
