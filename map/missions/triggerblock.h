#pragma once
// CTriggerBlock: one block of a visual trigger or action editor turned into a line of script text:
// a call of the block's script function with the editing mode, its arguments and the variables
// that receive its results. The running game creates none.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zq {

enum : int16_t {
    TRIGGERBLOCK_TRIGGER = 1,
    TRIGGERBLOCK_ACTION = 2,
};

class CTriggerBlock {
public:
    CTriggerBlock() = default;
    virtual ~CTriggerBlock() = default;
    CTriggerBlock(const CTriggerBlock&) = default;
    CTriggerBlock& operator=(const CTriggerBlock&) = default;

    // Frees every item and the result variable.
    void clear();
    // Grows the items with empty ones up to index and replaces that one; a negative index is
    // ignored.
    void setItem(int32_t index, const std::string& text);
    // Null (or an empty text) for none.
    void setResultVariable(const char* text);

    // The generators. The block's name (item 0) and its result variable must be identifiers
    // (letters, digits and '_', no leading digit): otherwise each gives the empty text and error()
    // names the item. Arguments pass as written.
    // "trg_<name>" for a trigger, "act_<name>" for an action, else empty.
    std::string getFunctionName() const;
    // Items 1 and up joined by ","; an item beginning with "(" without "|" is "g_iDummies<index>".
    std::string getArgumentList() const;
    // "g_iDummies<index>.fill <item>;\n" for each item the argument list replaced.
    std::string getDummyFills() const;
    std::string getProcessCall() const;
    std::string getEditCall(int32_t index) const;
    std::string getViewCall() const;
    std::string getInfoCall() const;
    // Why the last generator gave the empty text for a bad item; empty otherwise.
    const std::string& error() const { return m_error; }

    int16_t kind = TRIGGERBLOCK_TRIGGER;
    uint8_t flag = 0;
    std::optional<std::string> resultVariable;
    std::vector<std::string> items;
    int16_t further = 0;

private:
    // True when the name and the result variable may go into script text; else sets the error.
    bool checked() const;
    static bool dummyItem(const std::string& item);

    mutable std::string m_error;
};

// Letters, digits and '_', not empty, no leading digit.
bool isScriptIdentifier(const std::string& text);

}  // namespace zq
