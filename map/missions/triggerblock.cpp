// CTriggerBlock: the script calls of trigger and action editor blocks.
#include "map/missions/triggerblock.h"

#include <cctype>

namespace zq {

namespace {

// Builds script text from the items of one editor block. Each generator first runs checked(),
// which resets the shared m_error and tests item 0 and the result variable; on failure the text
// stays empty. The call generators then join three pieces: the prefixed function name, a mode head
// and the argument list. An item picked out by dummyItem() appears in the argument list as a
// numbered variable and in the fill lines under the same number, so both loops must index alike.
std::string dummyName(size_t index)
{
    return "g_iDummies" + std::to_string(index);
}

// "<function> (<mode>, <word>, <a>, <b>[, <arguments>])".
std::string call(const std::string& function, const std::string& head, const std::string& arguments)
{
    return function + " (" + head + (arguments.empty() ? "" : ", " + arguments) + ")";
}

}  // namespace

bool isScriptIdentifier(const std::string& text)
{
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    for (const char c : text) {
        // The character functions need a value that fits unsigned char; a plain char may be
        // negative. The 0x80 test then keeps out letters that only a locale would accept.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || !(std::isalnum(u) || c == '_'))
            return false;
    }
    return true;
}

void CTriggerBlock::clear()
{
    items.clear();
    resultVariable.reset();
}

void CTriggerBlock::setItem(int32_t index, const std::string& text)
{
    if (index < 0)
        return;
    if (items.size() <= size_t(index))
        items.resize(size_t(index) + 1);
    items[size_t(index)] = text;
}

void CTriggerBlock::setResultVariable(const char* text)
{
    if (text && *text)
        resultVariable = text;
    else
        resultVariable.reset();
}

bool CTriggerBlock::checked() const
{
    // Cleared first, so an unknown kind later gives an empty name with an empty error.
    m_error.clear();
    if (items.empty() || !isScriptIdentifier(items[0]))
        m_error = "trigger block: the block name (item 0) \"" + (items.empty() ? std::string() : items[0]) +
                  "\" is no identifier";
    else if (resultVariable && !isScriptIdentifier(*resultVariable))
        m_error = "trigger block: the result variable \"" + *resultVariable + "\" is no identifier";
    return m_error.empty();
}

bool CTriggerBlock::dummyItem(const std::string& item)
{
    // "(1,2)" qualifies; "(A|B)" does not and stays in the argument list as written.
    return !item.empty() && item[0] == '(' && item.find('|') == std::string::npos;
}

std::string CTriggerBlock::getFunctionName() const
{
    if (!checked())
        return {};
    if (kind == TRIGGERBLOCK_TRIGGER)
        return "trg_" + items[0];
    if (kind == TRIGGERBLOCK_ACTION)
        return "act_" + items[0];
    return {};
}

std::string CTriggerBlock::getArgumentList() const
{
    if (!checked())
        return {};
    std::string list;
    for (size_t i = 1; i < items.size(); ++i) {
        if (i > 1)
            list += ",";
        // Items {"x", "(1,2)", "5"} give "g_iDummies1,5". The number is the item's index, which
        // getDummyFills() repeats.
        list += dummyItem(items[i]) ? dummyName(i) : items[i];
    }
    return list;
}

std::string CTriggerBlock::getDummyFills() const
{
    if (!checked())
        return {};
    std::string fills;
    for (size_t i = 1; i < items.size(); ++i) {
        if (dummyItem(items[i]))
            fills += dummyName(i) + ".fill " + items[i] + ";\n";
    }
    return fills;
}

std::string CTriggerBlock::getProcessCall() const
{
    // An empty name covers both a failed check and an unknown kind, so one test is enough here.
    const std::string function = getFunctionName();
    if (function.empty())
        return {};
    const std::string arguments = getArgumentList();
    // The fills come first because the call reads the variables they set. With the items above a
    // trigger gives "g_iDummies1.fill (1,2);", a line break, then "trg_x (TM_PROCESS, 0, g_iDummy,
    // iFired, g_iDummies1,5)".
    if (kind == TRIGGERBLOCK_TRIGGER)
        return getDummyFills() + call(function, "TM_PROCESS, 0, g_iDummy, iFired", arguments);
    const std::string result = resultVariable ? *resultVariable : "g_iDummy";
    return getDummyFills() + call(function, "TM_PROCESS, 0, " + result + ", g_iDummy", arguments);
}

std::string CTriggerBlock::getEditCall(int32_t index) const
{
    const std::string function = getFunctionName();
    if (function.empty())
        return {};
    return call(function, "TM_EDIT, " + std::to_string(index) + ", g_iDummy, g_iDummy", getArgumentList());
}

std::string CTriggerBlock::getViewCall() const
{
    const std::string function = getFunctionName();
    if (function.empty())
        return {};
    return call(function, "TM_VIEW, 0, g_iDummy, g_iDummy", getArgumentList());
}

std::string CTriggerBlock::getInfoCall() const
{
    const std::string function = getFunctionName();
    if (function.empty())
        return {};
    return "i_" + function + " ()";
}

}  // namespace zq
