// The parsed GUI description: record copies and the name tables.
#include "gui/description/guifiledescriptor.h"

namespace zq {

// Builds empty widget records, deep-copies panels and files finished records in the name tables. A
// panel copy clones each widget through its virtual clone(), which keeps the concrete type, and
// recurses into nested panels, so it can be changed without touching its source; the element
// records stay shared.
GuiPanelDef::GuiPanelDef(const GuiPanelDef& other) : GuiWidgetDef(other), nested(other.nested)
{
    widgets.reserve(other.widgets.size());
    for (const auto& widget : other.widgets)
        widgets.push_back(widget->clone());
    panels.reserve(other.panels.size());
    for (const auto& panel : other.panels)
        panels.push_back(std::make_unique<GuiPanelDef>(*panel));
}

std::unique_ptr<GuiWidgetDef> NewGuiWidgetDef(int32_t kind)
{
    std::unique_ptr<GuiWidgetDef> record;
    switch (kind) {
    case GUI_BUTTON: record = std::make_unique<GuiButtonDef>(); break;
    case GUI_LABEL:
    case GUI_RTF:
    case GUI_GAMELOG:
    case GUI_CHATBOX:
    case GUI_CHATBOXSESSION: record = std::make_unique<GuiLabelDef>(); break;
    case GUI_LISTBOX: record = std::make_unique<GuiListBoxDef>(); break;
    case GUI_INPUTBOX: record = std::make_unique<GuiInputBoxDef>(); break;
    case GUI_SLIDER: record = std::make_unique<GuiSliderDef>(); break;
    case GUI_DROPDOWNLIST: record = std::make_unique<GuiDropDownListDef>(); break;
    case GUI_CHECKBOX: record = std::make_unique<GuiCheckBoxDef>(); break;
    case GUI_PICTURE: record = std::make_unique<GuiWidgetDef>(); break;
    default: return nullptr;
    }
    // Several kinds share one record type, so the kind is stamped here: GUI_RTF gives a
    // GuiLabelDef whose kind is 2 instead of the default GUI_PICTURE.
    record->kind = kind;
    return record;
}

void GuiFileDescriptor::addResource(std::unique_ptr<GuiResourceDef> record)
{
    // The name is copied out first because the record is moved in the same call below, and the
    // order in which arguments are evaluated is not fixed.
    const std::string name = record->name;
    m_resources.add(name, std::move(record));
}

void GuiFileDescriptor::addFont(std::unique_ptr<GuiFontDef> record)
{
    const std::string name = record->name;
    m_fonts.add(name, std::move(record));
}

void GuiFileDescriptor::addWidgetClass(std::unique_ptr<GuiWidgetDef> record)
{
    const std::string name = record->name;
    m_widgetClasses.add(name, std::move(record));
}

void GuiFileDescriptor::addPanel(std::unique_ptr<GuiPanelDef> record)
{
    const std::string name = record->name;
    m_panels.add(name, std::move(record));
}

void GuiFileDescriptor::addPanelClass(std::unique_ptr<GuiPanelDef> record)
{
    const std::string name = record->name;
    m_panelClasses.add(name, std::move(record));
}

}  // namespace zq
