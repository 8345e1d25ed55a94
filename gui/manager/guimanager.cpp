// The GUI manager: loading the description, building widgets, the per-frame work, input routing
// and the menu frame's GUI step.
#include "gui/manager/guimanager.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "gfx/engine/gfxengine.h"
#include "gfx/sprites/puregfxsplitimg.h"
#include "gfx/sprites/tgautility.h"
#include "gui/description/guigrammarfile.h"
#include "gui/manager/guihost.h"
#include "gui/widgets/buttonwidget.h"
#include "gui/widgets/inputwidgets.h"
#include "gui/widgets/listwidgets.h"
#include "gui/widgets/textwidgets.h"
#include "gui/widgets/panelwidget.h"
#include "platform/input/virtualkeys.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/input/input.h"
#include "zqgen_lib/time/perfcounter.h"

namespace zq {

// Turns a parsed GUI description into a tree of panels and widgets and runs it. GuiFrame makes the
// manager through CreateGuiManager when there is none, then passes pointer moves on, advances the
// clocks and draws. Input handlers go through dispatch to dispatchEvent, which offers an event to
// the top-level panels from the last to the first. Widgets reach the manager's images and idle
// time through pointers in g_guiState, so these must not outlive the manager. Engine, script
// thread, language texts and pointer come from the installed host, and without one nothing is
// drawn.
std::unique_ptr<GuiManager> g_guiManager;
int32_t g_guiFrames = 0;

namespace {

GuiHost* g_guiHost = nullptr;

constexpr int32_t kLoadingFrames = 5;
constexpr int32_t kTgaLoadMode = TGA_TO_DISPLAY | TGA_24TO16;
// Bounds the recursion of createPanel: top-level panels are depth 0, so a panel at depth 256 is
// still built and one at 257 becomes null.
constexpr int32_t kMaxWidgetDepth = 256;

int32_t modifierFlags()
{
    // The bits add up: control alone gives 1, shift alone 4, both together 5.
    return (isKeyDown(platform::VK_CONTROL) ? 1 : 0) | (isKeyDown(platform::VK_SHIFT) ? 4 : 0);
}

void dispatch(int32_t type, int32_t a, int32_t b, int32_t c)
{
    // Input can come before the first frame has made the manager or after it was destroyed; such
    // events are dropped.
    if (!g_guiManager)
        return;
    g_guiManager->dispatchEvent(GuiEvent{type, a, b, c});
}

}  // namespace

void SetGuiHost(GuiHost* host)
{
    // Just the pointer is kept: the host stays the caller's and must live as long as it is
    // installed. Null takes it out again.
    g_guiHost = host;
}

GuiHost* GetGuiHost()
{
    return g_guiHost;
}

const char* GuiManager::resolutionSuffix(int32_t width, int32_t height)
{
    // 1280x960 gives 1.33 and the 4:3 file, 1920x1080 gives 1.78 and the 16:10 file. A height of 0
    // counts as ratio 0, which avoids the division and picks 4:3.
    const float ratio = height != 0 ? float(width) / float(height) : 0.0f;
    return ratio < 1.5f ? "_4_3.tga" : "_16_10.tga";
}

GuiManager::GuiManager(CGfxEngine* gfx) : m_gfx(gfx)
{
    // The host's screen size wins over the engine's. The size must be known before load, which
    // picks the resolution-dependent image files by it.
    if (g_guiHost) {
        m_screenWidth = g_guiHost->screenWidth();
        m_screenHeight = g_guiHost->screenHeight();
    } else if (gfx) {
        m_screenWidth = gfx->screenWidth();
        m_screenHeight = gfx->screenHeight();
    }
    // These point into this object, so the destructor has to take them back.
    g_guiState.images = &m_images;
    g_guiState.idleTime = &m_idleTime;
}

GuiManager::~GuiManager()
{
    clear();
    // The pointers are cleared only if they are still this manager's own. When g_guiManager is
    // assigned a new manager over an old one, the new constructor runs first, and the old
    // destructor must not wipe what it has just registered.
    if (g_guiState.images == &m_images)
        g_guiState.images = nullptr;
    if (g_guiState.idleTime == &m_idleTime)
        g_guiState.idleTime = nullptr;
}

void GuiManager::clear()
{
    m_fonts.clear();
    m_images.hugeImages.clear();
    m_images.images.freeAll();
    m_panels.clear();
}

// Parses the file, builds the objects and lays them out. After a failure the manager stays usable:
// it holds a panel that shows the error text, and false is returned.
bool GuiManager::load(const char* fileName)
{
    m_panels.clear();
    const int32_t start = GetTimeMs();
    GuiGrammarFile parser(fileName);
    parser.dumpExpandedText();
    if (parser.isLoaded() && parser.parse()) {
        dbgLog("\nGuiManager: %s parsed in %d ms\n", fileName, int(GetTimeMs() - start));
        const int32_t built = GetTimeMs();
        loadObjects(parser.descriptor());
        dbgLog("GuiManager: objects loaded and created in %d ms\n", int(GetTimeMs() - built));
        // Layout waits until the panels are complete with their children, since it walks the
        // finished trees.
        layoutAll();
        return true;
    }
    std::string text = parser.errorText();
    // A file that was not loaded never reaches parse, so there may be no message yet; the file
    // name is reported instead.
    if (text.empty())
        text = std::string("could not read ") + (fileName ? fileName : "");
    showErrorScreen(text);
    return false;
}

// ---- building ----

void GuiManager::loadImage(GuiResourceDef& resource)
{
    PUREGFX* sprite = pureGfx_alloc();
    CTGAUtility tga;
    // On failure the sprite is freed here and the index becomes -1, which createGfxElements copies
    // into the elements that use this image. The load goes on without it.
    if (!tga.load(resource.file.c_str(), sprite, kTgaLoadMode)) {
        pureGfx_free(sprite);
        resource.imageIndex = -1;
        dbgLog("GuiManager : Error : Can't load image %s\n", resource.file.c_str());
        return;
    }
    pureGfx_compress(sprite);
    // The index is the size before the sprite is added, so the first image gets 0 and the next 1.
    resource.imageIndex = int32_t(m_images.images.size());
    m_images.images.setAt(m_images.images.size(), sprite);
}

void GuiManager::loadHugeImage(GuiResourceDef& resource)
{
    std::string file = resource.file;
    // A resolution-dependent resource names its file without the ending: "back" becomes
    // "back_4_3.tga" or "back_16_10.tga".
    if (resource.resolutionDependent)
        file += resolutionSuffix(m_screenWidth, m_screenHeight);
    auto image = std::make_unique<CPureGfxSplitImg>();
    if (!image->load(file.c_str(), resource.tileSize, nullptr, false)) {
        resource.imageIndex = -1;
        dbgLog("GuiManager : Error : Can't load huge image %s\n", file.c_str());
        return;
    }
    // Huge images are counted in a list of their own, so index 0 here and index 0 in loadImage are
    // different pictures; the element's kind tells which list is meant.
    resource.imageIndex = int32_t(m_images.hugeImages.size());
    // The file name is kept without its suffix, so that reloadResolutionDependentImages can append
    // another one.
    m_images.hugeImages.push_back(GuiHugeImage{std::move(image), resource.resolutionDependent, resource.file});
}

void GuiManager::loadObjects(const GuiFileDescriptor& descriptor)
{
    // Images come before panels: loading writes imageIndex into the descriptor's resource records,
    // and createGfxElements reads it from there while the widgets are built.
    for (const auto& [name, resource] : descriptor.resources()) {
        if (resource->kind == 0)
            loadImage(*resource);
        else
            loadHugeImage(*resource);
    }
    for (const auto& [name, font] : descriptor.fonts())
        m_fonts.push_back(*font);
    for (const auto& [name, panel] : descriptor.panels()) {
        // Nested panels are skipped because createPanel builds them as children of the panel that
        // holds them; entering them here too would make them top-level panels as well.
        if (!panel->nested)
            enterPanel(createPanel(*panel, descriptor, 0));
    }
}

void GuiManager::enterPanel(std::unique_ptr<PanelWidget> panel)
{
    if (!panel)
        return;
    // A panel with a known name takes the old one's slot, so names stay unique and its place in
    // the drawing and event order does not change. A new name goes to the end, on top of the
    // others.
    for (auto& entry : m_panels) {
        if (entry->name() == panel->name()) {
            entry = std::move(panel);
            return;
        }
    }
    m_panels.push_back(std::move(panel));
}

namespace {

// A description value below the least a widget works with: the least, with a log line.
int32_t clampedAtLeast(const std::string& widget, const char* what, int32_t value, int32_t least)
{
    if (value >= least)
        return value;
    dbgLog("GuiManager : widget '%s' : %s %d raised to %d\n", widget.c_str(), what, int(value), int(least));
    return least;
}

// A scroll bar or knob must be narrower than its widget (a width in pixels): at most one pixel
// less, never below 1.
int32_t clampedController(const GuiWidgetDef& record, int32_t value)
{
    if (value < 1) {
        dbgLog("GuiManager : widget '%s' : controller width %d raised to 1\n", record.name.c_str(), int(value));
        return 1;
    }
    // With a width of 100 pixels, a value of 120 becomes 99. Other width modes are left alone, as
    // their width is no pixel count to compare with, and the test for a width above 1 keeps the
    // result at 1 or more.
    if (record.widthMode == 0 && record.width > 1 && value >= record.width) {
        dbgLog("GuiManager : widget '%s' : controller width %d not below the width %d, now %d\n",
               record.name.c_str(), int(value), int(record.width), int(record.width - 1));
        return record.width - 1;
    }
    return value;
}

}  // namespace

std::unique_ptr<Widget> GuiManager::createListBox(const GuiListBoxDef& def, const GuiFileDescriptor& descriptor)
{
    auto list = std::make_unique<ListBoxWidget>(def.name, def.x, def.y, def.width, def.height);
    // createWidget sets the same font again at its end; here the list box has it before its
    // columns and items are added.
    if (const GuiFontDef* font = descriptor.getFont(def.font))
        list->setFont(*font);
    list->controllerWidth = clampedController(def, def.controllerWidth);
    // A title without a matching width gets width 0.
    for (size_t c = 0; c < def.columnTitles.size(); ++c)
        list->addColumn(def.columnTitles[c].c_str(), c < def.columnWidths.size() ? def.columnWidths[c] : 0);
    for (size_t c = 0; c < def.columns.size(); ++c) {
        for (const std::string& item : def.columns[c])
            list->addItem(item.c_str(), int32_t(c), false);
    }
    // The selection comes after the items it refers to.
    list->selectItem(def.selected);
    list->noSort = def.noSort;
    list->titleRowShown = def.hideColumns ? 0 : 1;
    list->autoScrollDown = def.autoScrollDown;
    list->buffer = clampedAtLeast(def.name, "buffer", def.buffer, 0);
    list->splitLines = def.splitLines;
    return list;
}

// Makes the widget that fits the record's kind, then applies what the kinds share: actions,
// position and size modes, font, tooltip and graphic elements. The caller owns the result.
std::unique_ptr<Widget> GuiManager::createWidget(const GuiWidgetDef& record, const GuiFileDescriptor& descriptor)
{
    const float x = record.x;
    const float y = record.y;
    const float w = record.width;
    const float h = record.height;
    std::unique_ptr<Widget> widget;
    // The casts in the cases are unchecked: the kind must match the record's real type, so a new
    // kind needs both its record type and its case here.
    switch (record.kind) {
    case GUI_BUTTON: {
        const auto& def = static_cast<const GuiButtonDef&>(record);
        auto button = std::make_unique<ButtonWidget>(record.name, x, y, w, h, def.text);
        button->alignment = def.alignment;
        widget = std::move(button);
        break;
    }
    case GUI_LABEL: {
        const auto& def = static_cast<const GuiLabelDef&>(record);
        auto label = std::make_unique<LabelWidget>(record.name, x, y, w, h, def.text);
        label->alignment = def.alignment;
        widget = std::move(label);
        break;
    }
    case GUI_CHECKBOX: {
        const auto& def = static_cast<const GuiCheckBoxDef&>(record);
        auto check = std::make_unique<CheckBoxWidget>(record.name, x, y, w, h, def.text);
        check->checked = def.checked;
        widget = std::move(check);
        break;
    }
    case GUI_RTF: {
        // Rich text, game log and chat boxes have no record type of their own here; they are read
        // as label records.
        const auto& def = static_cast<const GuiLabelDef&>(record);
        auto rtf = std::make_unique<RTFWidget>(record.name, x, y, w, h, def.text.c_str());
        rtf->alignment = def.alignment;
        widget = std::move(rtf);
        break;
    }
    case GUI_GAMELOG: {
        auto log = std::make_unique<GameLogWidget>(record.name, x, y, w, h);
        log->alignment = static_cast<const GuiLabelDef&>(record).alignment;
        widget = std::move(log);
        break;
    }
    case GUI_CHATBOX:
    case GUI_CHATBOXSESSION: {
        // Both chat kinds share one widget class; the last argument is true for GUI_CHATBOX and
        // false for GUI_CHATBOXSESSION.
        auto chat = std::make_unique<ChatBoxWidget>(record.name, x, y, w, h, record.kind == GUI_CHATBOX);
        chat->alignment = static_cast<const GuiLabelDef&>(record).alignment;
        widget = std::move(chat);
        break;
    }
    case GUI_LISTBOX: widget = createListBox(static_cast<const GuiListBoxDef&>(record), descriptor); break;
    case GUI_INPUTBOX: {
        const auto& def = static_cast<const GuiInputBoxDef&>(record);
        // The length ends up between 1 and 32767: 0 is raised to 1 with a log line, 40000 is cut
        // to 32767 without one.
        const int32_t limit = clampedAtLeast(record.name, "maximum length", def.maxLength, 1);
        auto input = std::make_unique<TextInputWidget>(record.name, x, y, w, h, def.text, std::min(limit, 32767));
        input->alignment = def.alignment;
        input->keepFocus = def.keepFocus;
        input->upperCase = def.upperCase;
        widget = std::move(input);
        break;
    }
    case GUI_SLIDER: {
        const auto& def = static_cast<const GuiSliderDef&>(record);
        auto slider = std::make_unique<SliderWidget>(record.name, x, y, w, h);
        slider->controllerWidth = clampedController(record, def.controllerWidth);
        slider->maximum = def.maximum;
        slider->minimum = def.minimum;
        slider->value = def.initial;
        widget = std::move(slider);
        break;
    }
    case GUI_DROPDOWNLIST: {
        const auto& def = static_cast<const GuiDropDownListDef&>(record);
        auto list = std::make_unique<DropDownListWidget>(record.name, x, y, w, h);
        list->controllerWidth = clampedController(record, def.controllerWidth);
        list->selectionDisabled = def.selectionDisabled;
        if (const GuiFontDef* font = descriptor.getFont(record.font))
            list->setFont(*font);
        for (const std::string& item : def.items)
            list->addItem(item.c_str());
        list->setSelected(def.selected);
        // The value is bounded before it is narrowed to 16 bits: 40000 becomes 32767, where a bare
        // cast would give a negative height.
        list->setMaxHeight(int16_t(std::min(clampedAtLeast(record.name, "maximum height", def.maxHeight, 1), 32767)));
        widget = std::move(list);
        break;
    }
    default: return nullptr;  // "picture" and unknown kinds make no widget
    }
    // Empty slots are not set at all. The texts set here are compiled later, by compileScripts.
    for (int32_t slot = 0; slot < ACTION_COUNT; ++slot) {
        if (!record.actions[slot].empty())
            widget->setAction(slot, record.actions[slot].c_str());
    }
    widget->setModes(record.xMode, record.yMode, record.widthMode, record.heightMode);
    if (const GuiFontDef* font = descriptor.getFont(record.font))
        widget->setFont(*font);
    if (!record.tooltip.empty())
        widget->setTooltip(record.tooltip.c_str());
    createGfxElements(*widget, record, descriptor);
    return widget;
}

// Builds a panel with its own elements and widgets, then calls itself for the panels inside it
// with the depth raised by one. Nested panels are added after the widgets, so they follow them in
// the child order.
std::unique_ptr<PanelWidget> GuiManager::createPanel(const GuiPanelDef& record, const GuiFileDescriptor& descriptor,
                                                     int32_t depth)
{
    if (depth > kMaxWidgetDepth)
        return nullptr;
    auto panel = std::make_unique<PanelWidget>(record.name, record.x, record.y, record.width, record.height);
    createGfxElements(*panel, record, descriptor);
    panel->setModes(record.xMode, record.yMode, record.widthMode, record.heightMode);
    for (const auto& widget : record.widgets)
        panel->addChild(createWidget(*widget, descriptor));
    // Panels directly inside a top-level panel start hidden and appear through showPanel, as
    // CreateGuiManager does for "screen.mainMenu". Deeper ones are not hidden here, so they need
    // no call of their own once their parent shows.
    if (record.nested && depth == 1) {
        panel->setVisible(false);
        g_guiState.setTooltipWidget(nullptr);
    }
    for (const auto& nested : record.panels)
        panel->addChild(createPanel(*nested, descriptor, depth + 1));
    return panel;
}

// Copies the element records into the widget, state by state and in their listed order. The
// position of a list in the record is the state number it is added under.
void GuiManager::createGfxElements(Widget& widget, const GuiWidgetDef& record, const GuiFileDescriptor& descriptor)
{
    for (size_t state = 0; state < record.elements.size(); ++state) {
        for (const GuiGfxElementDef* def : record.elements[state]) {
            auto element = std::make_unique<GuiGfxElement>();
            element->name = def->name;
            element->kind = def->kind;
            element->color = def->color;
            element->blend = def->blend;
            // The record's number pairs change meaning with the kind. For a rectangle they are
            // left/top, right/bottom and width/height; for an image the first pair is the position
            // and the third the movement.
            if (def->kind == GuiGfxElementDef::kRect) {
                element->left = def->first[0];
                element->top = def->first[1];
                element->right = def->second[0];
                element->bottom = def->second[1];
                element->width = def->third[0];
                element->height = def->third[1];
                element->filled = def->flag;
            } else {
                element->x = float(def->first[0]);
                element->y = float(def->first[1]);
                element->stretchX = def->stretch[0];
                element->stretchY = def->stretch[1];
                element->moveX = float(def->third[0]);
                element->moveY = float(def->third[1]);
                // The same flag that means "filled" for a rectangle means "repeat" for a huge
                // image; for a plain image it is ignored.
                element->repeat = def->kind == GuiGfxElementDef::kHugeImage && def->flag;
                const GuiResourceDef* resource = def->resourceName.empty() ? nullptr
                                                                           : descriptor.getResource(def->resourceName);
                // The index is -1 both for an unknown resource and for one whose file failed to
                // load. Only the unknown one is logged here, as the failed load has already logged
                // itself.
                element->imageIndex = resource ? resource->imageIndex : -1;
                if (!resource) {
                    dbgLog("GuiManager::createGfxElements : error : tried to create undefined %s\n",
                           def->kind == GuiGfxElementDef::kImage ? "image" : "huge-image");
                }
            }
            widget.addGfxElement(state, std::move(element));
        }
    }
}

// ---- lookup and panels ----

PanelWidget* GuiManager::findPanel(const std::string& name) const
{
    // The comparison is exact, including case, unlike findFontDef.
    for (const auto& panel : m_panels) {
        if (panel->name() == name)
            return panel.get();
    }
    return nullptr;
}

Widget* GuiManager::getWidget(const char* path) const
{
    if (!path)
        return nullptr;
    const std::string text = path;
    // Only the first dot splits the path: "screen.mainMenu" looks for "mainMenu" in panel
    // "screen", and "screen.a.b" hands "a.b" to findChild. A path without a dot names a top-level
    // panel.
    const size_t dot = text.find('.');
    Widget* found = nullptr;
    if (dot == std::string::npos) {
        found = findPanel(text);
    } else if (PanelWidget* panel = findPanel(text.substr(0, dot))) {
        found = panel->findChild(text.substr(dot + 1));
    }
    if (!found)
        dbgLog("[_gui] Widget: '%s' not found...\n", path);
    return found;
}

bool GuiManager::showPanel(const char* path)
{
    Widget* widget = getWidget(path);
    // Widgets of other types are refused even when the path finds them, so false means either not
    // found or not a panel.
    if (!widget || widget->getType() != WIDGET_PANEL) {
        g_guiState.setTooltipWidget(nullptr);
        return false;
    }
    widget->setVisible(true);
    // The pointer may already rest over the new panel; repeating its last position lets the widget
    // under it notice without a real move.
    sendMouseMove();
    return true;
}

void GuiManager::hidePanel(const char* path)
{
    // The tooltip's widget may lie in the panel that is about to vanish, so it is forgotten first,
    // even if the path finds nothing.
    g_guiState.setTooltipWidget(nullptr);
    Widget* widget = getWidget(path);
    if (widget && widget->getType() == WIDGET_PANEL)
        widget->setVisible(false);
}

const GuiFontDef* GuiManager::findFontDef(const char* name) const
{
    if (!name)
        return nullptr;
    for (const GuiFontDef& font : m_fonts) {
        // Case is ignored and the first match wins. The pointer leads into m_fonts and must not be
        // kept beyond clear().
        if (strcasecmp(font.name.c_str(), name) == 0)
            return &font;
    }
    return nullptr;
}

void GuiManager::compileScripts()
{
    // The script state may have been replaced since the manager was made (a loaded game brings its
    // own threads): the actions compile under the thread the host names now.
    g_guiState.scriptParent = g_guiHost ? g_guiHost->scriptParent() : nullptr;
    for (const auto& panel : m_panels)
        panel->compileActions();
}

void GuiManager::layoutAll()
{
    for (const auto& panel : m_panels)
        panel->layoutTree(nullptr);
}

void GuiManager::showErrorScreen(const std::string& text)
{
    // The panel is called "screen" on purpose: enterPanel then replaces a half-built screen,
    // showPanel finds it by that name, and update fits it to the screen size like the normal one.
    auto screen = std::make_unique<PanelWidget>("screen", 0.0f, 0.0f, 1600.0f, 1200.0f);
    auto background = std::make_unique<GuiGfxElement>();
    background->name = "blackBackground";
    background->kind = GuiGfxElementDef::kRect;
    background->filled = true;
    screen->addGfxElement(0, std::move(background));
    screen->addChild(std::make_unique<LabelWidget>("errorLabel", 10.0f, 10.0f, 300.0f, 50.0f, text));
    enterPanel(std::move(screen));
    showPanel("screen");
}

// ---- per frame ----

void GuiManager::sendMouseMove()
{
    // Passes through the move branch of dispatchEvent, so it also affects the idle time as a real
    // move does.
    dispatchEvent(GuiEvent{GUI_EV_MOVE, m_pointerX, m_pointerY, 0});
}

void GuiManager::dispatchEvent(const GuiEvent& event)
{
    if (m_panels.empty())
        return;
    // A press or release where the pointer was not seen yet (the pointer is read once a frame, its
    // buttons as they come): the move that brought it there comes first, so the widget under it is
    // entered before it is pressed.
    const bool button = event.type == GUI_EV_DOWN || event.type == GUI_EV_UP || event.type == GUI_EV_DOUBLE_CLICK;
    // The recursion ends after one step, since a move is not a button event. It also stores the
    // new position, so a release at the same place sends no second move.
    if (button && (event.a != m_pointerX || event.b != m_pointerY))
        dispatchEvent(GuiEvent{GUI_EV_MOVE, event.a, event.b, 0});
    if (event.type == GUI_EV_MOVE) {
        // While the tooltip is not yet due, a move restarts the wait from 0; a negative idle time
        // is kept and must still count up. Once it is due, the time is set to kTooltipShown
        // instead of starting over.
        if (m_idleTime < m_tooltipDelay) {
            if (m_idleTime > 0)
                m_idleTime = 0;
        } else {
            m_idleTime = kTooltipShown;
        }
        m_pointerX = event.a;
        m_pointerY = event.b;
    }
    // Character 9 is the tab key: it moves the focus in the visible panels, and the event still
    // goes on to the handlers below.
    if (event.type == GUI_EV_CHAR && event.a == 9) {
        for (const auto& panel : m_panels) {
            if (panel->isVisible())
                panel->focusNext();
        }
    }
    // The panel drawn last lies on top: it sees the event first, and an event it takes (a button's
    // press or release) reaches none beneath it. Actions may show and hide panels but never add or
    // remove top-level ones while this runs.
    for (size_t i = m_panels.size(); i-- > 0;) {
        // A false result means the event was taken and ends the loop. With three panels the order
        // is 2, 1, 0, and the index is checked against the size again because handlers run actions
        // in between.
        if (i < m_panels.size() && !m_panels[i]->handleEvent(event))
            break;
    }
}

void GuiManager::update(int32_t milliseconds)
{
    // The time stops growing once it has reached the delay, so it can't overflow while the pointer
    // rests.
    if (m_idleTime < m_tooltipDelay)
        m_idleTime += milliseconds;
    m_lastFrameTime = milliseconds;
    g_guiState.clock += milliseconds;
    g_guiState.frameMs = milliseconds;
    // Set anew in each update, so a "screen" panel that was replaced gets the right size as well.
    if (PanelWidget* screen = findPanel("screen"))
        screen->setDesignSize(float(m_screenWidth), float(m_screenHeight));
}

void GuiManager::draw()
{
    // Draws nothing while the count is 4 or less but goes on counting; from a count of 0 that is
    // five calls.
    if (m_drawCount++ <= 4)
        return;
    // The reverse of the event order: the panel drawn last covers the others and is asked first by
    // dispatchEvent.
    for (const auto& panel : m_panels) {
        if (panel->isVisible())
            panel->draw(nullptr);
    }
    // Drawn after the panels so that it lies on top of them, and only when the pointer has rested
    // long enough, a widget is set and tooltips are enabled.
    Widget* tooltip = g_guiState.tooltipWidget();
    if (m_idleTime >= m_tooltipDelay && tooltip && g_guiState.tooltipsEnabled)
        tooltip->drawTooltip(m_pointerX, m_pointerY);
}

void GuiManager::reloadResolutionDependentImages(int32_t width, int32_t height)
{
    dbgLog("reloadResolutionDependentImages() called\n");
    const char* suffix = resolutionSuffix(width, height);
    // What counts is the picture format, not the size: going from 1024x768 to 1280x960 keeps the
    // 4:3 files and loads nothing.
    if (std::strcmp(suffix, resolutionSuffix(m_screenWidth, m_screenHeight)) == 0)
        return;
    dbgLog("new aspect ratio detected, loading background...\n");
    for (GuiHugeImage& huge : m_images.hugeImages) {
        if (!huge.resolutionDependent)
            continue;
        // The tile size is stored in the old image, so it must be read before the reset. An entry
        // whose image is missing after an earlier failed load falls back to 64.
        const int32_t tileSize = huge.image ? huge.image->sPieceSize : 64;
        // The old image is released before the new one is read, so both are not held in memory
        // together. If loading fails, the entry stays in the list without an image, and the
        // indices stored in the elements remain valid.
        huge.image.reset();
        const std::string file = huge.file + suffix;
        dbgLog("%s\n", file.c_str());
        auto image = std::make_unique<CPureGfxSplitImg>();
        if (image->load(file.c_str(), tileSize, nullptr, false)) {
            huge.image = std::move(image);
            dbgLog("  done\n");
        } else {
            dbgLog("GuiManager : Error : Can't load huge image %s\n", huge.file.c_str());
        }
    }
    // Stored after the comparison above, which needs the previous size.
    m_screenWidth = width;
    m_screenHeight = height;
}

// ---- the menu frame's GUI step and input ----

void CreateGuiManager()
{
    CGfxEngine* engine = g_guiHost ? g_guiHost->engine() : nullptr;
    // The shared state, the script thread and the language texts are set before load, so they are
    // in place while the description is parsed and the widgets are built.
    g_guiState.gfx = engine;
    g_guiState.scriptParent = g_guiHost ? g_guiHost->scriptParent() : nullptr;
    g_guiManager = std::make_unique<GuiManager>(engine);
    g_grammarTextDb = g_guiHost ? g_guiHost->languageTexts() : nullptr;
    // After a failed load the manager is kept with its error panel, so GuiFrame does not try again
    // on the next frame.
    if (!g_guiManager->load())
        return;
    // createPanel hid these panels because they lie directly inside "screen"; without these calls
    // the menu would start with none of them visible.
    g_guiManager->showPanel("screen.mainMenu");
    g_guiManager->showPanel("screen.gameLogo");
    g_guiManager->showPanel("screen.background");
}

void GuiFrame()
{
    // The last pointer position passed on. It outlives the manager, as it belongs to the function.
    static int32_t pointerX = 0;
    static int32_t pointerY = 0;
    if (!g_guiManager)
        CreateGuiManager();
    // The counter rises even without a host. Calls 0 to 4 show the loading screen; the count runs
    // on over a destroyed manager, so a later one starts without these frames.
    const int32_t call = g_guiFrames++;
    if (!g_guiHost)
        return;
    CGfxEngine* gfx = g_guiHost->engine();
    if (!g_guiManager || call < kLoadingFrames) {
        if (gfx) {
            gfx->setBlendFx(110);
            gfx->setColor(0);
            // The corners are pixel positions, so a 1024x768 screen is filled from 0,0 to
            // 1023,767.
            gfx->drawRect(0, 0, gfx->screenWidth() - 1, gfx->screenHeight() - 1);
        }
        g_guiHost->drawLoadingScreen();
        g_guiHost->drawCursor(pointerX, pointerY);
        return;
    }
    const int32_t x = g_guiHost->pointerX();
    const int32_t y = g_guiHost->pointerY();
    // A move is sent only when the position changed. Sending one each frame would keep resetting
    // the idle time, and the tooltip would not come up.
    if (x != pointerX || y != pointerY) {
        pointerX = x;
        pointerY = y;
        g_guiManager->dispatchEvent(GuiEvent{GUI_EV_MOVE, x, y, 0});
    }
    // The move comes before update and update before draw, so the picture shows this frame's
    // pointer and time.
    g_guiManager->update(g_guiHost->frameMs());
    g_guiManager->draw();
    g_guiHost->drawCursor(pointerX, pointerY);
}

void DestroyGuiManager()
{
    // The next GuiFrame builds a new manager, so this also serves to rebuild the GUI from its
    // description.
    g_guiManager.reset();
    // The thread the actions compiled under belongs to the host's scripts, which may go before
    // the next manager is made: no later compile may name it.
    g_guiState.scriptParent = nullptr;
}

void GuiShutdown()
{
    DestroyGuiManager();
}

void GuiSetFocus(Widget* widget)
{
    // Null and widgets other than text inputs are ignored, and the present focus stays as it is.
    if (widget && widget->getType() == WIDGET_TEXTINPUT)
        g_guiState.setFocused(widget);
}

void GuiOnLeftDown(int32_t x, int32_t y)
{
    // The last number tells the buttons apart: 0 is the left one, 2 the right one.
    dispatch(GUI_EV_DOWN, x, y, 0);
}

void GuiOnLeftUp(int32_t x, int32_t y)
{
    dispatch(GUI_EV_UP, x, y, 0);
}

void GuiOnRightDown(int32_t x, int32_t y)
{
    dispatch(GUI_EV_DOWN, x, y, 2);
}

void GuiOnRightUp(int32_t x, int32_t y)
{
    dispatch(GUI_EV_UP, x, y, 2);
}

void GuiOnLeftDblClick(int32_t x, int32_t y)
{
    dispatch(GUI_EV_DOUBLE_CLICK, x, y, 0);
}

void GuiOnMouseWheel(int32_t, int32_t notches)
{
    // The position passed in is unused; the wheel event goes to where the host says the pointer
    // is, or to 0,0 without a host.
    const int32_t x = g_guiHost ? g_guiHost->pointerX() : 0;
    const int32_t y = g_guiHost ? g_guiHost->pointerY() : 0;
    dispatch(GUI_EV_WHEEL, x, y, int16_t(notches));
}

void GuiOnKeyDown(int32_t key)
{
    // For keys the first number is the key code instead of a position, and the last one holds the
    // modifier bits.
    dispatch(GUI_EV_KEY, key, 0, modifierFlags());
}

void GuiOnChar(int32_t character)
{
    // The character is cut to a signed byte: 9 stays 9 for the tab check, while 228 arrives as
    // -28, so handlers see codes above 127 as negative numbers.
    dispatch(GUI_EV_CHAR, int8_t(character), 0, modifierFlags());
}

}  // namespace zq
