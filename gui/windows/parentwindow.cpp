// Windows made of child windows: layout, activation, drawing and input routing.
#include "gui/windows/parentwindow.h"

#include <cstddef>

namespace zq {

// Arranges child windows in a row or a stack inside one outer rectangle and passes activation,
// drawing and input on to them. Adding a child or changing its size only records the entry;
// layoutChildren works out the positions, and moving or resizing the parent runs it too, so a
// caller that edits the list must trigger one of these afterwards. Layout goes through the
// children's virtual setters, so a nested parent lays out its own children in turn. The view and
// the controller walk the same child list, and input is dropped while the parent is inactive.
CParentWindow::CParentWindow(uint16_t orientation, int16_t gap) : m_orientation(orientation), m_gap(gap)
{
    m_flags |= WF_PARENT;
}

CParentWindow::~CParentWindow()
{
    for (Child& child : m_children)
        if (child.owned)
            delete child.window;
}

void CParentWindow::setHeight(int32_t height)
{
    CWindow::setHeight(height);
    layoutChildren();
}

void CParentWindow::setWidth(int32_t width)
{
    CWindow::setWidth(width);
    layoutChildren();
}

int32_t CParentWindow::setX(int32_t x)
{
    const int32_t moved = CWindow::setX(x);
    layoutChildren();
    return moved;
}

int32_t CParentWindow::setY(int32_t y)
{
    const int32_t moved = CWindow::setY(y);
    layoutChildren();
    return moved;
}

void CParentWindow::setFlags(uint16_t bits)
{
    CWindow::setFlags(bits | WF_PARENT);
    if (!(bits & WF_ACTIVE))
        return;
    // Children get WF_ACTIVE alone. The ownership bits describe each window's own view and
    // controller, so passing them on could make a child delete objects it does not own.
    for (Child& child : m_children)
        child.window->setFlags(WF_ACTIVE);
}

void CParentWindow::clearFlags(uint16_t bits)
{
    // WF_PARENT is masked out of the request, so no caller can clear it.
    CWindow::clearFlags(bits & static_cast<uint16_t>(~WF_PARENT));
    if (!(bits & WF_ACTIVE))
        return;
    for (Child& child : m_children)
        child.window->clearFlags(WF_ACTIVE);
}

void CParentWindow::addChild(CWindow* child, int32_t size, bool fixed, bool owned)
{
    if (!child)
        return;
    child->setParent(this);
    m_children.push_back({child, size, uint8_t(fixed ? 1 : 0), uint8_t(owned ? 1 : 0)});
}

void CParentWindow::setChildSize(int32_t index, int32_t size, bool fixed)
{
    if ((index & 0x8000) || index < 0 || index >= static_cast<int32_t>(m_children.size()))
        return;
    m_children[static_cast<size_t>(index)].size = size;
    m_children[static_cast<size_t>(index)].fixed = fixed ? 1 : 0;
}

void CParentWindow::layoutChildren()
{
    if (m_children.empty())
        return;
    int32_t fixedSum = 0;
    int32_t weightSum = 0;
    for (const Child& child : m_children)
        (child.fixed ? fixedSum : weightSum) += child.size;
    const bool stacked = (m_orientation & kStacked) != 0;
    const int32_t extent = stacked ? m_bottom - m_top : m_right - m_left;
    const int32_t count = static_cast<int32_t>(m_children.size());
    // The + 1 turns the inclusive extent into a pixel count. With edges 0 and 99, gap 2, a fixed
    // child of 20 and weights 1 and 3, this gives 99 - 20 - 4 + 1 = 76, shared as 19 and 57.
    const int32_t freeSpace = extent - fixedSum - m_gap * (count - 1) + 1;
    int32_t position = stacked ? m_top : m_left;
    for (const Child& child : m_children) {
        int32_t size = child.size;
        // Shares are rounded down, so a few pixels may stay unused at the end; a weight sum of 0
        // gives size 0 instead of a division by zero.
        if (!child.fixed)
            size = weightSum > 0
                ? static_cast<int32_t>(static_cast<double>(child.size) / weightSum * freeSpace)
                : 0;
        CWindow& w = *child.window;
        if (stacked) {
            w.setX(m_left);
            w.setY(position);
            w.setWidth(m_right - m_left + 1);
            w.setHeight(size);
        } else {
            w.setX(position);
            w.setY(m_top);
            w.setHeight(m_bottom - m_top + 1);
            w.setWidth(size);
        }
        position += size + m_gap;
    }
}

bool CParentWindowView::draw()
{
    const auto* parent = dynamic_cast<const CParentWindow*>(m_window);
    if (!parent)
        return false;
    for (const CParentWindow::Child& child : parent->children())
        if (CWindowView* view = child.window->view())
            view->draw();
    return true;
}

bool CParentWindowCtrl::onInput(uint32_t windowHandle, uint32_t message, uint64_t wParam, int64_t lParam)
{
    const auto* parent = dynamic_cast<const CParentWindow*>(m_window);
    if (!parent || !parent->isActive())
        return false;
    bool used = message == WND_KEYDOWN || message == WND_KEYUP;
    // The call stands before used in the expression, so an earlier child's answer cannot
    // short-circuit a later child's turn.
    for (const CParentWindow::Child& child : parent->children())
        if (CWindowCtrl* ctrl = child.window->ctrl())
            used = ctrl->onInput(windowHandle, message, wParam, lParam) || used;
    return used;
}

}  // namespace zq
