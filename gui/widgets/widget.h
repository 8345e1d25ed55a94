#pragma once
// Widget: the base of every element of a menu screen: a rectangle laid out inside its parent
// panel, gfx elements by state, a font definition, a tooltip and eight scripted actions. Also
// GuiGfxElement, the runtime form of a description's gfx element.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/description/guifiledescriptor.h"
#include "gui/widgets/guievent.h"

namespace zq {

class CFont;
class CScript;
class PanelWidget;

// Widget kinds as getType reports them.
enum WidgetType : int32_t {
    WIDGET_PANEL = 0,
    WIDGET_BUTTON = 1,
    WIDGET_LABEL = 2,
    WIDGET_RTF = 3,
    WIDGET_GAMELOG = 4,
    WIDGET_CHATBOX = 5,
    WIDGET_SLIDER = 7,
    WIDGET_TEXTINPUT = 8,
    WIDGET_LISTBOX = 9,
    WIDGET_DROPDOWNLIST = 10,
    WIDGET_CHECKBOX = 11,
};

// Caption alignment flags.
enum GuiAlign : int32_t {
    ALIGN_LEFT = 1,
    ALIGN_HCENTER = 2,
    ALIGN_RIGHT = 4,
    ALIGN_TOP = 8,
    ALIGN_VCENTER = 16,
    ALIGN_BOTTOM = 32,
};

struct GuiGfxElement {
    std::string name;
    int32_t kind = GuiGfxElementDef::kImage;
    GuiColorDef color;
    int32_t blend = 0;
    bool enabled = true;
    int32_t imageIndex = -1;  // image: the manager's image list; huge image: its table
    float x = 0.0f;
    float y = 0.0f;
    float moveX = 0.0f;
    float moveY = 0.0f;
    float stretchX = 1.0f;
    float stretchY = 1.0f;
    bool repeat = false;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool filled = false;
};

class Widget {
public:
    Widget(const std::string& name, float x, float y, float width, float height);
    virtual ~Widget();
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    // True lets the event go on to the widgets behind this one. A release inside the widget goes
    // no further when the click it makes was taken.
    virtual bool handleEvent(const GuiEvent& event);
    virtual void draw(PanelWidget* parent) = 0;
    virtual int32_t getType() const = 0;
    virtual void compileActions();

    // A never-reused id; GuiState resolves it while the widget lives.
    int32_t id() const { return m_id; }
    const std::string& name() const { return m_name; }

    void show();
    void hide();
    bool isVisible() const { return m_visible; }
    // Sets the visibility alone, as the menu script's property does.
    void setVisible(bool visible) { m_visible = visible; }

    void setAction(int32_t slot, const char* text);
    bool compileScriptedAction(int32_t slot, const char* text);
    void runActions(const GuiEvent& event);
    bool runAction(int32_t slot);
    const std::string& actionText(int32_t slot) const { return m_actionTexts[slot]; }

    void setFont(const GuiFontDef& font) { m_font = font; }
    const GuiFontDef& fontDef() const { return m_font; }
    void setTooltip(const char* text);
    const std::string& tooltip() const { return m_tooltip; }
    void setModes(int32_t x, int32_t y, int32_t width, int32_t height);
    void setDesignSize(float width, float height);

    void layout(const Widget* parent);
    void layoutTree(const Widget* parent);
    bool contains(float x, float y) const;

    // Gfx element lists by state; list 0 is drawn in every state.
    std::vector<std::vector<std::unique_ptr<GuiGfxElement>>>& gfxElements() { return m_elements; }
    void addGfxElement(size_t state, std::unique_ptr<GuiGfxElement> element);
    void drawTooltip(int32_t pointerX, int32_t pointerY);

    float screenX() const { return m_screenX; }
    float screenY() const { return m_screenY; }
    float screenWidth() const { return m_screenWidth; }
    float screenHeight() const { return m_screenHeight; }
    float designX() const { return m_designX; }
    float designY() const { return m_designY; }
    bool isPressed() const { return m_pressed; }
    bool isHovered() const { return m_hover; }
    int32_t lastClickTime() const { return m_lastClickTime; }

protected:
    // A press inside a visible widget that answers it (buttons, check boxes): the widgets behind
    // it never see that press, as they never see the release that follows.
    bool takesPress(const GuiEvent& event) const;
    void drawGfxElements(size_t state, float dx, float dy);
    void drawCaption(const char* text, int32_t alignment, int32_t x, int32_t y, int32_t flags, bool wrap);
    void alignText(int32_t alignment, const char* text, const CFont* font, int32_t& x, int32_t& y) const;
    static void drawGuiRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool filled);

    float m_screenX = 0;
    float m_screenY = 0;
    float m_screenWidth = 0;
    float m_screenHeight = 0;
    float m_designX;
    float m_designY;
    float m_designWidth;
    float m_designHeight;
    bool m_pressed = false;
    bool m_hover = false;
    bool m_visible = true;
    int32_t m_lastClickTime = 0;
    int32_t m_xMode = 0;
    int32_t m_yMode = 0;
    int32_t m_widthMode = 0;
    int32_t m_heightMode = 0;
    GuiFontDef m_font;

private:
    void drawImage(GuiGfxElement& element);
    void drawHugeImage(GuiGfxElement& element);
    void drawRectElement(GuiGfxElement& element, int32_t& widest, int32_t& tallest);
    void drawCaptionLine(const char* text, int32_t alignment, int32_t x, int32_t y, int32_t yShift,
                         const CFont* font, bool twice);

    std::unique_ptr<CScript> m_scripts[ACTION_COUNT];
    std::string m_actionTexts[ACTION_COUNT];
    std::string m_name;
    std::string m_tooltip;
    std::vector<std::vector<std::unique_ptr<GuiGfxElement>>> m_elements;
    int32_t m_id;
};

// The element of list 0 with the name, without regard to case; null when none.
GuiGfxElement* findGfxElementByName(Widget* widget, const char* name);

}  // namespace zq
