// The script class "array.object": elements of class "object" and the lead element.
#include "scriptif/objectclasses/scriptvarobjectarray.h"

#include "scriptif/objectclasses/scriptvarobject.h"
#include "scriptif/support/objecthandles.h"
#include "zqscript_lib/values/scriptclasses.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

namespace zq {

CScriptVarObjectArray::CScriptVarObjectArray(CScriptClasses* classTable, int32_t arrayClassIndex)
    : CScriptVarArray(classTable, arrayClassIndex)
{
    if (!classes)
        return;
    elementClass = classes->find("object");
    const CScriptClassRow* row = classes->getClass(elementClass);
    elementFactory = row && row->factory ? row->factory : CScriptVarObject::factory;
}

CScriptVar* CScriptVarObjectArray::getArrayElement(int32_t index)
{
    if (index != kLeadIndex)
        return CScriptVarArray::getArrayElement(index);
    for (int32_t i = 0; i < size(); ++i) {
        CScriptVarObject* element = objectElement(i);
        if (element && element->live())
            return elements[size_t(i)];
    }
    if (!elements.empty())
        return elements.front();
    // One shared variable stands for the missing lead; a script may have assigned through it, so
    // it designates no object again each time it is handed out.
    static const std::unique_ptr<CScriptVarObject> none = std::make_unique<CScriptVarObject>();
    none->assign(nullptr);
    none->pointToLeader(false);
    return none.get();
}

CScriptVarObject* CScriptVarObjectArray::objectElement(int32_t index) const
{
    return scriptObjectVar(elementAt(index));
}

_OBJECT* CScriptVarObjectArray::leadObject() const
{
    for (int32_t i = 0; i < size(); ++i) {
        CScriptVarObject* element = objectElement(i);
        if (_OBJECT* object = element ? element->live() : nullptr)
            return object;
    }
    return nullptr;
}

// A stable sort by the designated objects' lSortValue; elements without live object count 0.
void CScriptVarObjectArray::sortBySortValue()
{
    const auto key = [](CScriptVar* var) {
        CScriptVarObject* element = scriptObjectVar(var);
        const _OBJECT* object = element ? element->live() : nullptr;
        return object ? object->lSortValue : 0;
    };
    std::stable_sort(elements.begin(), elements.end(), [&key](CScriptVar* a, CScriptVar* b) { return key(a) < key(b); });
}

// Elements without live object go; of the elements with one opsid the first stays in its place.
void CScriptVarObjectArray::removeDeadAndRepeatedOpsIds()
{
    // One pass that keeps the order: the kept elements move forward over the removed ones.
    std::unordered_set<int32_t> seen;
    seen.reserve(elements.size());
    size_t kept = 0;
    for (size_t i = 0; i < elements.size(); ++i) {
        CScriptVarObject* element = objectElement(int32_t(i));
        const _OBJECT* object = element ? element->live() : nullptr;
        CScriptVar* var = elements[i];
        if (object && seen.insert(object->sOpsId).second)
            elements[kept++] = var;
        else
            var->release();
    }
    elements.resize(kept);
}

void CScriptVarObjectArray::fillWith(const std::vector<_OBJECT*>& objects)
{
    clear();
    for (const _OBJECT* object : objects) {
        if (CScriptVar* element = addArrayElement())
            element->setValue(objectToHandle(object));
    }
}

CScriptVar* CScriptVarObjectArray::factory(const char*, CScriptClasses* classes, CScriptClassRow*, int32_t classIndex)
{
    return new CScriptVarObjectArray(classes, classIndex);
}

CScriptVarObjectArray* CScriptVarObjectArray::of(CScriptVar* var)
{
    return var ? dynamic_cast<CScriptVarObjectArray*>(var->getReferencedVar()) : nullptr;
}

}  // namespace zq
