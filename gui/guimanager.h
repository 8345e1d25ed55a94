#pragma once
// The GUI manager as the shell drives it: the menu frame runs its frame, the language change
// rebuilds it, and the menu's mouse and key handlers pass input to it. The user-interface toolkit
// is not part of this build yet: the manager shows no screens and input is logged.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zq {

class CGfxEngineBrimel;

class GuiManager {
public:
    explicit GuiManager(CGfxEngineBrimel* gfx);
    virtual ~GuiManager();

    // Loads the manager's description; false when it cannot be read.
    bool load();
    void showPanel(const char* name);
    const std::vector<std::string>& shownPanels() const { return m_shown; }

private:
    CGfxEngineBrimel* m_gfx = nullptr;
    std::vector<std::string> m_shown;
};

// The manager; null until the first GUI frame or after it was destroyed.
extern std::unique_ptr<GuiManager> g_guiManager;
// Frames the GUI has run.
extern int32_t g_guiFrames;

// One GUI frame; creates and loads the manager on its first call.
void GuiFrame();
void DestroyGuiManager();

void GuiOnLeftDown(int32_t x, int32_t y);
void GuiOnLeftUp(int32_t x, int32_t y);
void GuiOnRightDown(int32_t x, int32_t y);
void GuiOnRightUp(int32_t x, int32_t y);
void GuiOnLeftDblClick(int32_t x, int32_t y);
void GuiOnMouseWheel(int32_t x, int32_t notches);
void GuiOnKeyDown(int32_t key);
void GuiOnChar(int32_t character);

}  // namespace zq
