#pragma once
// PanelWidget: the container of a menu screen. It owns its children, draws them front to back
// and offers events to them back to front.

#include <memory>
#include <string>
#include <vector>

#include "gui/widgets/widget.h"

namespace zq {

class PanelWidget : public Widget {
public:
    using Widget::Widget;

    bool handleEvent(const GuiEvent& event) override;
    void draw(PanelWidget* parent) override;
    int32_t getType() const override { return WIDGET_PANEL; }
    void compileActions() override;

    // Drop-down lists go to the back, every other widget to the front; null is ignored.
    void addChild(std::unique_ptr<Widget> child);
    Widget* getChild(size_t index) const { return index < m_children.size() ? m_children[index].get() : nullptr; }
    size_t getChildCount() const { return m_children.size(); }
    // A child by name without regard to case; a dotted path descends into child panels.
    Widget* findChild(const std::string& path) const;
    // Moves the focus to the next text input or chat box; true when it moved.
    bool focusNext();
    // Lays out the panel and, recursively, every child.
    void layoutChildren();

private:
    // One step of the focus walk: 1 moved, -1 came back to the focused widget, 0 go on.
    int32_t focusStep(bool& armed);

    std::vector<std::unique_ptr<Widget>> m_children;
};

}  // namespace zq
