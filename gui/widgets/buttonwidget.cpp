// Buttons, labels, check boxes and the placeholder of the widget kinds still to come.
#include "gui/widgets/buttonwidget.h"

#include <cmath>

#include "gui/widgets/guistate.h"
#include "gui/widgets/panelwidget.h"

namespace zq {

namespace {

// Button, label, check box and placeholder behaviour behind the menu screens. Events go through
// the base class first, then the widget's own sound or toggle, and runActions comes last, so
// scripted actions see the state the event has already changed. The returned bool tells the caller
// whether the event may go on to others; a handled click answers false. Each draw calls layout
// before reading the screen position, then paints look list 0 and, where the widget has them, its
// state looks and caption on top.
int32_t roundPixel(float value)
{
    return int32_t(std::lround(value));
}

// The sound of an enter or away event; 0 for other events.
int32_t hoverSound(int32_t type)
{
    if (type == GUI_EV_ENTER)
        return GUI_SOUND_ENTER;
    if (type == GUI_EV_AWAY)
        return GUI_SOUND_AWAY;
    // No GuiSound has the value 0, so callers can test the result as a condition.
    return 0;
}

}  // namespace

ButtonWidget::ButtonWidget(const std::string& name, float x, float y, float width, float height,
                           const std::string& text)
    : Widget(name, x, y, width, height), caption(text)
{
}

bool ButtonWidget::handleEvent(const GuiEvent& event)
{
    // A press that takesPress claims is stopped here, whatever the base class answered.
    bool goOn = Widget::handleEvent(event) && !takesPress(event);
    if (event.type == GUI_EV_CLICK) {
        GuiPlaySound(GUI_SOUND_CLICK);
        goOn = false;
    } else if (const int32_t sound = hoverSound(event.type)) {
        GuiPlaySound(sound);
    }
    runActions(event);
    return goOn;
}

void ButtonWidget::draw(PanelWidget* parent)
{
    layout(parent);
    drawGfxElements(0, 0, 0);
    // Pressed beats hover, and hover beats the normal look.
    drawGfxElements(m_pressed ? 3 : m_hover ? 2 : 1, 0, 0);
    drawCaption(caption.c_str(), alignment, roundPixel(m_screenX), roundPixel(m_screenY), 0, true);
}

LabelWidget::LabelWidget(const std::string& name, float x, float y, float width, float height,
                         const std::string& text)
    : Widget(name, x, y, width, height), caption(text)
{
    // Runs after the base constructor, so these values replace the font settings made there.
    m_font.id = 4;
    m_font.color.colors[0] = 0xFF00FF00;
    m_font.blend = 0;
}

void LabelWidget::draw(PanelWidget* parent)
{
    layout(parent);
    drawGfxElements(0, 0, 0);
    drawCaption(caption.c_str(), alignment, roundPixel(m_screenX), roundPixel(m_screenY), 0, true);
}

CheckBoxWidget::CheckBoxWidget(const std::string& name, float x, float y, float width, float height,
                               const std::string& text)
    : Widget(name, x, y, width, height), caption(text)
{
}

bool CheckBoxWidget::handleEvent(const GuiEvent& event)
{
    bool goOn = Widget::handleEvent(event) && !takesPress(event);
    if (event.type == GUI_EV_CLICK) {
        // Without the pointer over the box a click changes nothing and keeps the earlier answer,
        // though the sound below still plays.
        if (m_hover) {
            checked = !checked;
            goOn = false;
        }
        GuiPlaySound(GUI_SOUND_TOGGLE);
    } else if (const int32_t sound = hoverSound(event.type)) {
        GuiPlaySound(sound);
    }
    runActions(event);
    return goOn;
}

void CheckBoxWidget::draw(PanelWidget* parent)
{
    layout(parent);
    drawGfxElements(0, 0, 0);
    drawGfxElements(m_pressed ? 3 : m_hover ? 2 : 1, 0, 0);
    if (checked)
        drawGfxElements(4, 0, 0);
    // The caption starts 8 pixels right of the box: a box at 100 with width 20 puts it at 128.
    drawCaption(caption.c_str(), alignment, roundPixel(m_screenX + m_screenWidth + 8.0f), roundPixel(m_screenY), 0,
                false);
}

PlaceholderWidget::PlaceholderWidget(const std::string& name, float x, float y, float width, float height,
                                     int32_t type)
    : Widget(name, x, y, width, height), m_type(type)
{
}

bool PlaceholderWidget::handleEvent(const GuiEvent& event)
{
    // The base class's answer is dropped, so a placeholder never holds an event back.
    Widget::handleEvent(event);
    runActions(event);
    return true;
}

void PlaceholderWidget::draw(PanelWidget* parent)
{
    layout(parent);
    drawGfxElements(0, 0, 0);
}

}  // namespace zq
