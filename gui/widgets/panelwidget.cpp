// Panels: children, event routing, drawing order, lookup by path and the tab focus walk.
#include "gui/widgets/panelwidget.h"

#include "gui/widgets/guistate.h"
#include "platform/files/textcase.h"

namespace zq {

// Position in m_children sets both drawing and event order: draw walks it forwards and handleEvent
// backwards, so the last child is on top and is asked first. Adding A, B, a drop-down D and then C
// gives C, B, A, D, so an open list covers its neighbours and gets the click before them.
void PanelWidget::addChild(std::unique_ptr<Widget> child)
{
    if (!child)
        return;
    if (child->getType() == WIDGET_DROPDOWNLIST)
        m_children.push_back(std::move(child));
    else
        m_children.insert(m_children.begin(), std::move(child));
}

// Returns false once a child has consumed the event, and true to let the caller offer it
// elsewhere; a hidden panel passes everything on.
bool PanelWidget::handleEvent(const GuiEvent& event)
{
    if (!m_visible)
        return true;
    // Buttons and keys reach the children wherever the pointer is, and so do pointer moves: a
    // child the pointer left through the panel's edge sees it leave. Other pointer events only
    // come inside the panel.
    const bool everywhere = event.type == GUI_EV_DOWN || event.type == GUI_EV_UP || event.type == GUI_EV_CHAR ||
                            event.type == GUI_EV_KEY || event.type == GUI_EV_MOVE;
    if (!everywhere && !contains(float(event.a), float(event.b)))
        return true;
    // The id is copied up front because a child's action can destroy this panel, after which no
    // member may be read.
    const int32_t self = id();
    for (size_t i = m_children.size(); i-- > 0;) {
        // A handler may have removed children, so the index is checked again before use.
        if (i >= m_children.size())
            continue;
        const GuiEvent copy = event;
        if (!m_children[i]->handleEvent(copy))
            return false;
        // An action may have torn the screen down; stop walking a panel that is gone.
        if (!g_guiState.widget(self))
            return false;
    }
    return true;
}

void PanelWidget::draw(PanelWidget* parent)
{
    layout(parent);
    // The panel's own graphics come before the children and so lie beneath them.
    drawGfxElements(0, 0, 0);
    for (const auto& child : m_children) {
        if (child->isVisible())
            child->draw(this);
    }
}

void PanelWidget::compileActions()
{
    Widget::compileActions();
    for (const auto& child : m_children)
        child->compileActions();
}

void PanelWidget::layoutChildren()
{
    for (const auto& child : m_children)
        child->layoutTree(this);
}

Widget* PanelWidget::findChild(const std::string& path) const
{
    const size_t dot = path.find('.');
    if (dot == std::string::npos) {
        for (const auto& child : m_children) {
            if (platform::equalsNoCase(child->name(), path))
                return child.get();
        }
        return nullptr;
    }
    const std::string first = path.substr(0, dot);
    const std::string rest = path.substr(dot + 1);
    for (const auto& child : m_children) {
        if (child->getType() != WIDGET_PANEL || !platform::equalsNoCase(child->name(), first))
            continue;
        // A panel that matches but lacks the rest of the path doesn't end the search, so a later
        // sibling of the same name is tried too.
        if (Widget* found = static_cast<PanelWidget*>(child.get())->findChild(rest))
            return found;
    }
    return nullptr;
}

namespace {

bool isFocusCandidate(const Widget& widget)
{
    const int32_t type = widget.getType();
    return type == WIDGET_TEXTINPUT || type == WIDGET_CHATBOX || type == 6;
}

// The old widget hears of its loss before the new one hears of its gain, and the record in
// g_guiState changes last.
void moveFocus(Widget& to)
{
    if (Widget* old = g_guiState.focused()) {
        GuiEvent lost;
        lost.type = GUI_EV_FOCUS_LOST;
        old->handleEvent(lost);
    }
    GuiEvent gained;
    gained.type = GUI_EV_FOCUS_GAINED;
    to.handleEvent(gained);
    g_guiState.setFocused(&to);
}

}  // namespace

// The flag armed is shared with nested panels, so a focused widget in one panel can pass the focus
// to a candidate in another.
int32_t PanelWidget::focusStep(bool& armed)
{
    Widget* focused = g_guiState.focused();
    for (const auto& child : m_children) {
        if (auto* panel = dynamic_cast<PanelWidget*>(child.get())) {
            const int32_t result = panel->focusStep(armed);
            if (result != 0)
                return result;
            continue;
        }
        if (!isFocusCandidate(*child))
            continue;
        if (child.get() == focused) {
            if (armed)
                return -1;
            armed = true;
            continue;
        }
        if (armed) {
            moveFocus(*child);
            return 1;
        }
        if (!focused)
            armed = true;
    }
    return 0;
}

bool PanelWidget::focusNext()
{
    bool armed = false;
    // The second round wraps around, as armed survives the first. With the last candidate focused,
    // round one only arms and round two moves to the first; a lone focused candidate meets itself
    // and yields -1, hence false.
    for (int32_t round = 0; round < 2; ++round) {
        const int32_t result = focusStep(armed);
        if (result != 0)
            return result > 0;
    }
    return false;
}

}  // namespace zq
