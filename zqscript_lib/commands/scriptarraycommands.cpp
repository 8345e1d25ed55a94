// The array methods: add, delete, swap, clear, fill, append and find.

#include <cstring>

#include "zqscript_lib/program/scriptline.h"
#include "zqscript_lib/program/scriptparam.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/support/scripterror.h"
#include "zqscript_lib/support/scriptnames.h"
#include "zqscript_lib/values/scripthandles.h"
#include "zqscript_lib/values/scriptvararray.h"

namespace zq {

namespace {

// Carries out the script methods of arrays; each one answers three kinds of call, told apart by
// op: a help request, a parameter check and the run itself. prologue settles the first two, so the
// code after it works only for a run. Most methods wrap their work in a lambda for onArray, which
// finds the array behind the receiver and hands it over. The bool returned tells whether the
// command succeeded, while the value the script sees goes through call->setResult. add and fill
// both store parameters through appendFrom.
CScriptVarArray* arrayOf(CScriptVar* receiver)
{
    if (!receiver)
        return nullptr;
    // The receiver may stand for another variable, so isArray is asked of the referenced one. The
    // static_cast below rests on that answer alone.
    receiver = receiver->getReferencedVar();
    return (receiver && receiver->isArray()) ? static_cast<CScriptVarArray*>(receiver) : nullptr;
}

// The common part of every method: help, check with the type list, and the receiver for a run.
// Answers 1 when the run should go on, 0 for a finished true, -1 for false.
int prologue(const char* help, const char* types, int32_t count, CScript* script, CScriptLine* call, int16_t op)
{
    switch (op) {
    case SCRIPT_OP_HELP:
        // A command that passes no help text answers a help request with false.
        if (!help)
            return -1;
        scriptSetHelpText(help);
        return 0;
    case SCRIPT_OP_CHECK:
        // A negative count switches the check off: fill passes -1 because it takes as many
        // parameters as it is given.
        if (count < 0)
            return 0;
        // The answer is turned round here: a passed check gives 0, which the callers return as
        // true, and a failed one gives -1, which they return as false. Only 1 lets a caller go on
        // to the run.
        return scriptCheckParams(types, call, count, script ? &script->classes : nullptr,
                                 script ? script->compileVars : nullptr)
                   ? 0
                   : -1;
    case SCRIPT_OP_RUN:
        return 1;
    default:
        return -1;
    }
}

// A command on the receiver's array: after the prologue, fn does the work on it; a receiver that
// is no array ends the command with false.
template <typename Fn>
bool onArray(const char* help, const char* types, int32_t count, CScriptVar* receiver, CScript* script,
             CScriptLine* call, int16_t op, Fn fn)
{
    const int state = prologue(help, types, count, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarArray* array = arrayOf(receiver);
    if (!array)
        return false;
    return fn(*array);
}

}  // namespace

bool CScriptVarArray::appendFrom(CScriptParam* param)
{
    CScriptVar* element = addArrayElement();
    if (!element || !param)
        return false;
    // The parameter's type picks the setter, not the array's element type, so a float parameter
    // reaches the element with its fraction and the element decides what to keep.
    if (param->isFloat())
        element->setFloatValue(param->getFloatValue());
    else
        element->setValue(param->getValue());
    return true;
}

bool CScriptVarArray::cmdAdd(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = prologue(nullptr, "*", 1, script, call, op);
    if (state <= 0)
        return state == 0;
    // The result is set before the array is looked up, so it is 0 even when the command then ends
    // with false.
    call->setResult(0);
    CScriptVarArray* array = arrayOf(receiver);
    return array && array->appendFrom(call->getParam(0));
}

bool CScriptVarArray::cmdDelete(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const auto deleteElement = [call](CScriptVarArray& array) {
        const int32_t index = call->getParam(0)->getValue();
        // deleteArrayElement itself judges the index; when it refuses, the script gets an error
        // naming the index and no result is set.
        if (!array.deleteArrayElement(index)) {
            scriptRaise("out of boundaries-error: cannot access element %d...", index);
            return false;
        }
        call->setResult(1);
        return true;
    };
    return onArray(nullptr, "*", 1, receiver, script, call, op, deleteElement);
}

bool CScriptVarArray::cmdSwap(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const auto swap = [call](CScriptVarArray& array) {
        // Both indexes are evaluated before an element pointer is fetched, so a parameter
        // expression that changes the array cannot leave first pointing at a removed element. Both
        // elements are also found before either is written, so a bad index leaves the array as it
        // was.
        const int32_t i = call->getParam(0)->getValue();
        const int32_t j = call->getParam(1)->getValue();
        CScriptVar* first = array.getArrayElement(i);
        if (!first) {
            scriptRaise("out of boundaries-error in parameter 0: cannot access element %d...", i);
            return false;
        }
        CScriptVar* second = array.getArrayElement(j);
        if (!second) {
            scriptRaise("out of boundaries-error in parameter 1: cannot access element %d...", j);
            return false;
        }
        // Float elements are exchanged as floats, so that they keep their fractions.
        if (first->isFloat() || second->isFloat()) {
            const float a = first->getFloatValue();
            first->setFloatValue(second->getFloatValue());
            second->setFloatValue(a);
        } else {
            // The temporary comes from the array's own element creation but is not added to the
            // array, so it must be released here. With first = 3 and second = 7, temp takes 7,
            // second takes 3 and first takes 7 from temp.
            CScriptVar* temp = array.doElementCreation();
            if (!temp)
                return false;
            temp->setValue(second->getValue());
            second->setValue(first->getValue());
            first->setValue(temp->getValue());
            temp->release();
        }
        call->setResult(1);
        return true;
    };
    return onArray(nullptr, "*,*", 2, receiver, script, call, op, swap);
}

bool CScriptVarArray::cmdClear(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const auto clear = [call](CScriptVarArray& array) {
        array.clear();
        call->setResult(0);
        return true;
    };
    return onArray(nullptr, nullptr, 0, receiver, script, call, op, clear);
}

bool CScriptVarArray::cmdFill(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    // The array is emptied first and the parameters are evaluated one by one afterwards, so an
    // expression that reads this same array sees it partly filled. fill(5,6,7) leaves three
    // elements in that order, and fill() leaves none. A failed append stops the loop and keeps
    // what was added so far.
    const auto fill = [call](CScriptVarArray& array) {
        array.clear();
        for (int32_t i = 0; i < call->getParamCount(); ++i) {
            if (!array.appendFrom(call->getParam(i)))
                return false;
        }
        call->setResult(0);
        return true;
    };
    return onArray("([expression,...])", nullptr, -1, receiver, script, call, op, fill);
}

bool CScriptVarArray::cmdAppend(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const auto append = [call](CScriptVarArray& array) {
        CScriptVar* otherVar = call->getParam(0)->getVar();
        CScriptVarArray* other = arrayOf(otherVar);
        // Element types are compared as class rows, not as names. An array without a class table
        // has a null row, and two null rows count as equal.
        const CScriptClassRow* mine = array.classes ? array.classes->getClass(array.elementClass) : nullptr;
        const CScriptClassRow* theirs =
            (other && other->classes) ? other->classes->getClass(other->elementClass) : nullptr;
        // other is tested on its own because a parameter that is no array also gives a null row,
        // which could equal a null row of the receiver.
        if (!other || mine != theirs) {
            scriptRaise("array type mismatch: %s != %s...", array.getTypeName(),
                        otherVar ? otherVar->getTypeName() : "");
            return false;
        }
        // The first element decides for the whole array whether values are copied as floats; the
        // size test keeps elements[0] from being read in an empty one.
        const bool asFloat = other->size() > 0 && other->elements[0]->isFloat();
        const int32_t n = other->size();  // appending an array to itself copies its old elements once
        for (int32_t i = 0; i < n; ++i) {
            // The source is looked up by index on each pass, since in a self-append
            // addArrayElement grows this same container. Appending [1,2] to itself gives
            // [1,2,1,2].
            CScriptVar* source = other->elements[i];
            CScriptVar* element = array.addArrayElement();
            if (!element)
                return false;
            if (asFloat)
                element->setFloatValue(source->getFloatValue());
            else
                element->setValue(source->getValue());
        }
        call->setResult(0);
        return true;
    };
    return onArray(nullptr, "*", 1, receiver, script, call, op, append);
}

bool CScriptVarIntArray::cmdFind(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    // Gives the index of the first match, or -1 when there is none or the array is empty: looking
    // for 7 in [3,7,7] gives 1.
    const auto find = [call](CScriptVarArray& array) {
        const int32_t wanted = call->getParam(0)->getValue();
        int32_t found = -1;
        for (int32_t i = 0; i < array.size(); ++i) {
            if (array.elementAt(i)->getValue() == wanted) {
                found = i;
                break;
            }
        }
        call->setResult(found);
        return true;
    };
    return onArray("(int)", "*", 1, receiver, script, call, op, find);
}

bool CScriptVarStringArray::cmdFind(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    // The check is done here because prologue takes just one type list, while this method accepts
    // one or two parameters. The list is chosen by how many the call has.
    if (op == SCRIPT_OP_CHECK) {
        const int32_t count = call->getParamCount() >= 2 ? 2 : 1;
        return scriptCheckParams(count == 2 ? "*,*" : "*", call, count, script ? &script->classes : nullptr,
                                 script ? script->compileVars : nullptr);
    }
    const int state = prologue("(string[,bCaseSensitive = false])", nullptr, -1, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarArray* array = arrayOf(receiver);
    // The run makes sure by itself that parameter 0 is there before using it; the second parameter
    // is optional and counts as false when left out.
    if (!array || call->getParamCount() < 1)
        return false;
    const bool caseSensitive = call->getParamCount() >= 2 && call->getParam(1)->getValue() != 0;
    const char* wanted = nullptr;
    // A string parameter arrives as an integer value from which the text is looked up. A failed
    // lookup ends the command with false, whereas a null text skips the loop and gives -1.
    if (!scriptTextOfValue(call->getParam(0)->getValue(), &wanted))
        return false;
    int32_t found = -1;
    for (int32_t i = 0; wanted && i < array->size(); ++i) {
        const char* text = nullptr;
        // An element whose text cannot be had is passed over, so it does not end the search and
        // later indexes stay correct.
        if (!scriptTextOfValue(array->elementAt(i)->getValue(), &text) || !text)
            continue;
        if (caseSensitive ? strcmp(text, wanted) == 0 : scriptNameEquals(text, wanted)) {
            found = i;
            break;
        }
    }
    call->setResult(found);
    return true;
}

}  // namespace zq
