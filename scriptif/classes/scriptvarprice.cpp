// The script class "price": members, saved form and methods over the game's _PRICE.
#include "scriptif/classes/scriptvarprice.h"

#include "scriptif/support/scriptfunctiontable.h"
#include "scriptif/support/scripthandlekinds.h"
#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

namespace zq {

// Backs a script price made of four float amounts. The variable passes between scripts as a handle
// of the price kind, while member() and membersInit share one index order for reaching and naming
// the amounts. The methods run through runOnPrice, which deals with the prologue and the receiver
// check and then hands the receiver's amounts to a small function; isGE just compares them, the
// others change them in place.
CScriptVarPrice::CScriptVarPrice() : CScriptVarFloatMembers(kHandleKindPrice) {}

bool CScriptVarPrice::setValue(int32_t value)
{
    CScriptVarFloatMembers* other = sameKind(value);
    if (!other)
        return false;
    // The static_cast relies on sameKind having given null for a handle of another kind. The
    // amounts are copied, so later changes to one price do not reach the other.
    price = static_cast<CScriptVarPrice*>(other)->price;
    return true;
}

// The pointer leads into this variable's own price and must not outlive it; an index outside the
// four members gives null.
float* CScriptVarPrice::member(int32_t index)
{
    switch (index) {
    case M_BLUE:
        return &price.fBlue;
    case M_GREEN:
        return &price.fGreen;
    case M_YELLOW:
        return &price.fYellow;
    case M_RED:
        return &price.fRed;
    default:
        return nullptr;
    }
}

bool CScriptVarPrice::save(_datastream& stream)
{
    // No count or tag is written, so load must read the same four floats in the same order.
    stream << price.fBlue << price.fGreen << price.fYellow << price.fRed;
    return !stream.hasFailed();
}

bool CScriptVarPrice::load(_datastream& stream)
{
    // Filled separately and assigned at the end, so that a stream breaking off after two floats
    // does not leave a mix of old and new amounts.
    _PRICE loaded;
    stream >> loaded.fBlue >> loaded.fGreen >> loaded.fYellow >> loaded.fRed;
    if (stream.hasFailed())
        return false;
    price = loaded;
    return true;
}

void CScriptVarPrice::membersInit(CScriptClassRow* row)
{
    static const char* const names[M_COUNT] = {"fBlue", "fGreen", "fYellow", "fRed"};
    // Kind 1 marks a float member. Both tables are indexed by the M_ values, so their order has to
    // follow the enum.
    static const uint8_t kinds[M_COUNT] = {1, 1, 1, 1};
    row->ensureMembers().fill(M_COUNT, kinds, names);
}

namespace {

// The price a "price&" argument names; null when it names none.
const _PRICE* priceArgument(CScriptLine* call, int32_t index)
{
    // The result points into the argument's own variable and is no copy; it can be the receiver's
    // price when a script passes a price to itself.
    auto* var = dynamic_cast<CScriptVarPrice*>(scriptParamVar(call->getParam(index)));
    return var ? &var->price : nullptr;
}

// Runs fn(receiver's price, call) with the result fn gives; fails the line without a price receiver.
template <typename Fn>
bool runOnPrice(const char* help, std::initializer_list<const char*> types, CScriptVar* receiver, CScript* script,
                CScriptLine* call, int16_t op, Fn fn)
{
    const int state = scriptCommandPrologue(help, types, script, call, op);
    if (state <= 0)
        return state == 0;
    auto* self = scriptReceiverAs<CScriptVarPrice>(receiver);
    if (!self) {
        call->setError("price method called without a price...");
        return false;
    }
    // Reached with a positive state and a real price, so the functions passed in need no check of
    // the receiver.
    return fn(self->price, call);
}

bool cmdSet(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return runOnPrice("(iBlue, iGreen, iYellow, iRed)", {"*,*,*,*"}, receiver, script, call, op,
                      [](_PRICE& price, CScriptLine* line) {
                          // Arguments are read as integers, so set stores whole amounts; fractions
                          // can come in through multiply.
                          price.fBlue = static_cast<float>(line->getParam(0)->getValue());
                          price.fGreen = static_cast<float>(line->getParam(1)->getValue());
                          price.fYellow = static_cast<float>(line->getParam(2)->getValue());
                          price.fRed = static_cast<float>(line->getParam(3)->getValue());
                          line->setResult(1);
                          return true;
                      });
}

bool cmdIsGE(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return runOnPrice("(price)", {"price&"}, receiver, script, call, op, [](_PRICE& price, CScriptLine* line) {
        const _PRICE* other = priceArgument(line, 0);
        // An argument that names no price gives 0, the same answer as a price that falls short.
        line->setResult(other && _PRICE::isAtLeast(price, *other) ? 1 : 0);
        return true;
    });
}

bool cmdMultiply(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return runOnPrice("(fFactor)", {"value"}, receiver, script, call, op, [](_PRICE& price, CScriptLine* line) {
        // The factor is read as a float, since the integer from getValue could not carry a factor
        // such as 0.5.
        price = _PRICE::scaled(price, line->getParam(0)->getFloatValue());
        line->setResult(0);
        return true;
    });
}

bool cmdAdd(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return runOnPrice("(price)", {"price&"}, receiver, script, call, op, [](_PRICE& price, CScriptLine* line) {
        // Without a price argument the amounts stay as they are and the line still succeeds with
        // result 0.
        if (const _PRICE* other = priceArgument(line, 0))
            price = _PRICE::sum(price, *other);
        line->setResult(0);
        return true;
    });
}

bool cmdSub(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return runOnPrice("(price)", {"price&"}, receiver, script, call, op, [](_PRICE& price, CScriptLine* line) {
        if (const _PRICE* other = priceArgument(line, 0))
            price = _PRICE::difference(price, *other);
        line->setResult(0);
        return true;
    });
}

}  // namespace

ScriptCommandCallback CScriptVarPrice::scriptMethod(const char* name)
{
    // A method is found only if it has a row here under its full name; two of the names lead to
    // cmdMultiply.
    static const ScriptFunctionEntry methods[] = {{"price.set", cmdSet}, {"price.isGE", cmdIsGE},
                                                  {"price.multiply", cmdMultiply}, {"price.mul", cmdMultiply},
                                                  {"price.add", cmdAdd}, {"price.sub", cmdSub}};
    return findScriptFunction(methods, name);
}

}  // namespace zq
