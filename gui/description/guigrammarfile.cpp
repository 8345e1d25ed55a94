// The GUI description grammar: sections, statements, attributes and element blocks.
#include "gui/description/guigrammarfile.h"

#include <algorithm>

#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

namespace {

// Turns the tokenizer's words into descriptor records by recursive descent. parse() reads one word
// ahead and lets parseSection() walk through the sections, which hand each statement to its parse
// function and store the result; classes stored earlier are copied when a later statement names
// them. The shared state is the current word and m_hasWord. Statement parsers start on their first
// word and leave the word after the statement current, while element blocks stop on their closing
// brace and the caller reads on. Errors are thrown as ParseException and end in parse().
struct NamedValue {
    const char* word;
    int32_t value;
};

constexpr NamedValue kFxModes[] = {
    {"fxNone", 0},           {"fxAddSource", 1},         {"fxSubSource", 2},
    {"fxAlphaNormal", 3},    {"fxAddSourcePoint", 4},    {"fxSubSourcePoint", 5},
    {"fxAlphaNormalPoint", 6}, {"fxNoneNoColorKey", 7},  {"fxNoneLinear", 8},
    {"fxNoneLinearNoColorKey", 9}, {"fxAutoColor", 110}, {"fxAutoAdd", 111},
    {"fxAutoSub", 112},      {"fxAutoAlpha", 113},
};

// Each value is a single bit, so a horizontal and a vertical word combine by OR: "hcenter" with
// "vcenter" is 2 | 16 = 18, the default of a button.
constexpr NamedValue kAlignments[] = {
    {"left", 1}, {"hcenter", 2}, {"right", 4}, {"top", 8}, {"vcenter", 16}, {"bottom", 32},
};

constexpr NamedValue kWidgetKinds[] = {
    {"button", GUI_BUTTON},       {"label", GUI_LABEL},         {"rtf", GUI_RTF},
    {"gamelog", GUI_GAMELOG},     {"chatbox", GUI_CHATBOX},     {"chatboxsession", GUI_CHATBOXSESSION},
    {"listbox", GUI_LISTBOX},     {"inputbox", GUI_INPUTBOX},   {"slider", GUI_SLIDER},
    {"dropdownlist", GUI_DROPDOWNLIST}, {"checkbox", GUI_CHECKBOX}, {"picture", GUI_PICTURE},
};

// The index is the slot in GuiWidgetDef::actions, so the order must follow GuiAction. Each word
// also needs an entry in kAttributes, or the attribute check refuses it before this table is
// searched.
constexpr const char* kActionWords[ACTION_COUNT] = {
    "onMouseClick()", "onMouseDoubleClick()", "onMouseEnter()", "onMouseAway()",
    "onSelectionChange()", "onTextEnter()", "onKey()", "onLostFocus()",
};

// The match is exact and case-sensitive. Callers pass a missing value that no entry holds: -1 for
// widget kinds and fx modes, where 0 is "button" or "fxNone", and 0 for alignments, where each
// entry has a bit set.
template <size_t N>
int32_t lookup(const NamedValue (&table)[N], const std::string& word, int32_t missing)
{
    for (const NamedValue& entry : table) {
        if (word == entry.word)
            return entry.value;
    }
    return missing;
}

// Gives a kind its place in the attribute masks: GUI_LISTBOX, 6, becomes 1 << 6 = 64.
constexpr uint32_t kindBit(int32_t kind)
{
    return 1u << kind;
}

// Twelve set bits, one for each kind from 0 to 11; a new kind needs a further bit here.
constexpr uint32_t kAllKinds = 0xFFF;
// These kinds must have a button, label or check box record, because the caption branch picks its
// text from those three pointers without a final null test.
constexpr uint32_t kCaptionKinds = kindBit(GUI_BUTTON) | kindBit(GUI_LABEL) | kindBit(GUI_RTF) | kindBit(GUI_GAMELOG) |
                                   kindBit(GUI_CHATBOX) | kindBit(GUI_CHATBOXSESSION) | kindBit(GUI_CHECKBOX);
// GuiCheckBoxDef has no alignment field, so its bit is taken out; GuiInputBoxDef has one and is
// added.
constexpr uint32_t kAlignKinds = (kCaptionKinds & ~kindBit(GUI_CHECKBOX)) | kindBit(GUI_INPUTBOX);

// The kinds each attribute word is allowed on.
constexpr struct {
    const char* word;
    uint32_t kinds;
} kAttributes[] = {
    {"size", kAllKinds},
    {"position", kAllKinds},
    {"gfxElements", kAllKinds},
    {"font", kAllKinds},
    {"tooltip", kAllKinds},
    {"caption", kCaptionKinds},
    {"align", kAlignKinds},
    {"onMouseClick()", kAllKinds},
    {"onMouseDoubleClick()", kAllKinds},
    {"onMouseEnter()", kAllKinds},
    {"onMouseAway()", kAllKinds},
    {"onTextEnter()", kAllKinds},
    {"onSelectionChange()", kAllKinds},
    {"onKey()", kAllKinds},
    {"onLostFocus()", kAllKinds},
    {"text", kindBit(GUI_INPUTBOX)},
    {"maxlen", kindBit(GUI_INPUTBOX)},
    {"uppercase", kindBit(GUI_INPUTBOX)},
    {"keepFocus", kindBit(GUI_INPUTBOX)},
    {"checked", kindBit(GUI_CHECKBOX)},
    {"column", kindBit(GUI_LISTBOX)},
    {"item", kindBit(GUI_LISTBOX) | kindBit(GUI_DROPDOWNLIST)},
    {"selected", kindBit(GUI_LISTBOX) | kindBit(GUI_DROPDOWNLIST)},
    {"maxheight", kindBit(GUI_DROPDOWNLIST)},
    {"selectionDisabled", kindBit(GUI_DROPDOWNLIST)},
    {"nosort", kindBit(GUI_LISTBOX)},
    {"hidecols", kindBit(GUI_LISTBOX)},
    {"autoScrollDown", kindBit(GUI_LISTBOX)},
    {"splitLines", kindBit(GUI_LISTBOX)},
    {"buffer", kindBit(GUI_LISTBOX)},
    {"controllerWidth", kindBit(GUI_SLIDER) | kindBit(GUI_LISTBOX) | kindBit(GUI_DROPDOWNLIST)},
    {"max", kindBit(GUI_SLIDER)},
    {"min", kindBit(GUI_SLIDER)},
    {"initial", kindBit(GUI_SLIDER)},
};

// Limits instead of wrapping: 40000 becomes 32767, where a plain cast would give a negative
// number.
int16_t toInt16(int32_t value)
{
    return int16_t(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

std::string withLineBreaks(std::string text)
{
    // Each written backslash and "n" shrink to one line feed, so the search goes on one character
    // later, just past it.
    for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1))
        text.replace(at, 2, "\n");
    return text;
}

int64_t countRecords(const GuiPanelDef& panel)
{
    // The panel itself counts as one: with 3 widgets and a nested panel that has 2, the result is
    // 4 + 3 = 7.
    int64_t count = 1 + int64_t(panel.widgets.size());
    for (const auto& nested : panel.panels)
        count += countRecords(*nested);
    return count;
}

bool endsWith(const std::string& text, char c)
{
    // back() is undefined on an empty string, hence the first test.
    return !text.empty() && text.back() == c;
}

}  // namespace

GuiGrammarFile::GuiGrammarFile()
{
    // The lookup creates the entry with a count of 1, so only the first colour has to be set. A
    // "color" statement with one of these names replaces the entry.
    m_colors["white"].colors[0] = 0xFFFFFFFF;
    m_colors["black"].colors[0] = 0xFF000000;
    m_colors["red"].colors[0] = 0xFFFF0000;
    m_colors["green"].colors[0] = 0xFF00FF00;
    m_colors["blue"].colors[0] = 0xFF0000FF;
    m_colors["yellow"].colors[0] = 0xFFFFFF00;
}

GuiGrammarFile::GuiGrammarFile(const char* fileName) : GuiGrammarFile()
{
    // Depth 0 lets the file use includes. The result is dropped, so a failed load shows only in
    // isLoaded().
    load(fileName, 0);
}

const GuiColorDef* GuiGrammarFile::findColor(const std::string& name) const
{
    auto found = m_colors.find(name);
    return found == m_colors.end() ? nullptr : &found->second;
}

// Only this function updates m_hasWord. Code that calls nextWord() or a request function directly
// leaves the flag as it was, so a loop that tests it must have read its word through here.
bool GuiGrammarFile::readWord()
{
    m_hasWord = nextWord();
    return m_hasWord;
}

// Never returns. parseSection() counts on that, since its cases end in raise() and would otherwise
// run on into the next case.
void GuiGrammarFile::raise(const std::string& message) const
{
    throw ParseException(wordLine(), wordColumn(), message, currentWord());
}

std::string GuiGrammarFile::requestWord(const char* what)
{
    if (!nextWord())
        raiseAtWord(std::string("End of file reached while trying to request ") + what);
    return currentWord();
}

void GuiGrammarFile::reportError(const ParseException& error)
{
    std::string file;
    int32_t fileLine = 0;
    // Error lines count in the expanded text and are mapped back to the file they came from. The
    // position is that of the last word read, so this must run before another word is fetched.
    getFileAndLine(error.line(), wordPosition(), file, fileLine);
    const ParseException mapped(fileLine, error.column(), error.message(), error.name());
    writeParseError(file.c_str(), mapped);
    // The log and the error screen name the file as "GUI\parse_error.txt" does.
    m_errorText = file + mapped.text();
    dbgLog("%s\n", m_errorText.c_str());
}

bool GuiGrammarFile::parse()
{
    m_errorText.clear();
    try {
        // parseSection() judges the current word, so one is read ahead. An empty text skips the
        // loop and gives true. After a failure, records added before the error stay in the
        // descriptor.
        readWord();
        Section section = Section::Resources;
        while (m_hasWord && section != Section::Done)
            section = parseSection(section);
        return true;
    } catch (const ParseException& error) {
        reportError(error);
        return false;
    }
}

bool GuiGrammarFile::isWidgetStart() const
{
    // Built-in kinds win over a class of the same name. A class is known only once its own
    // statement has been parsed, so it must stand before its first use.
    return lookup(kWidgetKinds, currentWord(), -1) >= 0 || m_descriptor.hasWidgetClass(currentWord());
}

bool GuiGrammarFile::isPanelStart() const
{
    return currentWord() == "panel" || m_descriptor.hasPanelClass(currentWord());
}

// Handles one statement or one change of section. On a change the word stays current for the next
// call: "font" among the resources returns Section::Fonts, and the following call parses the font.
// No case leads back to an earlier section, so a "color" after the first font raises.
GuiGrammarFile::Section GuiGrammarFile::parseSection(Section section)
{
    // This refers to the live current word, which changes as soon as a parse function reads on;
    // each case therefore returns right after such a call.
    const std::string& word = currentWord();
    switch (section) {
    case Section::Resources:
        if (word == "img" || word == "hugeimg" || word == "borderimg") {
            m_descriptor.addResource(parseResource());
            return section;
        }
        if (word == "color")
            return Section::Colors;
        if (word == "font")
            return Section::Fonts;
        if (isWidgetStart())
            return Section::WidgetClasses;
        if (isPanelStart())
            return Section::Panels;
        raise("unknown symbol found when looking for resources");
    case Section::Colors:
        if (word == "color") {
            parseColorStatement();
            return section;
        }
        if (word == "font")
            return Section::Fonts;
        if (isWidgetStart())
            return Section::WidgetClasses;
        if (isPanelStart())
            return Section::Panels;
        raise("unknown symbol found when looking for colors");
    case Section::Fonts:
        if (word == "font") {
            m_descriptor.addFont(parseFont());
            return section;
        }
        if (isWidgetStart())
            return Section::WidgetClasses;
        if (isPanelStart())
            return Section::Panels;
        raise("unknown symbol found when looking for fonts");
    case Section::WidgetClasses:
        if (isWidgetStart()) {
            m_descriptor.addWidgetClass(parseWidget());
            return section;
        }
        if (isPanelStart())
            return Section::Panels;
        // The panel class section is entered only from here, so the first "panelclass" has to
        // follow at least one widget class.
        if (word == "panelclass")
            return Section::PanelClasses;
        raise("unknown symbol found when looking for widget classes");
    case Section::PanelClasses:
        if (word == "panelclass") {
            m_descriptor.addPanelClass(parsePanel(false, 1));
            return section;
        }
        if (isPanelStart())
            return Section::Panels;
        raise("unknown symbol found when looking for panel classes");
    case Section::Panels:
        if (isPanelStart()) {
            m_descriptor.addPanel(parsePanel(false, 1));
            return section;
        }
        // A word that starts no panel ends the parse without an error, and the text after it is
        // not read.
        return Section::Done;
    case Section::Done: break;
    }
    return Section::Done;
}

std::unique_ptr<GuiResourceDef> GuiGrammarFile::parseResource()
{
    if (currentWord() != "img" && currentWord() != "hugeimg")
        raise("parseResource called with wrong token");
    auto record = std::make_unique<GuiResourceDef>();
    record->kind = currentWord() == "img" ? 0 : 1;
    record->name = requestString();
    expect("{");
    expect("file");
    record->file = requestString();
    // "tilesize" and "resdepend" are optional but must keep this order. A word that does not match
    // is pushed back, so that the next check, and finally expect("}"), can read it again.
    if (nextWord() && currentWord() == "tilesize")
        record->tileSize = requestInt(true);
    else
        unreadWord();
    if (nextWord() && currentWord() == "resdepend")
        record->resolutionDependent = true;
    else
        unreadWord();
    expect("}");
    if (record->tileSize <= 0 || record->tileSize > 4096)
        raise("tilesize out of range");
    readWord();
    return record;
}

void GuiGrammarFile::parseColorStatement()
{
    const std::string name = requestString();
    // The value is parsed into a local, so an error in it leaves the table as it was. No
    // readWord() follows, as parseColor() has already read the next word.
    GuiColorDef color;
    parseColor(color);
    m_colors[name] = color;
}

void GuiGrammarFile::parseColor(GuiColorDef& color)
{
    readWord();
    if (!currentWord().empty() && currentWord()[0] == '#') {
        color = GuiColorDef();
        color.colors[0] = requestHexColor(false);
    } else {
        const GuiColorDef* named = findColor(currentWord());
        if (!named)
            raise("undefined color id");
        color = *named;
    }
    readWord();
    // Up to three more '#' words set further corners: one '#' colour followed by two others gives
    // a count of 3. The end shows only by reading one word too far, so the word after the colour
    // is current on return and callers must not read again.
    for (int32_t slot = 1; slot < 4 && m_hasWord && currentWord()[0] == '#'; ++slot) {
        color.colors[slot] = requestHexColor(false);
        color.count = std::min(color.count + 1, 4);
        readWord();
    }
}

// Leaves the mode word itself current, unlike parseColor(), so the caller has to read on.
int32_t GuiGrammarFile::parseFx()
{
    readWord();
    const int32_t fx = lookup(kFxModes, currentWord(), -1);
    if (fx < 0)
        raise("invalid fx mode");
    return fx;
}

std::unique_ptr<GuiFontDef> GuiGrammarFile::parseFont()
{
    if (currentWord() != "font")
        raise("parseFont called with wrong token");
    auto font = std::make_unique<GuiFontDef>();
    font->name = requestString();
    expect("{");
    expect("id");
    font->id = requestInt(true);
    readWord();
    while (true) {
        // At the end of the text the word stays empty and never equals "}", so without this check
        // an unclosed font would loop forever.
        if (!m_hasWord)
            raise("end of file reached within font definition");
        if (currentWord() == "color")
            parseColor(font->color);
        if (currentWord() == "colorGreyed")
            parseColor(font->colorGreyed);
        if (currentWord() == "colorDisabled")
            parseColor(font->colorDisabled);
        if (currentWord() == "shadow")
            font->shadow = requestInt(true);
        if (currentWord() == "outline")
            font->outline = requestInt(true);
        if (currentWord() == "fx")
            font->blend = parseFx();
        if (currentWord() == "}")
            break;
        readWord();
    }
    readWord();
    return font;
}

// The sign stays in the value and the mode records how it was written: "50" gives mode 0, "50%"
// mode 1 and "-30" mode 2 with -30. "center" gives mode 3 with 0, as it has no digits.
void GuiGrammarFile::readPosition(int16_t& value, int32_t& mode, bool isPosition)
{
    const std::string word = requestWord("integer");
    const bool negative = !word.empty() && word[0] == '-';
    // The percent test comes before the sign test, or "-20%" would become mode 2. As a position it
    // gives mode 4, as a size mode 1, both with the value -20.
    if (endsWith(word, '%'))
        mode = isPosition && negative ? 4 : 1;
    else if (negative)
        mode = 2;
    else if (word == "center")
        mode = 3;
    else
        mode = 0;
    value = toInt16(leadingInt(word));
}

void GuiGrammarFile::readSize(GuiWidgetDef& record)
{
    readPosition(record.width, record.widthMode, false);
    readPosition(record.height, record.heightMode, false);
}

void GuiGrammarFile::readPlace(GuiWidgetDef& record)
{
    readPosition(record.x, record.xMode, true);
    readPosition(record.y, record.yMode, true);
}

std::unique_ptr<GuiWidgetDef> GuiGrammarFile::parseWidget()
{
    std::unique_ptr<GuiWidgetDef> record;
    bool derived = false;
    const int32_t kind = lookup(kWidgetKinds, currentWord(), -1);
    if (kind >= 0) {
        record = NewGuiWidgetDef(kind);
    } else if (m_descriptor.hasWidgetClass(currentWord())) {
        const GuiWidgetDef* base = m_descriptor.getWidgetClass(currentWord());
        if (!base)
            raise("critical error. Widget base class not found");
        // The clone carries over what the class set, so size and position may be left out below;
        // the name is replaced.
        record = base->clone();
        derived = true;
    } else {
        raise("parseWidget called with wrong token");
    }
    record->name = requestString();
    expect("{");
    bool sizeSet = false;
    bool positionSet = false;
    if (!derived) {
        expect("size");
        readSize(*record);
        expect("position");
        readPlace(*record);
        // With both flags set, a second "size" among the attributes raises, while a second
        // "position" overwrites the first.
        sizeSet = positionSet = true;
    }
    readWord();
    // The end of the text must not end the loop: parseWidgetAttribute() is called once more and
    // raises there.
    while (currentWord() != "}" || !m_hasWord)
        parseWidgetAttribute(*record, sizeSet, positionSet);
    readWord();
    return record;
}

void GuiGrammarFile::parseWidgetAttribute(GuiWidgetDef& record, bool& sizeSet, bool& positionSet)
{
    // A copy is needed, because reading the attribute's values replaces the current word while the
    // branches below still compare this one.
    const std::string word = currentWord();
    uint32_t kinds = 0;
    for (const auto& attribute : kAttributes) {
        if (word == attribute.word)
            kinds = attribute.kinds;
    }
    // No table entry has an empty mask, so 0 means the word was not found.
    if (!kinds || !m_hasWord)
        raise("unknown symbol inside widget definition\n");
    // This test also protects the casts below. The branches use their pointers without a null
    // test, because kAttributes allows a word only on kinds whose record has the field.
    if (!(kinds & kindBit(record.kind)))
        raise("invalid attribute for this type of widget");

    for (int32_t action = 0; action < ACTION_COUNT; ++action) {
        if (word == kActionWords[action]) {
            // parseAction() has already read the word after its closing brace, so the readWord()
            // at the end must be skipped.
            record.actions[action] = parseAction();
            return;
        }
    }
    auto* button = dynamic_cast<GuiButtonDef*>(&record);
    auto* label = dynamic_cast<GuiLabelDef*>(&record);
    auto* input = dynamic_cast<GuiInputBoxDef*>(&record);
    auto* check = dynamic_cast<GuiCheckBoxDef*>(&record);
    auto* slider = dynamic_cast<GuiSliderDef*>(&record);
    auto* list = dynamic_cast<GuiListBoxDef*>(&record);
    auto* drop = dynamic_cast<GuiDropDownListDef*>(&record);

    if (word == "size") {
        // Only a widget made from a class arrives here with both flags false; it may give its size
        // once, ahead of the position.
        if (positionSet)
            raise("size must be set before position");
        if (sizeSet)
            raise("size is already defined");
        readSize(record);
        sizeSet = true;
    } else if (word == "position") {
        readPlace(record);
        positionSet = true;
    } else if (word == "gfxElements") {
        parseGfxElements(record.elements);
    } else if (word == "font") {
        record.font = requestString();
    } else if (word == "tooltip") {
        record.tooltip = withLineBreaks(requestString());
    } else if (word == "caption") {
        std::string& text = button ? button->text : label ? label->text : check->text;
        text = requestString();
    } else if (word == "align") {
        int32_t& alignment = button ? button->alignment : label ? label->alignment : input->alignment;
        alignment = parseAlignment();
    } else if (word == "text") {
        input->text = requestString();
    } else if (word == "maxlen") {
        input->maxLength = requestInt(true);
    } else if (word == "uppercase") {
        input->upperCase = true;
    } else if (word == "keepFocus") {
        input->keepFocus = true;
    } else if (word == "checked") {
        check->checked = true;
    } else if (word == "column") {
        parseListColumn(*list);
    } else if (word == "item") {
        parseListItem(record);
    } else if (word == "selected") {
        // Selects the item added last: after three dropdown items the index is 3 - 1 = 2, before
        // the first it is -1. A list box takes the last item of the column that was filled last.
        if (drop)
            drop->selected = int32_t(drop->items.size()) - 1;
        else if (!list->columns.empty())
            list->selected = int32_t(list->columns[size_t(list->lastColumn)].size()) - 1;
    } else if (word == "maxheight") {
        drop->maxHeight = requestInt(true);
    } else if (word == "selectionDisabled") {
        drop->selectionDisabled = true;
    } else if (word == "nosort") {
        list->noSort = true;
    } else if (word == "hidecols") {
        list->hideColumns = true;
    } else if (word == "autoScrollDown") {
        list->autoScrollDown = true;
    } else if (word == "splitLines") {
        list->splitLines = true;
    } else if (word == "buffer") {
        list->buffer = requestInt(true);
    } else if (word == "controllerWidth") {
        int32_t& width = slider ? slider->controllerWidth : list ? list->controllerWidth : drop->controllerWidth;
        width = requestInt(true);
    } else if (word == "max") {
        slider->maximum = requestInt(true);
    } else if (word == "min") {
        slider->minimum = requestInt(true);
    } else if (word == "initial") {
        slider->initial = requestInt(true);
    }
    readWord();
}

void GuiGrammarFile::parseListColumn(GuiListBoxDef& record)
{
    if (int32_t(record.columns.size()) >= kMaxColumns)
        raise("too many list box columns");
    const std::string title = requestString();
    const std::string widthWord = requestWord("integer");
    const int32_t width = leadingInt(widthWord);
    record.columns.emplace_back();
    record.columnTitles.push_back(title);
    // The sign marks a percentage: "30%" is stored as -30, "120" as 120.
    record.columnWidths.push_back(endsWith(widthWord, '%') ? -width : width);
}

void GuiGrammarFile::parseListItem(GuiWidgetDef& record)
{
    const std::string text = requestString();
    if (auto* drop = dynamic_cast<GuiDropDownListDef*>(&record)) {
        drop->items.push_back(text);
        return;
    }
    // The reference cast throws std::bad_cast for other records; kAttributes allows "item" only on
    // list boxes and dropdown lists.
    auto& list = dynamic_cast<GuiListBoxDef&>(record);
    const int32_t itemLine = wordLine();
    int32_t column = 0;
    // The column number is optional and must stand on the line of the item text. A word on a later
    // line, or "selected", is pushed back as the next attribute, and the item goes to column 0.
    if (nextWord() && wordLine() == itemLine && currentWord() != "selected")
        column = leadingInt(currentWord());
    else
        unreadWord();
    if (column < 0 || column >= kMaxColumns)
        raise("list box column out of range");
    // Columns up to the wanted one are created empty; titles and widths come only from
    // parseListColumn(). The range check above keeps a large number from growing the list without
    // limit.
    if (size_t(column) >= list.columns.size())
        list.columns.resize(size_t(column) + 1);
    list.columns[size_t(column)].push_back(text);
    list.lastColumn = column;
}

int32_t GuiGrammarFile::parseAlignment()
{
    int32_t flags = 0;
    // Takes at most two words and pushes back the first that is no alignment: "right top" gives 4
    // | 8 = 12, and no alignment word at all gives 0.
    for (int32_t i = 0; i < 2; ++i) {
        const bool read = nextWord();
        const int32_t flag = read ? lookup(kAlignments, currentWord(), 0) : 0;
        if (!flag) {
            unreadWord();
            break;
        }
        flags |= flag;
    }
    return flags;
}

std::string GuiGrammarFile::parseAction()
{
    expect("{");
    // The script is cut from the raw text between the braces, so its spacing, quotes and comments
    // survive; the words are read only to find the matching brace.
    const int32_t start = position();
    int32_t depth = 1;
    while (true) {
        if (!nextWord())
            raiseAtWord("End of file reached while looking for symbol '}'");
        // A quoted brace belongs to the script's strings and must not change the depth.
        if (wordQuoted())
            continue;
        // For "{ a { b } }" the depth goes from 1 to 2 and back to 1 at the inner brace, and only
        // the last one ends the loop.
        if (currentWord() == "{")
            ++depth;
        else if (currentWord() == "}" && --depth == 0)
            break;
    }
    std::string action = text().substr(size_t(start), size_t(std::max(0, wordPosition() - start)));
    readWord();
    return action;
}

void GuiGrammarFile::parseGfxElements(GuiElementLists& lists)
{
    readWord();
    int32_t index = 0;
    if (!currentWord().empty() && currentWord()[0] == '@') {
        // "@2" selects list 2; without an "@" word the elements go to list 0.
        index = leadingInt(currentWord().substr(1));
        if (index < 0 || index >= kMaxStateIndex)
            raise("gfxElements state index out of range");
        expect("{");
    } else if (currentWord() != "{" || !m_hasWord) {
        raise(" '{' was expected");
    }
    // The lists only grow, so those inherited from a class or filled by an earlier block are kept.
    if (lists.size() <= size_t(index))
        lists.resize(size_t(index) + 1);
    readWord();
    while (currentWord() != "}" || !m_hasWord) {
        GuiGfxElementDef* element = nullptr;
        if (currentWord() == "rect" && m_hasWord)
            element = parseRectElement();
        else if (const GuiResourceDef* resource = m_descriptor.getResource(currentWord()))
            element = parseImageElement(*resource);
        else
            raise("unknown symbol inside gfxElements definition");
        // Elements are appended in file order, after those inherited from a class. The lists hold
        // plain pointers; m_elements owns the records and must outlive their use.
        lists[size_t(index)].push_back(element);
        readWord();
    }
}

GuiGfxElementDef* GuiGrammarFile::parseRectElement()
{
    m_elements.push_back(std::make_unique<GuiGfxElementDef>());
    // The reference stays valid when m_elements grows, because the container holds pointers and
    // the record itself does not move.
    GuiGfxElementDef& element = *m_elements.back();
    element.kind = GuiGfxElementDef::kRect;
    // 110 is "fxAutoColor" in kFxModes and stays in force when no "fx" follows.
    element.blend = 110;
    element.name = requestString();
    expect("{");
    readWord();
    // The body runs before the brace test, so an empty block raises: "}" is no attribute.
    do {
        const std::string word = currentWord();
        if (word == "size") {
            element.third[0] = requestInt(true);
            element.third[1] = requestInt(true);
        } else if (word == "color") {
            parseColor(element.color);
            // In a do loop this jumps to the condition and so skips the readWord() below;
            // parseColor() has already read the next word, which would otherwise be lost.
            continue;
        } else if (word == "filled") {
            element.flag = true;
        } else if (word == "fx") {
            element.blend = parseFx();
        } else if (word == "extents") {
            element.first[0] = requestInt(true);
            element.first[1] = requestInt(true);
            element.second[0] = requestInt(true);
            element.second[1] = requestInt(true);
        } else {
            raise("unknown symbol inside rect definition");
        }
        readWord();
    } while (currentWord() != "}" || !m_hasWord);
    return &element;
}

GuiGfxElementDef* GuiGrammarFile::parseImageElement(const GuiResourceDef& resource)
{
    if (resource.kind != 0 && resource.kind != 1)
        raise("internal parser error: wrong resource type");
    m_elements.push_back(std::make_unique<GuiGfxElementDef>());
    GuiGfxElementDef& element = *m_elements.back();
    element.kind = resource.kind == 0 ? GuiGfxElementDef::kImage : GuiGfxElementDef::kHugeImage;
    // The current word is still the resource name here; requestString() on the next line replaces
    // it with the element's own name.
    element.resourceName = currentWord();
    element.name = requestString();
    expect("{");
    readWord();
    do {
        const std::string word = currentWord();
        if (word == "color") {
            parseColor(element.color);
            continue;
        }
        if (word == "fx") {
            element.blend = parseFx();
        } else if (word == "position") {
            element.first[0] = requestInt(true);
            element.first[1] = requestInt(true);
        } else if (word == "stretch") {
            element.stretch[0] = requestFloat();
            element.stretch[1] = requestFloat();
        } else if (word == "movement") {
            element.third[0] = requestInt(true);
            element.third[1] = requestInt(true);
        } else if (word == "repeat") {
            if (element.kind == GuiGfxElementDef::kImage)
                raise("attribute is only valid for 'hugeimg' resources");
            element.flag = true;
        } else {
            raise("unknown symbol inside image/hugeimage/border definition");
        }
        readWord();
    } while (currentWord() != "}" || !m_hasWord);
    return &element;
}

std::unique_ptr<GuiPanelDef> GuiGrammarFile::parsePanel(bool enclosed, int32_t depth)
{
    // Bounds the recursion through nested panels; the outermost panel has depth 1.
    if (depth > kMaxPanelDepth)
        raise("panels nested too deeply");
    auto record = std::make_unique<GuiPanelDef>();
    bool derived = false;
    if (currentWord() == "panel" || currentWord() == "panelclass") {
        record->name = requestString();
    } else {
        if (currentWord().empty() || !m_descriptor.hasPanelClass(currentWord()))
            raise("parsePanel called with wrong token");
        const GuiPanelDef* base = m_descriptor.getPanelClass(currentWord());
        if (!base)
            raise("internal parse error : GuiGrammarFile");
        // The sum runs over all class copies, not just this one, and is tested before copying.
        // Classes that contain copies of other classes multiply quickly: ten levels that each use
        // the one below twice reach 1024 copies of the lowest.
        m_copiedRecords += countRecords(*base);
        if (m_copiedRecords > kMaxCopiedRecords)
            raise("too many widgets made from panel classes");
        record = std::make_unique<GuiPanelDef>(*base);
        record->nested = true;
        derived = true;
        record->name = requestString();
    }
    if (enclosed)
        record->nested = true;
    expect("{");
    if (!derived) {
        expect("size");
        readSize(*record);
        expect("position");
        readPlace(*record);
        readWord();
    } else {
        readWord();
        // For a panel made from a class both are optional and keep the class values when absent.
        // They must come first and in this order, since the loop below does not know the words.
        if (currentWord() == "size") {
            readSize(*record);
            readWord();
        }
        if (currentWord() == "position") {
            readPlace(*record);
            readWord();
        }
    }
    while (currentWord() != "}" || !m_hasWord) {
        if (currentWord() == "gfxElements" && m_hasWord) {
            parseGfxElements(record->elements);
            // parseGfxElements() stops on its closing brace, so the next word is read here;
            // parseWidget() and parsePanel() have already moved past theirs.
            readWord();
        } else if (m_hasWord && isWidgetStart()) {
            record->widgets.push_back(parseWidget());
        } else if (m_hasWord && isPanelStart()) {
            record->panels.push_back(parsePanel(true, depth + 1));
        } else {
            raise("unknown symbol inside panel definition");
        }
    }
    readWord();
    return record;
}

}  // namespace zq
