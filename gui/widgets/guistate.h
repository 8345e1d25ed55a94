#pragma once
// What the GUI manager and its widgets share: the engine they draw through, the fonts of
// captions, the loaded images, the frame time and GUI clock, the focused and tooltip widgets
// (held by id, so a deleted widget is never reached), the parent of scripted actions, and the
// interface sounds.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gfx/sprites/puregfxlist.h"

namespace zq {

class CFont;
class CGfxEngine;
class CPureGfxSplitImg;
class CScriptThread;
class Widget;

// A loaded huge image; file is the resource's file without the resolution suffix.
struct GuiHugeImage {
    std::unique_ptr<CPureGfxSplitImg> image;
    bool resolutionDependent = false;
    std::string file;
};

// The images the manager loaded from the description's resources, addressed by index.
struct GuiImages {
    GuiImages();
    ~GuiImages();
    GuiImages(const GuiImages&) = delete;
    GuiImages& operator=(const GuiImages&) = delete;

    PUREGFX* image(int32_t index) const;
    CPureGfxSplitImg* hugeImage(int32_t index) const;

    CPureGfxList images;  // owns its sprites
    std::vector<GuiHugeImage> hugeImages;
};

// Interface sounds, posted on the event-sound message type.
enum GuiSound : int32_t {
    GUI_SOUND_CLICK = 1,
    GUI_SOUND_ENTER = 2,
    GUI_SOUND_AWAY = 3,
    GUI_SOUND_TOGGLE = 4,
};
inline constexpr int16_t kGuiSoundMessageType = 30;
void GuiPlaySound(int32_t number);

class GuiState {
public:
    // Caption fonts: ids 0 to 16 are the in-game fonts, 17 and 18 two further fonts.
    static constexpr int32_t kFontCount = 19;

    // The font of an id; when that one is not loaded, the first loaded font; null without any.
    const CFont* font(int32_t id) const;
    void setFont(int32_t id, const CFont* font);

    Widget* focused() const { return widget(focusedId); }
    Widget* tooltipWidget() const { return widget(tooltipId); }
    void setFocused(Widget* widget);
    void setTooltipWidget(Widget* widget);

    // Widgets by id; every widget registers itself while it lives.
    Widget* widget(int32_t id) const;
    int32_t registerWidget(Widget* widget);
    void unregisterWidget(int32_t id);

    CGfxEngine* gfx = nullptr;
    GuiImages* images = nullptr;
    CScriptThread* scriptParent = nullptr;  // scripted actions run in its context
    int32_t frameMs = 0;
    int32_t clock = 0;
    int32_t focusedId = 0;
    int32_t tooltipId = 0;
    bool tooltipsEnabled = true;
    // Reset by widgets the pointer enters; the manager's tooltip timer.
    int32_t* idleTime = nullptr;

private:
    std::array<const CFont*, kFontCount> m_fonts{};
    std::unordered_map<int32_t, Widget*> m_widgets;
    int32_t m_nextId = 1;
};

extern GuiState g_guiState;

}  // namespace zq
