// The window library's core: scroll state, windows, and the base view and controller.
#include "gui/windows/window.h"

#include <algorithm>

#include "gui/windows/windowpresentation.h"

namespace zq {

namespace {

// Shifts an axis back by what reaches past the maximum, then forward to 0 when negative.
void clampAxis(int32_t& from, int32_t& to, int32_t maximum)
{
    // Both edges move together, so the size is kept: 90..109 with maximum 99 becomes 80..99.
    if (to > maximum) {
        const int32_t excess = to - maximum;
        from -= excess;
        to -= excess;
    }
    // Running second lets the start win when the rectangle is larger than the content: 0..149 with
    // maximum 99 becomes -50..99, then 0..149 again.
    if (from < 0) {
        to -= from;
        from = 0;
    }
}

void fractions(int32_t from, int32_t to, int32_t maximum, float& a, float& b)
{
    // Content of at most one unit counts as wholly visible, which also avoids dividing by zero.
    if (maximum <= 0) {
        a = 0;
        b = 1;
        return;
    }
    a = std::min(1.0f, static_cast<float>(from) / static_cast<float>(maximum));
    b = std::min(1.0f, static_cast<float>(to) / static_cast<float>(maximum));
}

}  // namespace

void CViewRect::clamp()
{
    clampAxis(m_visLeft, m_visRight, m_maxX);
    clampAxis(m_visTop, m_visBottom, m_maxY);
}

void CViewRect::scrollX(int32_t dx)
{
    m_visLeft += dx;
    m_visRight += dx;
    clamp();
}

void CViewRect::scrollY(int32_t dy)
{
    m_visTop += dy;
    m_visBottom += dy;
    clamp();
}

void CViewRect::scrollPagesY(int32_t pages)
{
    // A page is the full visible height, with no overlap; negative pages scroll up.
    scrollY(pages * visibleHeight());
}

void CViewRect::scrollTo(int32_t left, int32_t top)
{
    // The far edge is shifted by the distance first, while the old near edge is still there to
    // measure from.
    m_visRight += left - m_visLeft;
    m_visLeft = left;
    m_visBottom += top - m_visTop;
    m_visTop = top;
    clamp();
}

void CViewRect::setContentWidth(int32_t width)
{
    // The maximum is the last coordinate, not the size, so a width of 0 stores -1 and the clamp
    // brings the visible rectangle back to start at 0.
    m_maxX = width - 1;
    clamp();
}

void CViewRect::setContentHeight(int32_t height)
{
    m_maxY = height - 1;
    clamp();
}

void CViewRect::fractionsX(float& from, float& to) const
{
    fractions(m_visLeft, m_visRight, m_maxX, from, to);
}

void CViewRect::fractionsY(float& from, float& to) const
{
    fractions(m_visTop, m_visBottom, m_maxY, from, to);
}

bool CWindowView::draw()
{
    IWindowPresentation* p = WindowPresentation();
    if (!m_window || !p)
        return false;
    drawBackground();
    drawFrame();
    // The clip is set only now because the background and the thumbs reach outside the client
    // area, and it is reset afterwards so that it does not cut off what is drawn next.
    p->setClip(m_window->clientX(), m_window->clientY(), m_window->visibleWidth(), m_window->visibleHeight());
    drawContents();
    p->resetClip();
    return true;
}

bool CWindowView::drawBackground()
{
    IWindowPresentation* p = WindowPresentation();
    if (!m_window || !p)
        return false;
    p->setStyle(WPS_BACKGROUND);
    p->fillRect(m_window->outerLeft(), m_window->outerTop(), m_window->outerRight(), m_window->outerBottom());
    return true;
}

bool CWindowView::drawFrame()
{
    IWindowPresentation* p = WindowPresentation();
    if (!m_window || !p || m_window->scrollBarWidth() == 0)
        return false;
    const CWindow& w = *m_window;
    p->setStyle(WPS_SCROLL_THUMB);
    float from = 0;
    float to = 0;
    const int32_t height = w.visibleHeight();
    w.fractionsY(from, to);
    // The bar fills the strip just inside the border. With outer edges 0 and 99, border 2 and bar
    // width 10 it covers 88..97, right after the client columns 2..87.
    const int32_t right = w.outerRight() - w.border();
    // With 80 visible rows showing 50..129 of a maximum of 199, the thumb runs from row 20 to row
    // 51. The cap at height - 1 keeps a fraction of 1 from reaching one row past the client area.
    p->fillRect(right - w.scrollBarWidth() + 1, w.clientY() + static_cast<int32_t>(height * from), right,
                w.clientY() + std::min(height - 1, static_cast<int32_t>(height * to)));
    const int32_t width = w.visibleWidth();
    w.fractionsX(from, to);
    const int32_t bottom = w.outerBottom() - w.border();
    p->fillRect(w.clientX() + static_cast<int32_t>(width * from), bottom - w.scrollBarWidth() + 1,
                w.clientX() + std::min(width - 1, static_cast<int32_t>(width * to)), bottom);
    return true;
}

bool CWindowCtrl::onInput(uint32_t, uint32_t, uint64_t, int64_t)
{
    return false;
}

bool CWindowCtrl::onChildCommand(const char* text)
{
    // An ancestor whose controller keeps this base method passes the command further up; an
    // override ends the climb, and running out of ancestors gives false.
    for (CWindow* w = m_window ? m_window->parent() : nullptr; w; w = w->parent())
        if (w->ctrl())
            return w->ctrl()->onChildCommand(text);
    return false;
}

CWindow::CWindow(int16_t border, int16_t scrollBar) : m_scrollBar(scrollBar), m_border(border)
{
    // Matches the default outer rectangle 0..99, giving the same result as setWidth(100) with the
    // visible left edge at 0.
    m_visRight = 99 - 2 * border - scrollBar;
    m_visBottom = 99 - 2 * border - scrollBar;
}

CWindow::~CWindow()
{
    if (m_flags & WF_OWNS_VIEW)
        delete m_view;
    if (m_flags & WF_OWNS_CTRL)
        delete m_ctrl;
}

void CWindow::setHeight(int32_t height)
{
    // The visible top stays and only the bottom follows. Height 100, border 2, bar width 10 and
    // visible top 30 give a bottom of 115, which is 86 rows.
    m_visBottom = m_visTop + height - 2 * m_border - m_scrollBar - 1;
    m_bottom = m_top + height - 1;
}

void CWindow::setWidth(int32_t width)
{
    m_visRight = m_visLeft + width - 2 * m_border - m_scrollBar - 1;
    m_right = m_left + width - 1;
}

int32_t CWindow::setX(int32_t x)
{
    // Only the outer rectangle moves; the visible one is in content coordinates, so the scroll
    // position is unaffected.
    const int32_t moved = x - m_left;
    m_left += moved;
    m_right += moved;
    return moved;
}

int32_t CWindow::setY(int32_t y)
{
    const int32_t moved = y - m_top;
    m_top += moved;
    m_bottom += moved;
    return moved;
}

void CWindow::setFlags(uint16_t bits)
{
    m_flags |= bits;
}

void CWindow::clearFlags(uint16_t bits)
{
    // The ownership bits share this word, so clearing one makes the destructor leave that view or
    // controller alone.
    m_flags &= static_cast<uint16_t>(~bits);
}

bool CWindow::hitTest(int32_t x, int32_t y) const
{
    // Edges count as inside, and either order of left and right is accepted.
    const bool inX = (x >= m_left && x <= m_right) || (x >= m_right && x <= m_left);
    const bool inY = (y >= m_top && y <= m_bottom) || (y >= m_bottom && y <= m_top);
    return inX && inY;
}

void CWindow::setView(CWindowView* view)
{
    setViewNotOwned(view);
    // Must follow the call above, which clears this bit.
    m_flags |= WF_OWNS_VIEW;
}

void CWindow::setCtrl(CWindowCtrl* ctrl)
{
    setCtrlNotOwned(ctrl);
    m_flags |= WF_OWNS_CTRL;
}

void CWindow::setViewNotOwned(CWindowView* view)
{
    // Setting the view already held does not delete it, so this call can also take ownership away
    // from the window without destroying the view.
    if ((m_flags & WF_OWNS_VIEW) && m_view != view)
        delete m_view;
    m_flags &= static_cast<uint16_t>(~WF_OWNS_VIEW);
    m_view = view;
    if (view)
        view->setWindow(this);
}

void CWindow::setCtrlNotOwned(CWindowCtrl* ctrl)
{
    if ((m_flags & WF_OWNS_CTRL) && m_ctrl != ctrl)
        delete m_ctrl;
    m_flags &= static_cast<uint16_t>(~WF_OWNS_CTRL);
    m_ctrl = ctrl;
    if (ctrl)
        ctrl->setWindow(this);
}

}  // namespace zq
