// The widget base: layout, hit test, the shared event handling, scripted actions and the drawing
// of gfx elements, captions and tooltips.
#include "gui/widgets/widget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>

#include "gfx/engine/gfxengine.h"
#include "gfx/fonts/font.h"
#include "gfx/sprites/puregfxsplitimg.h"
#include "gui/widgets/guistate.h"
#include "gui/widgets/tooltipplacement.h"
#include "gui/widgets/panelwidget.h"
#include "platform/files/files.h"
#include "platform/files/textcase.h"
#include "platform/files/userfolders.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptorigin.h"

namespace zq {

namespace {

// Gives widgets their shared behaviour: a design rectangle and modes become a screen rectangle,
// which the hit test, the events and the drawing then read. A parent must therefore be laid out
// before its children, and a widget before it is drawn or hit. Pointer moves and releases are
// turned into enter, away and click events that go back through the virtual handleEvent, so
// derived widgets can react and run their scripts. Drawing takes the engine, fonts, images and
// clock from the shared GUI state and puts the engine's blend, scale and effects back afterwards
// for the next drawer.
constexpr const char* kScriptErrorFile = "GUI\\script_error.txt";
// A caption too wide for its widget is split only below this length; at 256 characters or more it
// is not drawn.
constexpr int32_t kMaxWrappedCaption = 256;
constexpr uint32_t kShadowEffect = 0x10000000;
constexpr uint32_t kOutlineEffect = 0x20000000;

int32_t roundPixel(float value)
{
    return int32_t(std::lround(value));
}

void writeScriptError(const std::string& message)
{
    // Opening for writing empties the file, so it holds just the latest error. An empty path or a
    // failed open drops the message quietly, since the debug log already has it.
    const std::string path = platform::writePath(kScriptErrorFile);
    if (path.empty())
        return;
    FILE* file = platform::openFile(path, "wt");
    if (!file)
        return;
    std::fputs(message.c_str(), file);
    std::fclose(file);
}

void setElementColor(CGfxEngine& gfx, const GuiColorDef& color)
{
    // Any count above 1 reads all four corner colours, so a definition with two must still have
    // the others set.
    if (color.count <= 1)
        gfx.setColor(color.colors[0]);
    else
        gfx.setColors4(color.colors[0], color.colors[1], color.colors[2], color.colors[3]);
}

int32_t textWidth(const CFont* font, const std::string& text)
{
    return font ? font->getTextWidth(int32_t(text.size()), text.c_str()) : 0;
}

}  // namespace

// Registering hands out the id while derived parts are not built yet, so the registry can store
// the pointer but must not count on derived behaviour. The destructor gives the id back.
Widget::Widget(const std::string& name, float x, float y, float width, float height)
    : m_designX(x), m_designY(y), m_designWidth(width), m_designHeight(height), m_name(name),
      m_id(g_guiState.registerWidget(this))
{
}

Widget::~Widget()
{
    g_guiState.unregisterWidget(m_id);
}

void Widget::show()
{
    // Clears the tooltip whichever widget it belongs to, as a change of visibility may alter what
    // lies under the pointer.
    g_guiState.setTooltipWidget(nullptr);
    m_visible = true;
}

void Widget::hide()
{
    g_guiState.setTooltipWidget(nullptr);
    m_visible = false;
}

void Widget::setTooltip(const char* text)
{
    // Null keeps the old tooltip, while an empty string removes it.
    if (text)
        m_tooltip = text;
}

void Widget::setModes(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The numbers are the cases of layoutSize and layoutOffset below; values they do not list mean
    // plain pixels.
    m_xMode = x;
    m_yMode = y;
    m_widthMode = width;
    m_heightMode = height;
}

void Widget::setDesignSize(float width, float height)
{
    m_designWidth = width;
    m_designHeight = height;
}

void Widget::addGfxElement(size_t state, std::unique_ptr<GuiGfxElement> element)
{
    // States may be filled in any order: adding to state 2 first creates empty states 0 and 1. The
    // widget takes ownership of the element.
    if (m_elements.size() <= state)
        m_elements.resize(state + 1);
    m_elements[state].push_back(std::move(element));
}

// ---- layout ----

namespace {

float layoutSize(int32_t mode, float design, float parent)
{
    // Mode 1 is a percentage rounded down, so 33 of a parent 640 wide gives 211. Mode 2 adds to
    // the parent's size, so -20 gives 620.
    switch (mode) {
    case 1: return std::floor(parent * design / 100.0f);
    case 2: return parent + design;
    default: return design;
    }
}

float layoutOffset(int32_t mode, float design, float designSize, float size, float parent)
{
    // With a parent of 640: mode 1 is a percentage, mode 2 counts from the far edge (design 10,
    // design size 100 gives 530) and mode 3 centres. Mode 4 takes a negative percentage for the
    // widget's far edge, so -50 with size 100 ends at 320 and starts at 220.
    switch (mode) {
    case 1: return parent * design / 100.0f;
    case 2: return parent - designSize - design;
    case 3: return (parent - size) / 2.0f;
    case 4: return -design * parent / 100.0f - size;
    default: return design;
    }
}

}  // namespace

void Widget::layout(const Widget* parent)
{
    // A widget without a parent uses its design rectangle as it stands, and its modes have no
    // effect.
    if (!parent) {
        m_screenX = m_designX;
        m_screenY = m_designY;
        m_screenWidth = m_designWidth;
        m_screenHeight = m_designHeight;
        return;
    }
    // The sizes come first because the centring and far-edge offsets below need them.
    m_screenWidth = layoutSize(m_widthMode, m_designWidth, parent->m_screenWidth);
    m_screenHeight = layoutSize(m_heightMode, m_designHeight, parent->m_screenHeight);
    m_screenX = parent->m_screenX + layoutOffset(m_xMode, m_designX, m_designWidth, m_screenWidth, parent->m_screenWidth);
    m_screenY =
        parent->m_screenY + layoutOffset(m_yMode, m_designY, m_designHeight, m_screenHeight, parent->m_screenHeight);
}

void Widget::layoutTree(const Widget* parent)
{
    // Goes from the top down: the panel's own rectangle must be final before its children measure
    // against it.
    layout(parent);
    if (auto* panel = dynamic_cast<PanelWidget*>(this))
        panel->layoutChildren();
}

bool Widget::contains(float x, float y) const
{
    // The right and bottom edges are outside, so widgets that touch never both claim a pixel: x
    // 100 with width 50 covers 100 up to, but not including, 150.
    return m_screenX <= x && x < m_screenX + m_screenWidth && m_screenY <= y && y < m_screenY + m_screenHeight;
}

// ---- events ----

bool Widget::handleEvent(const GuiEvent& event)
{
    if (!m_visible)
        return true;
    // The event's two numbers are read as a pointer position whatever its type, so callers should
    // keep events without one away from here.
    const bool inside = contains(float(event.a), float(event.b));
    bool goOn = true;
    switch (event.type) {
    case GUI_EV_MOVE:
        // Enter is sent once, when the pointer comes in, and goes through the virtual call so that
        // the derived widget sees it. It also restarts the idle time, if one is set.
        if (inside && !m_hover) {
            GuiEvent enter = event;
            enter.type = GUI_EV_ENTER;
            handleEvent(enter);
            if (g_guiState.idleTime)
                *g_guiState.idleTime = 0;
        }
        if (inside && !m_tooltip.empty())
            g_guiState.setTooltipWidget(this);
        if (!inside && m_hover) {
            GuiEvent away = event;
            away.type = GUI_EV_AWAY;
            handleEvent(away);
        }
        break;
    case GUI_EV_DOWN:
        // Remembers that the press began here; runActions asks for it before running a click
        // script.
        if (inside)
            m_pressed = true;
        break;
    case GUI_EV_UP:
        if (inside) {
            GuiEvent click = event;
            click.type = GUI_EV_CLICK;
            // A widget that takes the click takes the release that made it: nothing behind sees it.
            goOn = handleEvent(click);
            // Set after the click is handled, so a handler still finds the time of the click
            // before.
            m_lastClickTime = g_guiState.clock;
        }
        // Cleared after the click, since runActions needs it during the click. It is cleared for a
        // release outside as well, so a press dragged off the widget does not count later.
        m_pressed = false;
        break;
    default: break;
    }
    m_hover = inside;
    return goOn;
}

bool Widget::takesPress(const GuiEvent& event) const
{
    return event.type == GUI_EV_DOWN && m_visible && contains(float(event.a), float(event.b));
}

// ---- scripted actions ----

void Widget::setAction(int32_t slot, const char* text)
{
    if (!text || slot < 0 || slot >= ACTION_COUNT)
        return;
    // The text is kept besides the compiled script, so that compileActions can build it again
    // later.
    m_actionTexts[slot] = text;
    compileScriptedAction(slot, text);
}

bool Widget::compileScriptedAction(int32_t slot, const char* text)
{
    if (!text || slot < 0 || slot >= ACTION_COUNT)
        return false;
    // A widget's action is the menu's: its threads leave the world's thread ids alone.
    m_scripts[slot] = std::make_unique<CScript>(kScriptLocalThreadIds);
    CScript& script = *m_scripts[slot];
    script.reset();
    // The parent thread is read at compile time, so compileActions is the way to give stored
    // actions the current one.
    script.setParentThread(g_guiState.scriptParent);
    script.addCodePart("<direct>", text);
    if (script.compile())
        return true;
    const char* error = script.getError();
    const std::string message =
        "Error compiling scripted action for widget '" + m_name + "' : " + (error ? error : "");
    dbgLog("%s\n", message.c_str());
    writeScriptError(message);
    return false;
}

void Widget::compileActions()
{
    // Each slot must be listed: a missing entry would be zero, and slot 0 would be compiled again
    // in its place.
    static constexpr int32_t kOrder[ACTION_COUNT] = {ACTION_CLICK, ACTION_DOUBLE_CLICK, ACTION_ENTER,
                                                     ACTION_AWAY, ACTION_LOST_FOCUS, ACTION_SELECTION_CHANGE,
                                                     ACTION_TEXT_ENTER, ACTION_KEY};
    for (int32_t slot : kOrder) {
        if (!m_actionTexts[slot].empty())
            compileScriptedAction(slot, m_actionTexts[slot].c_str());
    }
}

bool Widget::runAction(int32_t slot)
{
    CScript* script = m_scripts[slot].get();
    if (!script)
        return false;
    // A script that fails is logged and still counts as run. The result says whether the slot has
    // a script, not whether it succeeded.
    if (script->run(nullptr) != 0) {
        const char* error = script->getError();
        dbgLog("%s\n", error ? error : "");
    }
    return true;
}

void Widget::runActions(const GuiEvent& event)
{
    switch (event.type) {
    case GUI_EV_CLICK:
        // A release over a widget makes a click even if the press began elsewhere, so the script
        // also needs the press. List boxes and drop-down lists are let through without it.
        if (m_pressed || getType() == WIDGET_LISTBOX || getType() == WIDGET_DROPDOWNLIST)
            runAction(ACTION_CLICK);
        break;
    case GUI_EV_DOUBLE_CLICK:
        // The click action stands in when no double-click script exists. One that exists but fails
        // does not fall back.
        if (m_hover && !runAction(ACTION_DOUBLE_CLICK))
            runAction(ACTION_CLICK);
        break;
    case GUI_EV_ENTER: runAction(ACTION_ENTER); break;
    case GUI_EV_AWAY: runAction(ACTION_AWAY); break;
    case GUI_EV_FOCUS_LOST: runAction(ACTION_LOST_FOCUS); break;
    default: break;
    }
}

GuiGfxElement* findGfxElementByName(Widget* widget, const char* name)
{
    if (!widget || !name || widget->gfxElements().empty())
        return nullptr;
    // Searches state 0 and returns the first match, ignoring case. The widget still owns the
    // element, so the pointer is good only while the element lives.
    for (const auto& element : widget->gfxElements()[0]) {
        if (platform::equalsNoCase(element->name, name))
            return element.get();
    }
    return nullptr;
}

// ---- drawing ----

void Widget::drawGfxElements(size_t state, float dx, float dy)
{
    CGfxEngine* gfx = g_guiState.gfx;
    if (!gfx || state >= m_elements.size())
        return;
    // The screen position itself is shifted, so every drawing helper follows without extra
    // parameters. It must be shifted back below, so nothing in between may return early.
    m_screenX += dx;
    m_screenY += dy;
    gfx->resetBlendFx();
    // Shared by the rectangles of this one call, so that later ones grow to the largest before
    // them.
    int32_t widest = 0;
    int32_t tallest = 0;
    for (const auto& element : m_elements[state]) {
        if (!element->enabled)
            continue;
        switch (element->kind) {
        case GuiGfxElementDef::kImage: drawImage(*element); break;
        case GuiGfxElementDef::kHugeImage: drawHugeImage(*element); break;
        case GuiGfxElementDef::kRect: drawRectElement(*element, widest, tallest); break;
        default: break;
        }
    }
    m_screenX -= dx;
    m_screenY -= dy;
    gfx->resetBlendFx();
    gfx->setBlendFx(110);
}

void Widget::drawImage(GuiGfxElement& element)
{
    CGfxEngine& gfx = *g_guiState.gfx;
    PUREGFX* sprite = g_guiState.images ? g_guiState.images->image(element.imageIndex) : nullptr;
    if (!sprite)
        return;
    // The movement goes into the widget's design position, so the whole widget moves and the
    // change shows at the next layout. A speed of 50 over a 20 ms frame adds 1.
    m_designX += element.moveX * float(g_guiState.frameMs) / 1000.0f;
    m_designY += element.moveY * float(g_guiState.frameMs) / 1000.0f;
    float x = m_screenX + element.x;
    float y = m_screenY + element.y;
    // A negative offset counts from the right or bottom edge: -20 in a widget 200 wide lands at
    // 180.
    if (element.x < 0)
        x += m_screenWidth;
    if (element.y < 0)
        y += m_screenHeight;
    const int32_t ax = roundPixel(x);
    const int32_t ay = roundPixel(y);
    setElementColor(gfx, element.color);
    gfx.setBlendFx(int16_t(element.blend));
    // The pivot is the image's own corner, so stretching leaves that corner in place. Both
    // settings are undone below, or they would carry over to the next drawing.
    gfx.setPivot(ax, ay);
    gfx.setScale(element.stretchX, element.stretchY);
    gfx.drawPureGfxAt(sprite, ax, ay);
    gfx.clearPivot();
    gfx.setScale(1.0f, 1.0f);
}

void Widget::drawHugeImage(GuiGfxElement& element)
{
    CGfxEngine& gfx = *g_guiState.gfx;
    CPureGfxSplitImg* image = g_guiState.images ? g_guiState.images->hugeImage(element.imageIndex) : nullptr;
    // Besides missing images, this keeps out sizes and stretches that would make the tiling loops
    // below stand still or divide by zero.
    if (!image || image->sPieceSize <= 0 || image->sCols <= 0 || image->sRows <= 0 || element.stretchX <= 0 ||
        element.stretchY <= 0)
        return;
    const int32_t ax = roundPixel(m_screenX + element.x);
    const int32_t ay = roundPixel(m_screenY + element.y);
    setElementColor(gfx, element.color);
    gfx.setBlendFx(int16_t(element.blend));
    const bool stretched = element.stretchX != 1.0f || element.stretchY != 1.0f;
    if (stretched) {
        gfx.setPivot(ax, ay);
        gfx.setScale(element.stretchX, element.stretchY);
    }
    if (!element.repeat) {
        gfx.drawPureGfxSplitImg(image, float(ax), float(ay), false);
    } else {
        const float tileWidth = float(image->sCols) * float(image->sPieceSize);
        const float tileHeight = float(image->sRows) * float(image->sPieceSize);
        float start = 0.0f;
        // The scroll offset is stored in the element and wrapped to one tile: at 256 wide, 250
        // plus 10 becomes 4. Starting one tile early then fills the gap this leaves at the left
        // and top.
        if (element.moveX != 0 || element.moveY != 0) {
            element.x += element.moveX * float(g_guiState.frameMs) / 1000.0f;
            element.y += element.moveY * float(g_guiState.frameMs) / 1000.0f;
            element.x = std::fmod(element.x, tileWidth);
            element.y = std::fmod(element.y, tileHeight);
            start = -1.0f;
        }
        // Steps by the stretched tile size, so that neighbouring tiles meet whatever the stretch.
        for (float oy = start * tileHeight; oy < m_screenHeight; oy += tileHeight * element.stretchY) {
            for (float ox = start * tileWidth; ox < m_screenWidth; ox += tileWidth * element.stretchX) {
                // The scale is already in force, so positions are divided by it first: with a
                // stretch of 2, a tile meant for 300 is passed as 150.
                gfx.drawPureGfxSplitImg(image, (element.x + m_screenX + ox) / element.stretchX,
                                        (element.y + m_screenY + oy) / element.stretchY, false);
            }
        }
    }
    gfx.clearPivot();
    gfx.setScale(1.0f, 1.0f);
}

void Widget::drawRectElement(GuiGfxElement& element, int32_t& widest, int32_t& tallest)
{
    CGfxEngine& gfx = *g_guiState.gfx;
    // Blends 50 to 53 go with four colours and 110 to 113 with one, so a mismatch moves by 60: 51
    // with a single colour becomes 111. The result is stored, so it is changed once, not at each
    // draw.
    if (element.color.count <= 1 && element.blend >= 50 && element.blend <= 53)
        element.blend += 60;
    else if (element.color.count > 1 && element.blend >= 110 && element.blend <= 113)
        element.blend -= 60;
    setElementColor(gfx, element.color);
    gfx.setBlendFx(int16_t(element.blend));
    // Each rectangle is at least as large as the ones before it: widths of 100 and then 60 both
    // end as 100. The new size stays in the element for later draws.
    element.width = std::max(std::max(element.width, widest), 0);
    element.height = std::max(std::max(element.height, tallest), 0);
    widest = element.width;
    tallest = element.height;
    // A width of 0 follows the widget's right edge, otherwise the width counts from its left edge.
    // The margins reach outward: a widget at 50 and 100 wide, with 2 on each side, gives 48 to
    // 152. Heights work the same way.
    const float x2 = element.width == 0 ? m_screenX + m_screenWidth + float(element.right)
                                        : m_screenX + float(element.right + element.width);
    const float y2 = element.height == 0 ? m_screenY + m_screenHeight + float(element.bottom)
                                         : m_screenY + float(element.bottom + element.height);
    drawGuiRect(roundPixel(m_screenX - float(element.left)), roundPixel(m_screenY - float(element.top)),
                roundPixel(x2), roundPixel(y2), element.filled);
}

void Widget::drawGuiRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool filled)
{
    CGfxEngine* gfx = g_guiState.gfx;
    if (!gfx)
        return;
    if (filled) {
        gfx->drawRect(x1, y1, x2, y2);
        return;
    }
    // An outline switches to blend 110, so the element's own blend affects filled rectangles
    // alone.
    gfx->setBlendFx(110);
    gfx->setLineWidth(1);
    gfx->drawLine(x1, y1, x2, y1, 0);
    gfx->drawLine(x1, y2, x2, y2, 0);
    gfx->drawLine(x1, y1, x1, y2, 0);
    gfx->drawLine(x2, y1, x2, y2, 0);
}

void Widget::alignText(int32_t alignment, const char* text, const CFont* font, int32_t& x, int32_t& y) const
{
    if (!text || !font)
        return;
    const float width = float(font->getTextWidth(int32_t(std::strlen(text)), text));
    const float line = float(font->getLineHeight());
    float fx = float(x);
    float fy = float(y);
    // Centre wins over right, and right over left; with none of them x stays as given. The side
    // margins are 4 pixels.
    if (alignment & ALIGN_HCENTER)
        fx += m_designWidth / 2.0f - width / 2.0f;
    else if (alignment & ALIGN_RIGHT)
        fx += m_designWidth - 4.0f - width;
    else if (alignment & ALIGN_LEFT)
        fx += 4.0f;
    if (alignment & ALIGN_TOP)
        fy += 4.0f;
    else if (alignment & ALIGN_BOTTOM)
        fy += m_screenHeight - 4.0f - line;
    else if (alignment & ALIGN_VCENTER)
        fy += m_screenHeight / 2.0f - line / 2.0f;
    x = roundPixel(fx);
    y = roundPixel(fy);
}

void Widget::drawCaptionLine(const char* text, int32_t alignment, int32_t x, int32_t y, int32_t yShift,
                             const CFont* font, bool twice)
{
    CGfxEngine& gfx = *g_guiState.gfx;
    alignText(alignment, text, font, x, y);
    // Added after the alignment, so the two halves of a wrapped caption are placed alike and then
    // moved apart.
    y += yShift;
    gfx.setPivot(x, y);
    gfx.setFont(font);
    gfx.setBlendFx(int16_t(m_font.blend & 0xFFFF));
    gfx.drawText(text, x, y);
    if (twice)
        gfx.drawText(text, x, y);
}

void Widget::drawCaption(const char* text, int32_t alignment, int32_t x, int32_t y, int32_t flags, bool wrap)
{
    CGfxEngine* gfx = g_guiState.gfx;
    if (!text || !gfx)
        return;
    const CFont* font = g_guiState.font((flags & 16) ? 18 : m_font.id);
    if (!font)
        return;
    // Disabled (128) wins over greyed (1) when both flags are set.
    const GuiColorDef& color = (flags & 128) ? m_font.colorDisabled : (flags & 1) ? m_font.colorGreyed : m_font.color;
    setElementColor(*gfx, color);
    // Blinking replaces the chosen colour: grey in even half seconds of the clock, white in odd
    // ones.
    if (flags & 8)
        gfx->setColor(((g_guiState.clock / 500) & 1) ? 0xFFFFFFFF : 0xFF808080);
    if (m_font.shadow)
        gfx->setPureGfxEffect(kShadowEffect, uintptr_t(m_font.shadow));
    if (m_font.outline)
        gfx->setPureGfxEffect(kOutlineEffect, uintptr_t(m_font.outline));

    const std::string caption = text;
    const int32_t width = textWidth(font, caption);
    // The 8 pixels are the 4-pixel margins of alignText on both sides. Centring by flag 2 applies
    // just to this one-line case.
    if (!wrap || float(width) <= m_screenWidth - 8.0f) {
        drawCaptionLine(text, (flags & 2) ? ALIGN_HCENTER : alignment, x, y, 0, font, flags & 32);
    } else if (caption.size() < size_t(kMaxWrappedCaption)) {
        // Finds the last blank whose text up to and including it is narrower than the widget.
        // Without one, or with nothing after it, the caption stays on one line and may stick out.
        size_t blank = std::string::npos;
        for (size_t i = 0; i < caption.size() && float(textWidth(font, caption.substr(0, i + 1))) < m_screenWidth;
             ++i) {
            if (caption[i] == ' ')
                blank = i;
        }
        if (blank == std::string::npos || blank + 1 == caption.size()) {
            drawCaptionLine(text, alignment, x, y, 0, font, false);
        } else {
            // The lines stand this far above and below the one-line position: a line height of 20
            // gives 6, so they are 12 pixels apart. The second line is not split again.
            const int32_t half = font->getLineHeight() / 2 - 4;
            drawCaptionLine(caption.substr(0, blank).c_str(), alignment, x, y, -half, font, false);
            drawCaptionLine(caption.substr(blank + 1).c_str(), alignment, x, y, half, font, false);
        }
    }
    gfx->resetBlendFx();
    gfx->setBlendFx(110);
    // Shadow and outline would otherwise stay on for whatever is drawn next.
    gfx->setPureGfxEffect(0, 0);
    gfx->clearPivot();
}

void Widget::drawTooltip(int32_t pointerX, int32_t pointerY)
{
    CGfxEngine* gfx = g_guiState.gfx;
    // Once the pointer has left or the text is gone, the shared tooltip is dropped, so it is not
    // drawn again until a move claims it.
    if (!m_hover || m_tooltip.empty()) {
        g_guiState.setTooltipWidget(nullptr);
        return;
    }
    const CFont* font = g_guiState.font(9);
    if (!gfx || !font)
        return;
    int32_t widest = 0;
    int32_t lines = 0;
    size_t start = 0;
    // The end position is included, so a text ending in a line break counts an empty last line and
    // the box gets room for it.
    while (start <= m_tooltip.size()) {
        const size_t end = std::min(m_tooltip.find('\n', start), m_tooltip.size());
        widest = std::max(widest, textWidth(font, m_tooltip.substr(start, end - start)));
        ++lines;
        start = end + 1;
    }
    // Leaves 8 pixels on each side, which matches the text's start at left + 8.
    const int32_t boxWidth = widest + 16;
    const int32_t boxHeight = lines * font->getLineHeight();
    // The box stands clear of the widget it explains and inside the screen.
    const TooltipBox box = placeTooltip({pointerX, pointerY, int32_t(m_screenY), int32_t(m_screenY + m_screenHeight),
                                         boxWidth, boxHeight, gfx->screenWidth(), gfx->screenHeight()});
    const int32_t left = box.left, top = box.top;
    gfx->setBlendFx(113);
    gfx->setColor(0x427B92AD);
    gfx->drawRect(left, top, left + boxWidth, top + boxHeight);
    gfx->setColor(0xF0000000);
    // Lies one pixel inside the first rectangle, which stays visible as the border.
    gfx->drawRect(left + 1, top + 1, left + boxWidth - 1, top + boxHeight - 1);
    gfx->setBlendFx(4);
    gfx->setColor(0xFFB7E7FE);
    gfx->setFont(font);
    gfx->drawText(m_tooltip.c_str(), left + 8, top);
    gfx->resetBlendFx();
    gfx->setBlendFx(110);
}

}  // namespace zq
