// idb::, tdb::, tdb_misc:: and tdb_feed::getNextTip. Rows, columns and value indexes are used as
// given; one that is none answers 0, 0.0 or no text and changes nothing.
#include "scriptif/gamefunctions/databasefunctions.h"

#include "commands/gameshell.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "zqgen_lib/geometry/saturate.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/textitemdb.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"
#include "zqscript_lib/values/scripthandles.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace zq {

namespace {

constexpr const char* kSettingsSection = "General";
constexpr const char* kNextTipKey = "nextTip";
constexpr const char* kFeedLanguageRow = "en";
// Tip n of the feed row is read from this column plus n, so pick 2 reads column 12. Counting and
// reading both start here and have to stay in step.
constexpr int16_t kFirstTipColumn = 10;

// Does not check the index. Callers ask only for positions that their prologue patterns list, or
// look at the parameter count first as valueIndex does.
int32_t argument(CScriptLine* call, int32_t index)
{
    return call->getParam(index)->getValue();
}

// A number that addresses a row, column or value (16 bits); false for others, which would wrap
// onto another one.
bool isIndex(int32_t value)
{
    // The limit is 32767 because callers cast to int16_t afterwards: 65536 would become 0 and
    // address the first row instead of none.
    return value >= 0 && value <= INT16_MAX;
}

// The cell (row, column) of the call's first two arguments; null when there is none.
CIDbCell* cellOf(const CItemDb& db, CScriptLine* call)
{
    const int32_t row = argument(call, 0);
    const int32_t column = argument(call, 1);
    // Both numbers are tested before either cast. The cell comes back non-const even from a const
    // database, which lets the set functions write through the same lookup the readers use.
    return isIndex(row) && isIndex(column) ? db.getCell(int16_t(row), int16_t(column)) : nullptr;
}

// The optional third argument, the value index (0 without).
int32_t valueIndex(CScriptLine* call)
{
    // The reading commands accept two or three arguments, so the count decides whether there is a
    // third one to read.
    return call->getParamCount() >= 3 ? argument(call, 2) : 0;
}

// The texts the text functions answer, each valid until its function runs again. The handle table
// is made first, so that it outlives them.
CScriptResultText& resultText(int32_t slot)
{
    scriptHandles();
    // One text per slot, shared by all calls: a second tdb::getString replaces the text of the
    // first, but leaves the one idb::getItemName answered.
    static CScriptResultText texts[4];
    return texts[slot];
}

// The values index the array in resultText, so a further slot needs a larger array there.
enum TextSlot : int32_t { kItemNameText = 0, kTdbText = 1, kMiscText = 2, kTipText = 3 };

// ---- item database ----

bool cmdIdbGetLong(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    // A state of 0 ends the command with true and a negative one with false; the arguments are
    // read only when it is positive. The other commands follow the same pattern.
    const int state = scriptCommandPrologue("(sGroup,sProperty[,sSubValue=0])", {"*,*", "*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const CIDbCell* cell = cellOf(g_itemDb, call);
    const int32_t n = valueIndex(call);
    // The cell is tested first, so a missing cell is never asked for a value; an index such as
    // 40000 answers 0 without reaching the cast.
    call->setResult(cell && isIndex(n) ? cell->getLong(int16_t(n)) : 0);
    return true;
}

bool cmdIdbGetFloat(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sGroup,sProperty[,sSubValue=0])", {"*,*", "*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const CIDbCell* cell = cellOf(g_itemDb, call);
    const int32_t n = valueIndex(call);
    call->setFloatResult(cell && isIndex(n) ? cell->getFloat(int16_t(n)) : 0.0f);
    return true;
}

// Shared by the three databases; the help text is a parameter because the item database calls its
// first argument sGroup and the text databases call it sItem.
bool valueCount(const CItemDb& db, CScript* script, CScriptLine* call, int16_t op, const char* help)
{
    const int state = scriptCommandPrologue(help, {"*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const CIDbCell* cell = cellOf(db, call);
    call->setResult(cell ? cell->getCount() : 0);
    return true;
}

bool cmdIdbGetValueCnt(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return valueCount(g_itemDb, script, call, op, "(sGroup,sProperty)");
}

bool cmdIdbContainsValue(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sGroup,sProperty,iValue)", {"*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t row = argument(call, 0);
    const int32_t column = argument(call, 1);
    // The search goes through the database and not through cellOf, so the row and column are
    // checked here. findLong answers a position, where 0 is already a hit, hence the comparison
    // with >= 0. The value searched for may use all 32 bits.
    const bool found = isIndex(row) && isIndex(column) &&
                       g_itemDb.findLong(int16_t(row), int16_t(column), argument(call, 2)) >= 0;
    call->setResult(found ? 1 : 0);
    return true;
}

bool itemCount(const CItemDb& db, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    // Counts the slots of the table. A slot can be null, as the test in cmdIdbGetItemName allows
    // for, so a row below this count need not hold an item.
    call->setResult(int32_t(db.items.size()));
    return true;
}

bool cmdIdbGetItemCnt(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return itemCount(g_itemDb, script, call, op);
}

bool cmdIdbGetItemName(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t row = argument(call, 0);
    CScriptResultText& text = resultText(kItemNameText);
    // The sign is tested before the cast, since a negative row would turn into a huge size_t.
    // Names are kept in a separate list, so its length is checked as well as that of the items.
    if (row >= 0 && size_t(row) < g_itemDb.items.size() && g_itemDb.items[size_t(row)] &&
        size_t(row) < g_itemDb.itemNames.size()) {
        // An item whose name is null answers an empty text, which differs from the "none" answered
        // for a row without an item.
        const char* name = g_itemDb.itemNames[size_t(row)].c_str();
        call->setResult(text.set(name ? name : ""));
    } else
        call->setResult(text.setNone());
    return true;
}

// Value 0 of an integer or float cell := the argument converted to the cell's kind, the old value
// noted for the next level start first. Cells of other kinds stay as they are.
void setCellValue(CIDbCell* cell, CScriptParam* value)
{
    if (!cell)
        return;
    // The argument's own kind decides the conversion, not the command called: 2.5 given to
    // idb::setLong is stored as 2.5 in a float cell.
    const bool isFloat = value->isFloat();
    if (auto* whole = dynamic_cast<CIDbCellLong*>(cell)) {
        // Noted inside each branch, so a cell of another kind leaves no note, and before the
        // assignment, which would otherwise have the new value noted as the old one.
        idbBackupCellValue(cell);
        whole->value = isFloat ? truncateToLong(double(value->getFloatValue())) : value->getValue();
    } else if (auto* real = dynamic_cast<CIDbCellFloat*>(cell)) {
        idbBackupCellValue(cell);
        // A float holds whole numbers exactly only up to 16777216; 16777217 is stored as 16777216.
        real->value = isFloat ? value->getFloatValue() : float(value->getValue());
    }
}

bool setValue(CScript* script, CScriptLine* call, int16_t op, const char* help)
{
    const int state = scriptCommandPrologue(help, {"*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // The parameter is passed whole, not as a number, so that setCellValue can see whether it is a
    // float. A null cell is dealt with there.
    setCellValue(cellOf(g_itemDb, call), call->getParam(2));
    // The answer is 0 whether or not a cell was changed.
    call->setResult(0);
    return true;
}

bool cmdIdbSetLong(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return setValue(script, call, op, "(sGroup,sProperty, lValue)");
}

bool cmdIdbSetFloat(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return setValue(script, call, op, "(sGroup,sProperty, fValue)");
}

bool setSubCellValue(CScript* script, CScriptLine* call, int16_t op, const char* help)
{
    const int state = scriptCommandPrologue(help, {"*,*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // Set before the checks, so that the early return answers 0 too.
    call->setResult(0);
    const CIDbCell* cell = cellOf(g_itemDb, call);
    const int32_t index = argument(call, 2);
    if (!cell || !cell->isMultiValue() || !isIndex(index))
        return true;
    // With the arguments (3, 5, 1, 40), value 1 of cell (3, 5) is itself a cell and receives 40.
    // The old value is noted for that inner cell, not for the outer one.
    setCellValue(cell->getCell(int16_t(index)), call->getParam(3));
    return true;
}

bool cmdIdbSetSubCellLong(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return setSubCellValue(script, call, op, "(sGroup,sProperty,sSubVal1, lValue)");
}

bool cmdIdbSetSubCellFloat(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return setSubCellValue(script, call, op, "(sGroup,sProperty,sSubVal1, fValue)");
}

// ---- text databases ----

bool textOf(const CItemDb& db, TextSlot slot, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sItem,sProperty[,sSubValue=0])", {"*,*", "*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const CIDbCell* cell = cellOf(db, call);
    const int32_t n = valueIndex(call);
    // Null stands for a missing cell, a bad index or a cell without a text, and all three answer
    // "none"; an empty text is passed on as a text.
    const char* text = cell && isIndex(n) ? cell->getString(int16_t(n)) : nullptr;
    call->setResult(text ? resultText(slot).set(text) : resultText(slot).setNone());
    return true;
}

bool cmdTdbGetString(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return textOf(g_tdb, kTdbText, script, call, op);
}

bool cmdTdbGetValueCnt(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return valueCount(g_tdb, script, call, op, "(sItem,sProperty)");
}

bool cmdTdbGetItemCnt(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return itemCount(g_tdb, script, call, op);
}

bool cmdMiscGetString(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return textOf(g_tdbMisc, kMiscText, script, call, op);
}

bool cmdMiscGetValueCnt(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return valueCount(g_tdbMisc, script, call, op, "(sItem,sProperty)");
}

bool cmdMiscGetItemCnt(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return itemCount(g_tdbMisc, script, call, op);
}

// The number of tips of the feed texts, counted on first use: the non-empty texts of the row "en"
// from column 10 on, up to the first empty one.
int32_t& tipCount()
{
    // -1 means not counted yet; 0 is a finished count that found no tips and is not repeated.
    static int32_t count = -1;
    return count;
}

// (): the tips in turn, the counter kept in the settings as "nextTip" of section "General".
bool cmdGetNextTip(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    IGameShell& shell = gameShell();
    const std::string stored = shell.readSetting(kSettingsSection, kNextTipKey);
    // A missing or non-numeric setting reads as 0, which picks the first tip.
    const int32_t next = int32_t(std::strtol(stored.c_str(), nullptr, 10));
    // Added in 64 bits because 2147483647 + 1 would overflow an int32_t; the stored counter then
    // starts again at 0.
    const int64_t following = int64_t(next) + 1;
    shell.writeSetting(kSettingsSection, kNextTipKey, std::to_string(following > INT32_MAX ? 0 : following).c_str());
    int32_t& count = tipCount();
    if (count == -1) {
        // textDbGetText is given only a column and a value, so the row has to be looked up before
        // the loop.
        textDbFindText(kFeedLanguageRow);
        count = 0;
        // The column is 32 bits wide so that it can pass 32767 and end the loop; an int16_t never
        // could.
        for (int32_t column = kFirstTipColumn; column <= INT16_MAX; ++column) {
            const char* tip = textDbGetText(int16_t(column), 0);
            if (!tip || !*tip)
                break;
            ++count;
        }
    }
    CScriptResultText& text = resultText(kTipText);
    // Leaves before the remainder below, which would divide by zero.
    if (count <= 0) {
        call->setResult(text.set(""));
        return true;
    }
    // A counter below 0 (a hand-edited settings file) still picks a tip.
    const int32_t pick = ((next % count) + count) % count;
    // With 5 tips, counter 7 gives pick 2 and column 12; counter -1 gives (-1 + 5) % 5 = 4 and
    // column 14. The pick stays below the count, so the column is one the loop has visited and the
    // cast loses nothing.
    call->setResult(text.set(textDbGetText(int16_t(kFirstTipColumn + pick), 0)));
    return true;
}

// The commands are local to this unnamed namespace, so a script reaches one only through its entry
// here.
constexpr ScriptFunctionEntry kFunctions[] = {
    {"idb::getLong", cmdIdbGetLong},
    {"idb::getFloat", cmdIdbGetFloat},
    {"idb::getValueCnt", cmdIdbGetValueCnt},
    {"idb::containsValue", cmdIdbContainsValue},
    {"idb::getItemCnt", cmdIdbGetItemCnt},
    {"idb::getItemName", cmdIdbGetItemName},
    {"idb::setLong", cmdIdbSetLong},
    {"idb::setFloat", cmdIdbSetFloat},
    {"idb::setSubCellLong", cmdIdbSetSubCellLong},
    {"idb::setSubCellFloat", cmdIdbSetSubCellFloat},
    {"tdb::getString", cmdTdbGetString},
    {"tdb::getValueCnt", cmdTdbGetValueCnt},
    {"tdb::getItemCnt", cmdTdbGetItemCnt},
    {"tdb_misc::getString", cmdMiscGetString},
    {"tdb_misc::getValueCnt", cmdMiscGetValueCnt},
    {"tdb_misc::getItemCnt", cmdMiscGetItemCnt},
    {"tdb_feed::getNextTip", cmdGetNextTip},
};

}  // namespace

ScriptCommandCallback DatabaseFunction(const char* name)
{
    return findScriptFunction(kFunctions, name);
}

}  // namespace zq
