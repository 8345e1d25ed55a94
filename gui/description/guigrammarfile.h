#pragma once
// GuiGrammarFile: the parser of GUI descriptions. It reads, in a fixed order of sections, image
// resources, named colours, fonts, widget classes, panel classes and panels into a
// GuiFileDescriptor; every error ends the parse with its message, file and line written to
// "GUI\parse_error.txt".

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/description/grammarfile.h"
#include "gui/description/guifiledescriptor.h"

namespace zq {

class GuiGrammarFile : public GrammarFile {
public:
    // Panels nested deeper than this end the parse.
    static constexpr int32_t kMaxPanelDepth = 64;
    // Element blocks may name state lists below this; list boxes columns below this.
    static constexpr int32_t kMaxStateIndex = 64;
    static constexpr int32_t kMaxColumns = 256;
    // Records that panels made from panel classes may copy in all.
    static constexpr int64_t kMaxCopiedRecords = 100000;

    GuiGrammarFile();
    explicit GuiGrammarFile(const char* fileName);

    // Reads the whole description; false after a parse error (see errorText).
    bool parse();

    const GuiFileDescriptor& descriptor() const { return m_descriptor; }
    const std::string& errorText() const { return m_errorText; }
    const GuiColorDef* findColor(const std::string& name) const;

private:
    enum class Section { Resources, Colors, Fonts, WidgetClasses, PanelClasses, Panels, Done };

    bool readWord();
    [[noreturn]] void raise(const std::string& message) const;
    void reportError(const ParseException& error);

    Section parseSection(Section section);
    bool isWidgetStart() const;
    bool isPanelStart() const;

    std::unique_ptr<GuiResourceDef> parseResource();
    void parseColorStatement();
    std::unique_ptr<GuiFontDef> parseFont();
    std::unique_ptr<GuiWidgetDef> parseWidget();
    void parseWidgetAttribute(GuiWidgetDef& record, bool& sizeSet, bool& positionSet);
    std::unique_ptr<GuiPanelDef> parsePanel(bool enclosed, int32_t depth);
    void parseGfxElements(GuiElementLists& lists);
    GuiGfxElementDef* parseRectElement();
    GuiGfxElementDef* parseImageElement(const GuiResourceDef& resource);
    void parseColor(GuiColorDef& color);
    int32_t parseAlignment();
    int32_t parseFx();
    std::string parseAction();
    void parseListItem(GuiWidgetDef& record);
    void parseListColumn(GuiListBoxDef& record);
    void readPosition(int16_t& value, int32_t& mode, bool isPosition);
    void readSize(GuiWidgetDef& record);
    void readPlace(GuiWidgetDef& record);
    std::string requestWord(const char* what);

    GuiFileDescriptor m_descriptor;
    std::vector<std::unique_ptr<GuiGfxElementDef>> m_elements;
    std::map<std::string, GuiColorDef> m_colors;
    std::string m_errorText;
    bool m_hasWord = false;
    int64_t m_copiedRecords = 0;
};

}  // namespace zq
