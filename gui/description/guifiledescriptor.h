#pragma once
// GuiFileDescriptor: the parsed form of a GUI description: resources, fonts, widget classes,
// panels and panel classes by name, each table in the order of the file.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zq {

// A colour value: one colour, or up to four corner colours (ARGB).
struct GuiColorDef {
    int32_t count = 1;
    uint32_t colors[4] = {0, 0, 0, 0};
};

struct GuiResourceDef {
    std::string name;
    int32_t kind = 0;  // 0 "img", 1 "hugeimg"
    std::string file;
    int32_t tileSize = 64;
    int32_t imageIndex = -1;  // set by the manager
    bool resolutionDependent = false;
};

struct GuiFontDef {
    std::string name;
    GuiColorDef color;
    GuiColorDef colorGreyed;
    GuiColorDef colorDisabled;
    int32_t id = 0;
    int32_t shadow = 0;
    int32_t outline = 0;
    int32_t blend = 0;
};

// One drawable part of a widget or panel; the parser's element registry owns these records.
struct GuiGfxElementDef {
    static constexpr int32_t kImage = 0;
    static constexpr int32_t kHugeImage = 1;
    static constexpr int32_t kRect = 2;

    std::string name;
    std::string resourceName;
    int32_t kind = kImage;
    GuiColorDef color;
    int32_t blend = 0;
    int32_t first[2] = {0, 0};      // images: position; rectangles: left, top extents
    float stretch[2] = {1.0f, 1.0f};  // images
    int32_t second[2] = {0, 0};     // rectangles: right, bottom extents
    int32_t third[2] = {0, 0};      // images: movement; rectangles: size
    bool flag = false;              // huge image: repeat; rectangle: filled
};

using GuiElementLists = std::vector<std::vector<GuiGfxElementDef*>>;

// Widget kinds of the description.
enum GuiWidgetKind : int32_t {
    GUI_BUTTON = 0,
    GUI_LABEL = 1,
    GUI_RTF = 2,
    GUI_GAMELOG = 3,
    GUI_CHATBOX = 4,
    GUI_CHATBOXSESSION = 5,
    GUI_LISTBOX = 6,
    GUI_INPUTBOX = 7,
    GUI_SLIDER = 8,
    GUI_DROPDOWNLIST = 9,
    GUI_CHECKBOX = 10,
    GUI_PICTURE = 11,
};

// The eight scripted actions, in record order.
enum GuiAction : int32_t {
    ACTION_CLICK = 0,
    ACTION_DOUBLE_CLICK,
    ACTION_ENTER,
    ACTION_AWAY,
    ACTION_SELECTION_CHANGE,
    ACTION_TEXT_ENTER,
    ACTION_KEY,
    ACTION_LOST_FOCUS,
    ACTION_COUNT
};

// The fields every widget and panel record begins with.
struct GuiWidgetDef {
    GuiWidgetDef() = default;
    GuiWidgetDef(const GuiWidgetDef&) = default;
    GuiWidgetDef& operator=(const GuiWidgetDef&) = delete;
    virtual ~GuiWidgetDef() = default;
    // A copy of the same record type; element records are shared, everything else copied.
    virtual std::unique_ptr<GuiWidgetDef> clone() const { return std::make_unique<GuiWidgetDef>(*this); }

    std::string name;
    std::string font;
    std::string tooltip;
    int32_t kind = GUI_PICTURE;
    int32_t xMode = 0;
    int32_t yMode = 0;
    int32_t widthMode = 0;
    int32_t heightMode = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t width = 0;
    int16_t height = 0;
    GuiElementLists elements;
    std::string actions[ACTION_COUNT];
};

template <class Derived>
struct GuiWidgetDefOf : GuiWidgetDef {
    std::unique_ptr<GuiWidgetDef> clone() const override
    {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

struct GuiButtonDef : GuiWidgetDefOf<GuiButtonDef> {
    std::string text;
    int32_t alignment = 18;
};

// Labels, rich texts, game logs and chat boxes.
struct GuiLabelDef : GuiWidgetDefOf<GuiLabelDef> {
    std::string text;
    int32_t alignment = 17;
};

struct GuiListBoxDef : GuiWidgetDefOf<GuiListBoxDef> {
    std::vector<std::vector<std::string>> columns;
    std::vector<std::string> columnTitles;
    std::vector<int32_t> columnWidths;  // negative: a percentage
    int32_t selected = -1;
    int32_t controllerWidth = 15;
    bool noSort = false;
    bool hideColumns = false;
    bool autoScrollDown = false;
    int32_t buffer = 0;
    bool splitLines = false;
    int32_t lastColumn = 0;  // the column the last item went to
};

struct GuiInputBoxDef : GuiWidgetDefOf<GuiInputBoxDef> {
    std::string text;
    int32_t alignment = 17;
    int32_t maxLength = 20;
    bool keepFocus = false;
    bool upperCase = false;
};

struct GuiSliderDef : GuiWidgetDefOf<GuiSliderDef> {
    int32_t controllerWidth = 15;
    int32_t maximum = 100;
    int32_t minimum = 0;
    int32_t initial = 0;
};

struct GuiDropDownListDef : GuiWidgetDefOf<GuiDropDownListDef> {
    std::vector<std::string> items;
    int32_t selected = -1;
    int32_t maxHeight = 150;
    int32_t controllerWidth = 15;
    bool selectionDisabled = false;
};

struct GuiCheckBoxDef : GuiWidgetDefOf<GuiCheckBoxDef> {
    std::string text;
    bool checked = false;
};

// A panel or panel class: it owns the records of its widgets and nested panels.
struct GuiPanelDef : GuiWidgetDef {
    GuiPanelDef() = default;
    GuiPanelDef(const GuiPanelDef& other);
    std::unique_ptr<GuiWidgetDef> clone() const override { return std::make_unique<GuiPanelDef>(*this); }

    bool nested = false;
    std::vector<std::unique_ptr<GuiWidgetDef>> widgets;
    std::vector<std::unique_ptr<GuiPanelDef>> panels;
};

// A fresh widget record of a kind with its defaults; null for a kind outside 0 to 11.
std::unique_ptr<GuiWidgetDef> NewGuiWidgetDef(int32_t kind);

// Records by name in the order they were first added; adding a present name replaces its record
// in place.
template <class Record>
class GuiNameTable {
public:
    void add(const std::string& name, std::unique_ptr<Record> record)
    {
        auto found = m_index.find(name);
        if (found != m_index.end()) {
            m_entries[found->second].second = std::move(record);
            return;
        }
        m_index.emplace(name, m_entries.size());
        m_entries.emplace_back(name, std::move(record));
    }
    Record* get(const std::string& name) const
    {
        auto found = m_index.find(name);
        return found == m_index.end() ? nullptr : m_entries[found->second].second.get();
    }
    bool has(const std::string& name) const { return m_index.count(name) != 0; }
    size_t size() const { return m_entries.size(); }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

private:
    std::vector<std::pair<std::string, std::unique_ptr<Record>>> m_entries;
    std::unordered_map<std::string, size_t> m_index;
};

class GuiFileDescriptor {
public:
    GuiFileDescriptor() = default;
    GuiFileDescriptor(const GuiFileDescriptor&) = delete;
    GuiFileDescriptor& operator=(const GuiFileDescriptor&) = delete;
    virtual ~GuiFileDescriptor() = default;

    GuiResourceDef* getResource(const std::string& name) const { return m_resources.get(name); }
    GuiFontDef* getFont(const std::string& name) const { return m_fonts.get(name); }
    GuiWidgetDef* getWidgetClass(const std::string& name) const { return m_widgetClasses.get(name); }
    GuiPanelDef* getPanelClass(const std::string& name) const { return m_panelClasses.get(name); }
    bool hasResource(const std::string& name) const { return m_resources.has(name); }
    bool hasFont(const std::string& name) const { return m_fonts.has(name); }
    bool hasWidgetClass(const std::string& name) const { return m_widgetClasses.has(name); }
    bool hasPanelClass(const std::string& name) const { return m_panelClasses.has(name); }

    void addResource(std::unique_ptr<GuiResourceDef> record);
    void addFont(std::unique_ptr<GuiFontDef> record);
    void addWidgetClass(std::unique_ptr<GuiWidgetDef> record);
    void addPanel(std::unique_ptr<GuiPanelDef> record);
    void addPanelClass(std::unique_ptr<GuiPanelDef> record);

    const GuiNameTable<GuiResourceDef>& resources() const { return m_resources; }
    const GuiNameTable<GuiFontDef>& fonts() const { return m_fonts; }
    const GuiNameTable<GuiWidgetDef>& widgetClasses() const { return m_widgetClasses; }
    const GuiNameTable<GuiPanelDef>& panels() const { return m_panels; }
    const GuiNameTable<GuiPanelDef>& panelClasses() const { return m_panelClasses; }

private:
    GuiNameTable<GuiResourceDef> m_resources;
    GuiNameTable<GuiFontDef> m_fonts;
    GuiNameTable<GuiWidgetDef> m_widgetClasses;
    GuiNameTable<GuiPanelDef> m_panels;
    GuiNameTable<GuiPanelDef> m_panelClasses;
};

}  // namespace zq
