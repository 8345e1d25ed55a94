// pickobject::, pickObject::display, rgba, rgba_fade, the callback texts and the editor's
// functions. The pick functions act on the last query of the pick list, the current one; with an
// empty list they answer 0 and change nothing.
#include "scriptif/gamefunctions/pickfunctions.h"

#include "commands/gameshell.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "scriptif/support/pickobjects.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "zqgen_lib/colour/argb.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"
#include "zqscript_lib/values/scriptvarstring.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace zq {

namespace {

// Lets scripts open, query and close map picks, draw a pick shape for one frame, build and blend
// colours, and leave texts for callbacks. A script name is looked up in the table near the end,
// and the handler found there first runs the common prologue and goes on only if its state is
// positive. The pick handlers share one list, of which the newest entry is the one they work on,
// so a script has to add a query before it can read anything useful from it. The two callback
// texts live in function statics that other code reaches through their accessors.
enum PickKind : int32_t { kPickPos = 1, kPickRange = 2, kPickRect = 3, kPickLine = 4, kPickOpsId = 5 };

int32_t argument(CScriptLine* call, int32_t index)
{
    return call->getParam(index)->getValue();
}

// Takes the parameter as it was written, so a script may pass 1 as well as 1.0: an integer is
// converted to float, while a float is read directly and keeps its fraction.
float floatArgument(CScriptLine* call, int32_t index)
{
    CScriptParam* param = call->getParam(index);
    return param->isFloat() ? param->getFloatValue() : float(param->getValue());
}

// A new query of the kind (1 to 5); null for other kinds.
std::unique_ptr<CPickObject> makeQuery(int32_t kind)
{
    switch (kind) {
    case kPickPos:
        return std::make_unique<CPickObjectPos>();
    case kPickRange:
        return std::make_unique<CPickObjectRange>();
    case kPickRect:
        return std::make_unique<CPickObjectRect>();
    case kPickLine:
        return std::make_unique<CPickObjectLine>();
    case kPickOpsId:
        return std::make_unique<CPickObjectOpsId>();
    default:
        return nullptr;
    }
}

// The list owns the query, so the pointer is only good until that query is removed. Queries behave
// like a stack: after adding kind 1 and then kind 2, the readers see kind 2, and one remove brings
// kind 1 back.
CPickObject* currentQuery()
{
    CPickObjects& list = pickObjects();
    return list.count() > 0 ? list.at(list.count() - 1) : nullptr;
}

bool cmdAdd(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sType)", {"value"}, script, call, op);
    // The same exit is used by every handler here: state 0 ends the call as a success without
    // doing the work, a negative state ends it as a failure. The parameters must not be read
    // before this test.
    if (state <= 0)
        return state == 0;
    // An unknown kind gives null and adds nothing, yet the script still gets 0, so the result
    // doesn't tell whether a query was opened. Ownership passes to the list with the move.
    if (std::unique_ptr<CPickObject> query = makeQuery(argument(call, 0)))
        pickObjects().add(std::move(query));
    call->setResult(0);
    return true;
}

bool cmdRemove(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    // The pointer is used for nothing but naming the entry to remove, and must not be touched
    // afterwards.
    if (const CPickObject* query = currentQuery())
        pickObjects().remove(query);
    call->setResult(0);
    return true;
}

// A reader of the current query; 0 with an empty list.
template <typename Fn>
bool readQuery(CScript* script, CScriptLine* call, int16_t op, Fn&& read)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    const CPickObject* query = currentQuery();
    // The answer 0 is ambiguous: it can be a real coordinate or an unfinished state as well as an
    // empty list.
    call->setResult(query ? read(*query) : 0);
    return true;
}

bool cmdFinished(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return readQuery(script, call, op, [](const CPickObject& q) { return q.isFinished() ? 1 : 0; });
}

bool cmdGetX(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return readQuery(script, call, op, [](const CPickObject& q) { return int32_t(q.x); });
}

bool cmdGetY(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return readQuery(script, call, op, [](const CPickObject& q) { return int32_t(q.y); });
}

bool cmdGetX2(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return readQuery(script, call, op, [](const CPickObject& q) { return int32_t(q.x2); });
}

bool cmdGetY2(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return readQuery(script, call, op, [](const CPickObject& q) { return int32_t(q.y2); });
}

bool cmdGetRadius(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return readQuery(script, call, op, [](const CPickObject& q) { return int32_t(q.radius); });
}

// The text goes back through the string& parameter and not through the result, which is 0 in
// either case. Without a current query, or when the parameter doesn't refer to a string variable,
// the cast or the test fails and the variable keeps its old text.
bool cmdGetString(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {"string&"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const CPickObject* query = currentQuery();
    auto* variable = dynamic_cast<CScriptVarString*>(scriptParamVar(call->getParam(0)));
    if (query && variable)
        variable->setText(query->getString().c_str());
    call->setResult(0);
    return true;
}

bool cmdSetGrid(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sGridSize)", {"value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // The size is narrowed to 16 bits, so values have to stay within -32768 to 32767.
    pickObjects().gridSize = int16_t(argument(call, 0));
    call->setResult(0);
    return true;
}

bool cmdShowGrid(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(bShow)", {"value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    pickObjects().gridShown = argument(call, 0) != 0 ? 1 : 0;
    call->setResult(0);
    return true;
}

bool cmdSetColor(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(lColor)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // Writes through the returned reference, so the colour is one shared setting and not part of a
    // query. The cast keeps the bit pattern, which matters because a colour with a high alpha
    // arrives as a negative integer.
    pickColor() = uint32_t(argument(call, 0));
    call->setResult(0);
    return true;
}

// (sType,[sOpsId | [x,y, [radius | x2,y2]]]): a finished query of the kind drawn once at the
// given place, over the map as the view shows it, while the frame is drawn; the pick list stays
// as it is.
bool cmdDisplay(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sType,[sOpsId | [x,y, [radius | x2,y2]]])",
                                            {"*,*", "*,*,*,*", "*,*,*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // Set before the work so that the early return below also answers 0.
    call->setResult(0);
    std::vector<int32_t> arguments;
    // Copied into plain integers so that pickQueryToShow depends on the values and their number
    // alone, not on a script line. The prologue's patterns list 2, 4 or 5 parameters.
    for (int32_t i = 0; i < call->getParamCount(); ++i)
        arguments.push_back(argument(call, i));
    std::unique_ptr<CPickObject> query = pickQueryToShow(arguments);
    // Outside a frame's drawing there is nothing to draw on (a dedicated server has no device).
    if (!query || !g_gfxEngine.isRecording())
        return true;
    const GameView view = gameShell().view();
    // The query belongs to this call and is destroyed on return, so a script that wants the shape
    // to stay visible has to call this again for each frame.
    query->display(g_gfxEngine, {view.left, view.top, view.width, view.height});
    return true;
}

bool cmdRgba(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(r,g,b,a)", {"*,*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // Packs the channels as ARGB although the script gives alpha last. For example (255,128,0,255)
    // becomes 0xFFFF8000, which the script sees as -32768. The shifted values are joined without
    // masking, so each channel has to be within 0 to 255.
    const uint32_t colour = (uint32_t(argument(call, 3)) << 24) | (uint32_t(argument(call, 0)) << 16) |
                            (uint32_t(argument(call, 1)) << 8) | uint32_t(argument(call, 2));
    call->setResult(int32_t(colour));
    return true;
}

// (rgba1,rgba2,fFactor): per channel fFactor x rgba1 + (1 - fFactor) x rgba2.
bool cmdRgbaFade(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(rgba1,rgba2,fFactor)", {"*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const uint32_t first = uint32_t(argument(call, 0));
    const uint32_t second = uint32_t(argument(call, 1));
    // The colours are passed in swapped order so that the factor weighs rgba1. With a factor of
    // 0.25, a channel of 200 in rgba1 and 100 in rgba2 gives 50 + 75 = 125.
    call->setResult(int32_t(blendARGB(second, first, floatArgument(call, 2))));
    return true;
}

// The editor's functions: accepted, nothing happens in the game.
bool editorOnly(CScript* script, CScriptLine* call, int16_t op, const char* help,
                std::initializer_list<const char*> types)
{
    const int state = scriptCommandPrologue(help, types, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(0);
    return true;
}

bool cmdPickList(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return editorOnly(script, call, op, "(string[,string ...])", {});
}

bool cmdEditorText(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return editorOnly(script, call, op, "(string)", {"string"});
}

bool cmdEditorSetPB(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return editorOnly(script, call, op, "(sNo, string)", {"*,string"});
}

// Stores the parameter's text in the string the caller hands over by reference, replacing the
// previous one. On success it answers 1, unlike the pick functions that answer 0. If the prologue
// stops the call, the old text stays.
bool setCallbackText(CScript* script, CScriptLine* call, int16_t op, const char* help, std::string& text)
{
    const int state = scriptCommandPrologue(help, {"string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    text = scriptParamText(call->getParam(0));
    call->setResult(1);
    return true;
}

bool cmdSetForOpsIdHover(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return setCallbackText(script, call, op, "(strCbScript)", opsIdHoverCallback());
}

bool cmdSetResult(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return setCallbackText(script, call, op, "(strResult)", scriptCallbackResult());
}

// Binds script names to handlers, and several names may share one, as the pick_ entries do. A new
// handler can't be reached from a script until it has a row here.
constexpr ScriptFunctionEntry kFunctions[] = {
    {"pickobject::add", cmdAdd},
    {"pickobject::remove", cmdRemove},
    {"pickobject::finished", cmdFinished},
    {"pickobject::getX", cmdGetX},
    {"pickobject::getY", cmdGetY},
    {"pickobject::getX2", cmdGetX2},
    {"pickobject::getY2", cmdGetY2},
    {"pickobject::getRadius", cmdGetRadius},
    {"pickobject::getstring", cmdGetString},
    {"pickobject::setGrid", cmdSetGrid},
    {"pickobject::showGrid", cmdShowGrid},
    {"pickobject::setColor", cmdSetColor},
    {"pickObject::display", cmdDisplay},
    {"rgba", cmdRgba},
    {"rgba_fade", cmdRgbaFade},
    {"pick_combostring", cmdPickList},
    {"pick_combovalue", cmdPickList},
    {"pick_listbox", cmdPickList},
    {"pick_listbox_or", cmdPickList},
    {"editor::setStatus", cmdEditorText},
    {"editor::returnTriggerParams", cmdEditorText},
    {"editor::setPB", cmdEditorSetPB},
    {"cb_setForOpsIdHover", cmdSetForOpsIdHover},
    {"cb_setResult", cmdSetResult},
};

}  // namespace

// Builds a query that looks finished without the user having picked anything. The number of
// arguments, not the kind, decides how the coordinates are read, so {2, 100, 50, 30} gives a range
// query at 100,50 with radius 30, and {3, 10, 20, 60, 80} a rectangle from 10,20 to 60,80. Returns
// null for no arguments or an unknown kind; the caller owns the result.
std::unique_ptr<CPickObject> pickQueryToShow(std::span<const int32_t> arguments)
{
    if (arguments.empty())
        return nullptr;
    const int32_t kind = arguments[0];
    std::unique_ptr<CPickObject> query = makeQuery(kind);
    if (!query)
        return nullptr;
    // Position and ops id queries get state 1, while range, rectangle and line, which need a
    // second point or a radius, get state 2.
    query->state = kind == kPickPos || kind == kPickOpsId ? 1 : 2;
    // The static_cast is valid only because makeQuery creates a CPickObjectOpsId for exactly this
    // kind; keep the two in step. With a single argument the opsId keeps its initial value.
    if (kind == kPickOpsId && arguments.size() >= 2)
        static_cast<CPickObjectOpsId*>(query.get())->opsId = arguments[1];
    // Any other count, such as the two arguments of an ops id query, leaves the coordinates as the
    // constructor set them. Values are cut to 16 bits.
    if (arguments.size() == 4) {
        query->x = int16_t(arguments[1]);
        query->y = int16_t(arguments[2]);
        query->radius = int16_t(arguments[3]);
    } else if (arguments.size() == 5) {
        query->x = int16_t(arguments[1]);
        query->y = int16_t(arguments[2]);
        query->x2 = int16_t(arguments[3]);
        query->y2 = int16_t(arguments[4]);
    }
    return query;
}

ScriptCommandCallback PickFunction(const char* name)
{
    return findScriptFunction(kFunctions, name);
}

// Returns a reference to the one stored text, which cb_setResult overwrites. It reads "0" until a
// script first sets it, and then keeps the last value, as nothing here resets it between
// callbacks; a caller that needs a fresh answer has to assign it first.
std::string& scriptCallbackResult()
{
    static std::string text = "0";
    return text;
}

// Holds the script text given to cb_setForOpsIdHover, and is empty until that is called. The
// static is created on first use and lasts for the whole program, so the reference stays valid.
std::string& opsIdHoverCallback()
{
    static std::string text;
    return text;
}

}  // namespace zq
