#pragma once
// GuiManager: builds the menu screens from "GUI\main_menu.txt" (images, fonts, a tree of widgets
// below named top-level panels, compiled scripted actions), then tracks the pointer, runs the
// tooltip timer, draws the visible panels and routes input to them each menu frame. When the
// description cannot be parsed it shows an error screen with the parser's message.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/description/guifiledescriptor.h"
#include "gui/widgets/guievent.h"
#include "gui/widgets/guistate.h"

namespace zq {

class CGfxEngine;
class CPureGfxSplitImg;
class GuiGrammarFile;
class PanelWidget;
class Widget;

class GuiManager {
public:
    static constexpr const char* kMainMenuFile = "GUI\\main_menu.txt";
    static constexpr int32_t kTooltipDelay = 1000;
    static constexpr int32_t kTooltipShown = -20000000;

    explicit GuiManager(CGfxEngine* gfx);
    virtual ~GuiManager();
    GuiManager(const GuiManager&) = delete;
    GuiManager& operator=(const GuiManager&) = delete;

    // Loads the description and builds everything; false shows the error screen.
    bool load(const char* fileName = kMainMenuFile);
    // Offers the event to the top-level panels from the one drawn last, until one takes it.
    void dispatchEvent(const GuiEvent& event);
    void sendMouseMove();
    void update(int32_t milliseconds);
    void draw();

    Widget* getWidget(const char* path) const;
    bool showPanel(const char* path);
    void hidePanel(const char* path);
    void reloadResolutionDependentImages(int32_t width, int32_t height);
    void resetTooltipTimer() { m_idleTime = 0; }
    PUREGFX* getImage(int32_t index) const { return m_images.image(index); }
    CPureGfxSplitImg* getHugeImage(int32_t index) const { return m_images.hugeImage(index); }
    // The description's font of that name (without regard to case); null when none.
    const GuiFontDef* findFontDef(const char* name) const;
    void setTooltipsEnabled(bool enabled) { g_guiState.tooltipsEnabled = enabled; }
    void compileScripts();
    void layoutAll();
    void showErrorScreen(const std::string& text);

    // "_4_3.tga" below the width-to-height ratio 1.5, else "_16_10.tga".
    static const char* resolutionSuffix(int32_t width, int32_t height);

    int32_t idleTime() const { return m_idleTime; }
    int32_t screenWidth() const { return m_screenWidth; }
    int32_t screenHeight() const { return m_screenHeight; }
    int32_t drawCount() const { return m_drawCount; }
    const std::vector<std::unique_ptr<PanelWidget>>& panels() const { return m_panels; }
    const std::vector<GuiHugeImage>& hugeImages() const { return m_images.hugeImages; }

private:
    void clear();
    void loadObjects(const GuiFileDescriptor& descriptor);
    void loadImage(GuiResourceDef& resource);
    void loadHugeImage(GuiResourceDef& resource);
    std::unique_ptr<PanelWidget> createPanel(const GuiPanelDef& record, const GuiFileDescriptor& descriptor,
                                             int32_t depth);
    std::unique_ptr<Widget> createWidget(const GuiWidgetDef& record, const GuiFileDescriptor& descriptor);
    std::unique_ptr<Widget> createListBox(const GuiListBoxDef& def, const GuiFileDescriptor& descriptor);
    void createGfxElements(Widget& widget, const GuiWidgetDef& record, const GuiFileDescriptor& descriptor);
    void enterPanel(std::unique_ptr<PanelWidget> panel);
    PanelWidget* findPanel(const std::string& name) const;

    CGfxEngine* m_gfx;
    int32_t m_lastFrameTime = 0;
    int32_t m_tooltipDelay = kTooltipDelay;
    int32_t m_idleTime = 0;
    int32_t m_pointerX = 0;
    int32_t m_pointerY = 0;
    int32_t m_drawCount = 0;
    int32_t m_screenWidth = 0;
    int32_t m_screenHeight = 0;
    // Top-level panels in the order of the file.
    std::vector<std::unique_ptr<PanelWidget>> m_panels;
    GuiImages m_images;
    std::vector<GuiFontDef> m_fonts;
};

// The manager; null before the first GUI frame and after it was destroyed.
extern std::unique_ptr<GuiManager> g_guiManager;
// GUI frames run so far.
extern int32_t g_guiFrames;

// One menu frame of the GUI; creates and loads the manager on its first call.
void GuiFrame();
// Creates a manager, loads it and shows the menu panels (the first frame and a rebuild).
void CreateGuiManager();
void DestroyGuiManager();
void GuiShutdown();
void GuiSetFocus(Widget* widget);

void GuiOnLeftDown(int32_t x, int32_t y);
void GuiOnLeftUp(int32_t x, int32_t y);
void GuiOnRightDown(int32_t x, int32_t y);
void GuiOnRightUp(int32_t x, int32_t y);
void GuiOnLeftDblClick(int32_t x, int32_t y);
void GuiOnMouseWheel(int32_t x, int32_t notches);
void GuiOnKeyDown(int32_t key);
void GuiOnChar(int32_t character);

}  // namespace zq
