// The GUI's shared state: fonts, images, widget ids and interface sounds.
#include "gui/widgets/guistate.h"

#include "gfx/sprites/puregfxsplitimg.h"
#include "gui/widgets/widget.h"
#include "zqgen_lib/messaging/messagebus.h"

namespace zq {

// Holds the one GuiState that widgets share, and looks up images, fonts and widgets in it. Widgets
// register under a number and are later reached through it, so a removed widget is found as null.
GuiState g_guiState;

GuiImages::GuiImages() = default;

// Defined here, where CPureGfxSplitImg is a complete type, as the unique_ptr members need for
// deletion.
GuiImages::~GuiImages() = default;

PUREGFX* GuiImages::image(int32_t index) const
{
    return index < 0 ? nullptr : images.getAt(size_t(index));
}

CPureGfxSplitImg* GuiImages::hugeImage(int32_t index) const
{
    if (index < 0 || size_t(index) >= hugeImages.size())
        return nullptr;
    return hugeImages[size_t(index)].image.get();
}

void GuiPlaySound(int32_t number)
{
    _message::getInstance().postValues(kGuiSoundMessageType, number, 0);
}

const CFont* GuiState::font(int32_t id) const
{
    if (id >= 0 && id < kFontCount && m_fonts[size_t(id)])
        return m_fonts[size_t(id)];
    // Fallback for an unknown or empty id: the lowest loaded one wins.
    for (const CFont* loaded : m_fonts) {
        if (loaded)
            return loaded;
    }
    return nullptr;
}

void GuiState::setFont(int32_t id, const CFont* font)
{
    if (id >= 0 && id < kFontCount)
        m_fonts[size_t(id)] = font;
}

void GuiState::setFocused(Widget* widget)
{
    // Ids start at 1, so 0 finds no widget and means no focus.
    focusedId = widget ? widget->id() : 0;
}

void GuiState::setTooltipWidget(Widget* widget)
{
    tooltipId = widget ? widget->id() : 0;
}

Widget* GuiState::widget(int32_t id) const
{
    auto found = m_widgets.find(id);
    return found == m_widgets.end() ? nullptr : found->second;
}

int32_t GuiState::registerWidget(Widget* widget)
{
    const int32_t id = m_nextId++;
    m_widgets.emplace(id, widget);
    return id;
}

void GuiState::unregisterWidget(int32_t id)
{
    m_widgets.erase(id);
}

}  // namespace zq
