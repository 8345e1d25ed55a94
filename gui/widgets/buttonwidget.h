#pragma once
// The simple widgets of menu screens: ButtonWidget (a caption over state looks that clicks with a
// sound), LabelWidget (a caption that reacts to nothing), CheckBoxWidget (a box that toggles on
// click, its caption to the right), and PlaceholderWidget, a widget of any kind number with only
// the base behaviour and looks (the game makes every kind from its own class; tests use it where
// the kind alone matters).

#include <string>

#include "gui/widgets/widget.h"

namespace zq {

class ButtonWidget : public Widget {
public:
    ButtonWidget(const std::string& name, float x, float y, float width, float height, const std::string& caption);

    bool handleEvent(const GuiEvent& event) override;
    void draw(PanelWidget* parent) override;
    int32_t getType() const override { return WIDGET_BUTTON; }

    std::string caption;
    int32_t alignment = ALIGN_HCENTER | ALIGN_VCENTER;
};

class LabelWidget : public Widget {
public:
    LabelWidget(const std::string& name, float x, float y, float width, float height, const std::string& caption);

    void draw(PanelWidget* parent) override;
    int32_t getType() const override { return WIDGET_LABEL; }

    std::string caption;
    int32_t alignment = ALIGN_LEFT | ALIGN_VCENTER;
};

class CheckBoxWidget : public Widget {
public:
    CheckBoxWidget(const std::string& name, float x, float y, float width, float height, const std::string& caption);

    bool handleEvent(const GuiEvent& event) override;
    void draw(PanelWidget* parent) override;
    int32_t getType() const override { return WIDGET_CHECKBOX; }

    bool checked = false;
    int32_t alignment = ALIGN_LEFT | ALIGN_VCENTER;
    std::string caption;
};

class PlaceholderWidget : public Widget {
public:
    PlaceholderWidget(const std::string& name, float x, float y, float width, float height, int32_t type);

    bool handleEvent(const GuiEvent& event) override;
    void draw(PanelWidget* parent) override;
    int32_t getType() const override { return m_type; }

private:
    int32_t m_type;
};

}  // namespace zq
